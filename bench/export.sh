#!/usr/bin/env bash
# The export job beside ffmpeg: one hour of a 4-channel 704x576 day exported to four AVI files,
# against `ffmpeg -f h264 -i rawN.h264 -c copy outN.avi` for each channel's same units, in the
# same run (ratio = our time / ffmpeg's four runs).
set -euo pipefail
: "${BIN:?}" "${BENCH_DIR:?}"
dir="$BENCH_DIR/export-day"
out="$BENCH_DIR/export-out"
mkdir -p "$dir" "$out"
[ -s "$dir/raw4.h264" ] || "$BIN/export_bench" prepare "$dir"

rm -f "$out"/*
ours=$("$BIN/export_bench" run "$dir" "$out")
rm -f "$out"/*
t0=$(date +%s%N)
for c in 1 2 3 4; do
  ffmpeg -v error -y -f h264 -framerate 25 -i "$dir/raw$c.h264" -c copy "$out/ff$c.avi" </dev/null
done
t1=$(date +%s%N)
rm -f "$out"/*
awk -v s="$ours" -v a="$t0" -v b="$t1" 'BEGIN{ f = (b - a) / 1e9;
  printf "export_avi_hour_4ch: %.2f s (ratio to ffmpeg copy = %.2f)\n", s, s / f }'
