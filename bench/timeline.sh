#!/usr/bin/env bash
# A day's speed samples for the timeline: 24 one-hour recordings of 8 channels (one recording
# written, linked under 24 names an hour apart), read as the timeline reads them against
# `vidorra-cli gps` reading the same GPS records; and the time from choosing the day until its
# speed graph is drawn. Page cache warm (each is run once before timing).
set -euo pipefail
: "${BIN:?}" "${BENCH_DIR:?}"
source "$(dirname "$0")/common.bash"
day="$BENCH_DIR/timeline-day"
one="$BENCH_DIR/timeline-one/H264_20261214_000000_N0_00.264"
if [ ! -f "$day/.done" ]; then
  rm -rf "$day" "$(dirname "$one")"
  mkdir -p "$day" "$(dirname "$one")"
  "$BIN/vidorra-fixtures" file 6.00 "$one" --channels 8 --seconds 3600 --width 64 --height 64 --fps 5 --no-audio >/dev/null
  for h in $(seq 0 23); do
    ln "$one" "$day/$(printf 'H264_20261214_%02d0000_N0_00.264' "$h")"
  done
  touch "$day/.done"
fi
csv="$BENCH_DIR/timeline-day.csv"
cli() { "$BIN/vidorra-cli" gps "$day" --date 2026-12-14 --format csv --out "$csv" 2>/dev/null; }
ours() { "$BIN/timeline_bench" "$day" 2026-12-14 2>/dev/null; }
samples=$(ours)
cli >/dev/null 2>&1
points=$(( $(wc -l < "$csv") - 1 ))
[ "$samples" = "$points" ] || { echo "timeline_day_speed: $samples samples but vidorra-cli gps wrote $points points" >&2; exit 1; }
o=$(best_ns ours)
r=$(best_ns cli)
awk -v o="$o" -v r="$r" -v n="$samples" 'BEGIN {
  printf "timeline_day_speed: %.1f ms for %d samples (ratio to vidorra-cli gps = %.2f)\n", o / 1e6, n, o / r
}'
best=""
for _ in 1 2 3; do
  read -r ms n < <(QT_QPA_PLATFORM=offscreen "$BIN/timeline_graph_bench" "$day" 2026-12-14 2>/dev/null)
  if [ -z "$best" ] || awk -v a="$ms" -v b="$best" 'BEGIN{exit !(a<b)}'; then best=$ms; fi
done
awk -v b="$best" 'BEGIN { printf "timeline_graph_shown: %.1f ms (goal under 1000 ms = %.2f)\n", b, b / 1000 }'
