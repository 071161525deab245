#!/usr/bin/env bash
# Opening a 1.20 recording whose last 5 MiB hold no usable picture head (the duration scan's
# worst case) beside reading those 5 MiB once; the file in the page cache.
set -euo pipefail
: "${BIN:?}" "${BENCH_DIR:?}"
file="$BENCH_DIR/oldformats-v120-tail.264"
[ -f "$file" ] || "$BIN/oldformats_bench" write "$file"
cat "$file" >/dev/null
read -r open_ms read_ms < <("$BIN/oldformats_bench" time "$file")
awk -v o="$open_ms" -v r="$read_ms" 'BEGIN{
  printf "oldformats_v120_open_scan: %.2f ms (ratio to read 5 MiB = %.2f)\n", o, o / r }'
