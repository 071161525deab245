#!/usr/bin/env bash
# Fast and backward playback of eight 704x576 channels at 25 fps: 16x, -8x and -1x (every
# picture backwards) for 30 s each (going round the recording), software rendering under Xvfb
# with the bench's sound (bench/common.bash). CPU use, peak resident memory (goal: within the
# 250 MB of normal play; -1x keeps decoded pictures, at most 320 MB of them) and the position
# rate reached against the nominal rate (goal: within 15 %, at -1x 10 %); at -1x also the
# pictures each pane shows a second (the lowest of the panes; goal: at least 90 % of the
# recording's 25).
set -euo pipefail
: "${BIN:?}" "${BENCH_DIR:?}"
source "$(dirname "$0")/common.bash"
SECONDS_TO_PLAY=${SPEED_BENCH_SECONDS:-30}
DIR=$BENCH_DIR/speeds-8x704
playtest_folder "$DIR" 40
run() {   # speed, start second
  local speed=$1 from=$2 out name cpu rss rate pps
  name=$([ "$speed" -lt 0 ] && echo "back${speed#-}" || echo "fwd$speed")
  out=$(playtest "$DIR" --speed "$speed" --from "$from" --quit-after "$SECONDS_TO_PLAY")
  cpu=$(figure "$out" cpu_percent)
  rss=$(figure "$out" rss_mb)
  rate=$(figure "$out" position_rate)
  echo "speed_${name}_8x704_cpu: $cpu % of one core (ratio to REFERENCE one core = $(ratio "$cpu" 100))"
  echo "speed_${name}_8x704_rss: $rss MB (ratio to REFERENCE goal 250 MB = $(ratio "$rss" 250))"
  echo "speed_${name}_8x704_rate: $rate s/s (ratio to REFERENCE nominal $speed s/s = $(ratio "$rate" "$speed"))"
  if [ "$speed" = -1 ]; then
    pps=$(figure "$out" pictures_per_second)
    echo "speed_${name}_8x704_pictures: ${pps:-?} a second in the slowest pane (ratio to REFERENCE 25 = $(ratio "${pps:-0}" 25))"
  fi
}
run 16 2
run -8 35
run -1 35
