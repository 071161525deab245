#!/usr/bin/env bash
# The disk search over 20,000 files in 2,000 folders (200 recordings) beside
# `find TREE -type f | wc -l` on the same tree, both with the tree's folders in the cache.
set -euo pipefail
: "${BIN:?}" "${BENCH_DIR:?}"
tree="$BENCH_DIR/catalogue-tree"
if [ ! -f "$tree/.done" ]; then
  rm -rf "$tree"
  "$BIN/catalogue_bench" make "$tree" >/dev/null
  touch "$tree/.done"
fi
find "$tree" -type f | wc -l >/dev/null   # warm the cache

best_find=0
for _ in 1 2 3 4 5; do
  t0=$(date +%s%N); find "$tree" -type f | wc -l >/dev/null; t1=$(date +%s%N)
  (( best_find == 0 || t1 - t0 < best_find )) && best_find=$(( t1 - t0 ))
done
best_search=""
for _ in 1 2 3 4 5; do
  read -r ms found < <("$BIN/catalogue_bench" search "$tree")
  [ "$found" = 200 ] || { echo "catalogue_search_20k: found $found recordings, not 200" >&2; exit 1; }
  if [ -z "$best_search" ] || awk -v a="$ms" -v b="$best_search" 'BEGIN{exit !(a<b)}'; then best_search=$ms; fi
done
awk -v s="$best_search" -v f="$best_find" 'BEGIN{
  printf "catalogue_search_20k: %.1f ms (ratio to find = %.2f)\n", s, s / (f / 1e6) }'
