#!/usr/bin/env bash
# MP4 export of a day (vidorra-cli export --format mp4: read the recording, copy the pictures,
# decode the recorder's sound and code it to AAC) against ffmpeg doing the same muxing work on
# the same streams (-c:v copy, sound to AAC) from a Matroska copy of them.
# Input: one 6.00 recording of 10 minutes, 352 x 288 at 25 pictures a second, with sound and GPS.
set -euo pipefail
: "${BIN:?}" "${BENCH_DIR:?}"
source "$(dirname "$0")/common.bash"
day="$BENCH_DIR/beyond-day"
out="$BENCH_DIR/beyond-out"
rec="$day/H264_20261214_090000_N0_00.264"
mkdir -p "$day" "$out"
if [ ! -f "$rec" ]; then
  "$BIN/vidorra-fixtures" file 6.00 "$rec" --seconds 600 >/dev/null
fi
export_day() {
  "$BIN/vidorra-cli" export "$day" --date 2026-12-14 --from 00:00:00 --to 23:59:59 --out "$out" --format "$1" 2>/dev/null
}
export_day mkv >/dev/null
ref_in="$out/20261214_000000_CH1.MKV"
ours=$(best_ns export_day mp4)
ref=$(best_ns ffmpeg -v error -y -i "$ref_in" -c:v copy -c:a aac -b:a 32k "$out/reference.mp4")
awk -v o="$ours" -v r="$ref" 'BEGIN {
  printf "mp4_export_day: %.1f ms (ratio to ffmpeg -c:v copy -c:a aac = %.2f)\n", o / 1e6, o / r
}'
