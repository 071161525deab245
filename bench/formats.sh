#!/usr/bin/env bash
# The readers against raw I/O: every unit of a 1 GiB six-channel 6.00 recording through
# StepFrame (one reader per channel, stepped in turn as playback does) beside
# `cat FILE > /dev/null`, the file in the page cache; the memory that 200 held units cost; and
# rebuilding the file's indexes in place beside the same cat (the rebuilt tables equal the written ones).
set -euo pipefail
: "${BIN:?}" "${BENCH_DIR:?}"
file="$BENCH_DIR/formats-v600.264"
[ -f "$file" ] || "$BIN/formats_bench" write "$file"
cat "$file" >/dev/null   # into the page cache

best_cat=0
for _ in 1 2 3; do
  t0=$(date +%s%N); cat "$file" >/dev/null; t1=$(date +%s%N)
  (( best_cat == 0 || t1 - t0 < best_cat )) && best_cat=$(( t1 - t0 ))
done
best_read=""
for _ in 1 2 3; do
  read -r secs size units bytes < <("$BIN/formats_bench" read "$file")
  if [ -z "$best_read" ] || awk -v a="$secs" -v b="$best_read" 'BEGIN{exit !(a<b)}'; then best_read=$secs; fi
done
awk -v s="$best_read" -v c="$best_cat" -v n="$size" 'BEGIN{
  mbs = n / 1e6 / s; cat = n / 1e6 / (c / 1e9);
  printf "formats_read_v600: %.0f MB/s (ratio to cat = %.2f)\n", mbs, cat / mbs }'

read -r rss payload count < <("$BIN/formats_bench" rss "$file")
awk -v r="$rss" 'BEGIN{ printf "formats_units_rss_200: %.1f MB (ratio to 200x20KB payload = %.2f)\n", r, r / (200 * 20 / 1024) }'

best_repair=""
for _ in 1 2 3; do
  read -r secs < <("$BIN/formats_bench" repair "$file")
  if [ -z "$best_repair" ] || awk -v a="$secs" -v b="$best_repair" 'BEGIN{exit !(a<b)}'; then best_repair=$secs; fi
done
awk -v s="$best_repair" -v c="$best_cat" 'BEGIN{
  printf "formats_repair_v600: %.3f s (ratio to cat = %.2f)\n", s, s / (c / 1e9) }'
