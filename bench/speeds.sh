#!/usr/bin/env bash
# Fast and backward playback of eight 704x576 channels at 25 fps: 16x and -8x for 30 s each
# (going round the recording), software rendering under Xvfb with SDL's dummy sound. CPU use,
# peak resident memory (goal: within the 250 MB of normal play) and the position rate reached
# against the nominal rate (goal: within 15 %).
set -euo pipefail
: "${BIN:?}" "${BENCH_DIR:?}"
source "$(dirname "$0")/common.bash"
SECONDS_TO_PLAY=${SPEED_BENCH_SECONDS:-30}
DIR=$BENCH_DIR/speeds-8x704
playtest_folder "$DIR" 40
run() {   # speed, start second
  local speed=$1 from=$2 out name cpu rss rate
  name=$([ "$speed" -lt 0 ] && echo "back${speed#-}" || echo "fwd$speed")
  out=$(playtest "$DIR" --speed "$speed" --from "$from" --quit-after "$SECONDS_TO_PLAY")
  cpu=$(figure "$out" cpu_percent)
  rss=$(figure "$out" rss_mb)
  rate=$(figure "$out" position_rate)
  echo "speed_${name}_8x704_cpu: $cpu % of one core (ratio to REFERENCE one core = $(ratio "$cpu" 100))"
  echo "speed_${name}_8x704_rss: $rss MB (ratio to REFERENCE goal 250 MB = $(ratio "$rss" 250))"
  echo "speed_${name}_8x704_rate: $rate s/s (ratio to REFERENCE nominal $speed s/s = $(ratio "$rate" "$speed"))"
}
run 16 2
run -8 35
