#!/usr/bin/env bash
# Fast and backward playback of eight 704x576 channels at 25 fps: 16x and -8x for 30 s each
# (going round the recording), software rendering under Xvfb with SDL's dummy sound. CPU use,
# peak resident memory (goal: within the 250 MB of normal play) and the position rate reached
# against the nominal rate (goal: within 15 %).
set -euo pipefail
: "${BIN:?}" "${BENCH_DIR:?}"
SECONDS_TO_PLAY=${SPEED_BENCH_SECONDS:-30}
DIR=$BENCH_DIR/speeds-8x704
if [ ! -f "$DIR/.done" ]; then
  rm -rf "$DIR"
  mkdir -p "$DIR"
  "$BIN/vidorra-fixtures" file 6.00 "$DIR/" --channels 8 --seconds 40 \
    --width 704 --height 576 --fps 25 > /dev/null
  touch "$DIR/.done"
fi
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
run() {   # speed, start second
  local speed=$1 from=$2 out name
  name=$([ "$speed" -lt 0 ] && echo "back${speed#-}" || echo "fwd$speed")
  out=$(SDL_AUDIODRIVER=dummy QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1600x1000x24" \
    "$BIN/vidorra-playtest" "$DIR" --speed "$speed" --from "$from" --quit-after "$SECONDS_TO_PLAY" --stats 2>/dev/null)
  value() { echo "$out" | awk -v k="$1" '$1 == "stats" && $2 == k { print $3 }'; }
  local cpu rss rate
  cpu=$(value cpu_percent)
  rss=$(value rss_mb)
  rate=$(value position_rate)
  echo "speed_${name}_8x704_cpu: $cpu % of one core (ratio to REFERENCE one core = $(ratio "$cpu" 100))"
  echo "speed_${name}_8x704_rss: $rss MB (ratio to REFERENCE goal 250 MB = $(ratio "$rss" 250))"
  echo "speed_${name}_8x704_rate: $rate s/s (ratio to REFERENCE nominal $speed s/s = $(ratio "$rate" "$speed"))"
}
run 16 2
run -8 35
