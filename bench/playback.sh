#!/usr/bin/env bash
# Playback of eight 704x576 channels at 25 fps for 60 s, software rendering under Xvfb with
# SDL's dummy sound: CPU use, peak resident memory (goal 250 MB) and how far the slowest pane
# lags the master on average (goal one frame interval, 40 ms).
set -euo pipefail
: "${BIN:?}" "${BENCH_DIR:?}"
SECONDS_TO_PLAY=${PLAYBACK_BENCH_SECONDS:-60}
DIR=$BENCH_DIR/playback-8x704
if [ ! -f "$DIR/.done" ]; then
  rm -rf "$DIR"
  mkdir -p "$DIR"
  "$BIN/vidorra-fixtures" file 6.00 "$DIR/" --channels 8 --seconds $((SECONDS_TO_PLAY + 5)) \
    --width 704 --height 576 --fps 25 > /dev/null
  touch "$DIR/.done"
fi
out=$(SDL_AUDIODRIVER=dummy QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1600x1000x24" \
  "$BIN/vidorra-playtest" "$DIR" --quit-after "$SECONDS_TO_PLAY" --stats 2>/dev/null)
value() { echo "$out" | awk -v k="$1" '$1 == "stats" && $2 == k { print $3 }'; }
cpu=$(value cpu_percent)
rss=$(value rss_mb)
lag=$(value lag_mean_ms)
worst=$(value lag_worst_ms)
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
echo "playback_8x704_cpu: $cpu % of one core (ratio to REFERENCE one core = $(ratio "$cpu" 100))"
echo "playback_8x704_rss: $rss MB (ratio to REFERENCE goal 250 MB = $(ratio "$rss" 250))"
echo "playback_8x704_lag_mean: $lag ms (ratio to REFERENCE one frame interval 40 ms = $(ratio "$lag" 40))"
echo "playback_8x704_lag_worst: $worst ms (ratio to REFERENCE one frame interval 40 ms = $(ratio "$worst" 40))"
