#!/usr/bin/env bash
# The export job beside ffmpeg: one hour of a 4-channel 704x576 day exported to four AVI files
# (channel 1 with its G.726 sound decoded to PCM), against ffmpeg on each channel's same units
# in the same run:
#   ratio to ffmpeg copy        = our time / `ffmpeg -f h264 -i rawN.h264 -c copy outN.avi` x 4
#   ratio to ffmpeg same work   = our time / the same, channel 1 also decoding sound.g726 to PCM
set -euo pipefail
: "${BIN:?}" "${BENCH_DIR:?}"
dir="$BENCH_DIR/export-day"
out="$BENCH_DIR/export-out"
mkdir -p "$dir" "$out"
[ -s "$dir/raw4.h264" ] && [ -s "$dir/sound.g726" ] || "$BIN/export_bench" prepare "$dir"

now() { date +%s%N; }

rm -f "$out"/*
ours=$("$BIN/export_bench" run "$dir" "$out")
rm -f "$out"/*
t0=$(now)
for c in 1 2 3 4; do
  ffmpeg -v error -y -f h264 -framerate 25 -i "$dir/raw$c.h264" -c copy "$out/ff$c.avi" </dev/null
done
t1=$(now)
rm -f "$out"/*
t2=$(now)
ffmpeg -v error -y -f h264 -framerate 25 -i "$dir/raw1.h264" -f g726le -code_size 2 -sample_rate 8000 \
  -i "$dir/sound.g726" -map 0:v -map 1:a -c:v copy -c:a pcm_s16le "$out/ff1.avi" </dev/null
for c in 2 3 4; do
  ffmpeg -v error -y -f h264 -framerate 25 -i "$dir/raw$c.h264" -c copy "$out/ff$c.avi" </dev/null
done
t3=$(now)
rm -f "$out"/*
awk -v s="$ours" -v a="$t0" -v b="$t1" -v c="$t2" -v d="$t3" 'BEGIN{ f = (b - a) / 1e9; g = (d - c) / 1e9;
  printf "export_avi_hour_4ch: %.2f s (ratio to ffmpeg copy = %.2f)\n", s, s / f;
  printf "export_avi_hour_4ch_same_work: %.2f s (ratio to ffmpeg copy + sound decode = %.2f)\n", s, s / g }'
