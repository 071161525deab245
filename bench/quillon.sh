#!/usr/bin/env bash
# quillon's conversion speed against copying the same bytes (cp) on the same disk.
# Input: a 100-byte header and 256 MB of records (video of 30000 bytes, audio of 84), with a
# stray byte before every 50th head so the one-byte resynchronisation is exercised too.
set -euo pipefail
: "${BIN:?}" "${BENCH_DIR:?}"
source "$(dirname "$0")/common.bash"
in="$BENCH_DIR/quillon-in.h264"
out="$BENCH_DIR/quillon-out.avi"
if [ ! -f "$in" ]; then
  video="$BENCH_DIR/quillon-video.bin"
  audio="$BENCH_DIR/quillon-audio.bin"
  block="$BENCH_DIR/quillon-block.bin"
  head -c 30000 /dev/urandom >"$video"
  head -c 84 /dev/urandom >"$audio"
  {
    printf '\x00'   # the stray byte
    for n in $(seq 0 49); do
      if (( n % 3 )); then
        printf '\x88\x77\x66\x55\x44\x33\x22\x11\x11\x00\x30\x75\x00\x00\x00\x00\x00\x00\x00\x00'
        cat "$video"
      else
        printf '\x88\x77\x66\x55\x44\x33\x22\x11\x21\x00\x54\x00\x00\x00\x00\x00\x00\x00\x00\x00'
        cat "$audio"
      fi
    done
  } >"$block"
  {
    # header: 25 frames per second at 37, 704 x 576 at 40
    head -c 37 /dev/zero; printf '\x19\x00\x00\xc0\x02\x40\x02'; head -c 56 /dev/zero
    blocks=$(( (256 << 20) / $(stat -c %s "$block") ))
    for _ in $(seq "$blocks"); do cat "$block"; done
  } >"$in"
  rm -f "$video" "$audio" "$block"
fi
size=$(stat -c %s "$in")
tq=$(best_ns "$BIN/quillon" "$in" "$out")
tc=$(best_ns cp "$in" "$out.copy")
rm -f "$out" "$out.copy"
awk -v s="$size" -v q="$tq" -v c="$tc" \
  'BEGIN { printf "quillon_convert: %.1f MB/s (ratio to cp = %.2f)\n", s / 1048576 / (q / 1e9), c / q }'
