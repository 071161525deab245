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

# sound_server: the sound the playback runs paced by. A private PulseAudio with a null output
# takes samples at the true rate, as a sound card does; SDL's dummy driver sleeps a buffer's
# length after each one and so runs about 4 % slow, which a position rate would show as the
# player's own drift. Sets SDL_AUDIODRIVER (and the server's address) for what follows.
sound_server() {
  [ -n "${BENCH_SOUND:-}" ] && return
  if command -v pulseaudio >/dev/null 2>&1; then
    export XDG_RUNTIME_DIR=$BENCH_DIR/pulse-run
    mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
    if ! PULSE_SERVER=unix:$XDG_RUNTIME_DIR/pulse/native pactl info >/dev/null 2>&1; then
      pulseaudio -n --daemonize=yes --exit-idle-time=-1 --log-target=file:"$BENCH_DIR/pulse.log" \
        --load="module-null-sink sink_name=bench" --load=module-native-protocol-unix 2>/dev/null || true
      sleep 1
      # The first stream a new server plays runs slow for seconds: four seconds of silence first.
      head -c 64000 /dev/zero | PULSE_SERVER=unix:$XDG_RUNTIME_DIR/pulse/native \
        pacat --raw --rate=8000 --channels=1 --format=s16le 2>/dev/null || true
    fi
    export PULSE_SERVER=unix:$XDG_RUNTIME_DIR/pulse/native
    if pactl info >/dev/null 2>&1; then
      export SDL_AUDIODRIVER=pulseaudio BENCH_SOUND=pulseaudio
      return
    fi
  fi
  echo "bench: no sound server; SDL's dummy sound runs slow, position rates read low" >&2
  export SDL_AUDIODRIVER=dummy BENCH_SOUND=dummy
}

# playtest DIR ARGS...: vidorra-playtest with its statistics, software rendering under Xvfb with
# the sound of sound_server, on the cores $BENCH_CPUS names (all when unset; the display server
# shares them, as on a laptop); prints its output. figure OUTPUT KEY then reads one figure of it.
playtest() {
  local dir=$1; shift
  local pin=()
  [ -n "${BENCH_CPUS:-}" ] && pin=(taskset -c "$BENCH_CPUS")
  sound_server
  QT_QPA_PLATFORM=xcb "${pin[@]}" xvfb-run -a -s "-screen 0 1600x1000x24 -noreset" \
    "$BIN/vidorra-playtest" "$dir" --stats "$@" 2>/dev/null
}
figure() { echo "$1" | awk -v k="$2" '$1 == "stats" && $2 == k { print $3 }'; }
