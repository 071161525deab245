#!/usr/bin/env bash
# The codec layer beside ffmpeg: a 1280x720 H.264 and H.265 stream decoded unit by unit through
# the decoder calls, against `ffmpeg -threads 1 ... -f null -` on the same stream in the same
# run (ratio = our time / ffmpeg's, best of three each); and the voice codings' real-time factor.
set -euo pipefail
: "${BIN:?}" "${BENCH_DIR:?}"
frames=250

make_stream() {   # codec file
  [ -s "$2" ] && return
  if [ "$1" = h264 ]; then
    ffmpeg -v error -y -f lavfi -i "testsrc2=size=1280x720:rate=25" -frames:v $frames -pix_fmt yuv420p \
      -c:v libx264 -threads 1 -bf 0 -g 25 -f h264 "$2"
  else
    ffmpeg -v error -y -f lavfi -i "testsrc2=size=1280x720:rate=25" -frames:v $frames -pix_fmt yuv420p \
      -c:v libx265 -preset fast -x265-params "bframes=0:keyint=25:pools=none:frame-threads=1:log-level=0" \
      -f hevc "$2"
  fi
}

for codec in h264 hevc; do
  file="$BENCH_DIR/codec-720p.$codec"
  make_stream "$codec" "$file"
  best_ff=""
  for _ in 1 2 3; do
    t0=$(date +%s%N)
    ffmpeg -v error -threads 1 -f "$codec" -i "$file" -f null - </dev/null
    t1=$(date +%s%N)
    t=$(awk -v a="$t0" -v b="$t1" 'BEGIN{ printf "%.6f", (b - a) / 1e9 }')
    if [ -z "$best_ff" ] || awk -v a="$t" -v b="$best_ff" 'BEGIN{exit !(a<b)}'; then best_ff=$t; fi
  done
  read -r n secs < <("$BIN/codec_bench" video "$codec" "$file" 3)
  name=$([ "$codec" = h264 ] && echo h264 || echo h265)
  awk -v n="$n" -v s="$secs" -v f="$best_ff" -v name="$name" 'BEGIN{
    printf "codec_%s_decode: %.1f fps (ratio to ffmpeg = %.2f)\n", name, n / s, s / f }'
done

for coding in 4 39 2; do
  read -r audio secs < <("$BIN/codec_bench" voice "$coding" 600)
  awk -v a="$audio" -v s="$secs" -v c="$coding" 'BEGIN{
    printf "codec_voice_decode_%s: %.0f x real time (ratio to real time = %.0f)\n", c, a / s, a / s }'
done
