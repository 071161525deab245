# Sourced by the bench/*.sh scripts: what several of them do the same way.

# best_ns CMD...: the shortest of three runs of CMD in nanoseconds (its standard output dropped).
best_ns() {
  local best=0 t0 t1
  for _ in 1 2 3; do
    t0=$(date +%s%N); "$@" >/dev/null; t1=$(date +%s%N)
    if (( best == 0 || t1 - t0 < best )); then best=$(( t1 - t0 )); fi
  done
  echo "$best"
}

# ratio A B: A / B with two decimals.
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

# playtest_folder DIR SECONDS: a recording of eight 704x576 channels at 25 fps, written once.
playtest_folder() {
  local dir=$1 seconds=$2
  [ -f "$dir/.done" ] && return
  rm -rf "$dir"
  mkdir -p "$dir"
  "$BIN/vidorra-fixtures" file 6.00 "$dir/" --channels 8 --seconds "$seconds" \
    --width 704 --height 576 --fps 25 >/dev/null
  touch "$dir/.done"
}

# playtest DIR ARGS...: vidorra-playtest with its statistics, software rendering under Xvfb with
# SDL's dummy sound; prints its output. figure OUTPUT KEY then reads one figure of it.
playtest() {
  local dir=$1; shift
  SDL_AUDIODRIVER=dummy QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1600x1000x24 -noreset" \
    "$BIN/vidorra-playtest" "$dir" --stats "$@" 2>/dev/null
}
figure() { echo "$1" | awk -v k="$2" '$1 == "stats" && $2 == k { print $3 }'; }
