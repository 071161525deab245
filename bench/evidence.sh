#!/usr/bin/env bash
# Burned-in facts and the mosaic. Overlay: ten minutes of one 704x576 channel exported to MP4
# with the band drawn and the pictures coded again, against `ffmpeg -vf drawbox,drawtext -c:v
# libx264 -preset veryfast` on the same units in the same run (ratio = our time / ffmpeg's).
# Mosaic: one minute of four 704x576 channels tiled into one MP4 (real-time factor = recorded
# seconds per second taken).
set -euo pipefail
: "${BIN:?}" "${BENCH_DIR:?}"
OVERLAY_SECONDS=${OVERLAY_SECONDS:-600}
MOSAIC_SECONDS=${MOSAIC_SECONDS:-60}
one="$BENCH_DIR/evidence-one-$OVERLAY_SECONDS"
four="$BENCH_DIR/evidence-four-$MOSAIC_SECONDS"
out="$BENCH_DIR/evidence-out"
mkdir -p "$one" "$four" "$out"
[ -s "$one/raw1.h264" ] || "$BIN/evidence_bench" prepare "$one" "$OVERLAY_SECONDS" 1
[ -s "$four/raw1.h264" ] || "$BIN/evidence_bench" prepare "$four" "$MOSAIC_SECONDS" 4

font=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
rm -f "$out"/*
ours=$("$BIN/evidence_bench" overlay "$one" "$out" "$OVERLAY_SECONDS")
rm -f "$out"/*
t0=$(date +%s%N)
ffmpeg -v error -y -f h264 -framerate 25 -i "$one/raw1.h264" \
  -vf "drawbox=x=0:y=ih-91:w=iw:h=91:color=black@0.6:t=fill,drawtext=fontfile=$font:fontsize=26:fontcolor=white:x=13:y=h-78:text='%{pts\:gmtime\:1797210000}   36.0 km/h'" \
  -c:v libx264 -preset veryfast -crf 20 -g 25 -bf 0 -pix_fmt yuv420p "$out/ff.mp4" </dev/null
t1=$(date +%s%N)
rm -f "$out"/*
awk -v s="$ours" -v a="$t0" -v b="$t1" -v n="$OVERLAY_SECONDS" 'BEGIN{ f = (b - a) / 1e9;
  printf "overlay_704x576_%ds: %.2f s (ratio to ffmpeg drawtext + libx264 veryfast = %.2f)\n", n, s, s / f }'

mosaic=$("$BIN/evidence_bench" mosaic "$four" "$out" "$MOSAIC_SECONDS")
rm -f "$out"/*
awk -v s="$mosaic" -v n="$MOSAIC_SECONDS" 'BEGIN{
  printf "mosaic_4x704x576_%ds: %.2f s (real-time factor = %.2f)\n", n, s, n / s }'
