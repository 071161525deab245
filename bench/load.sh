#!/usr/bin/env bash
# Playback under load: eight 1920x1080 channels at 25 fps coded at 4 Mbit/s from a picture with
# real detail (no B-frames, a key frame a second), software rendering under Xvfb, the sound into a
# null output that keeps true time (bench/common.bash). H.264 on two cores and on one (taskset -c 0),
# H.265 on two. For each: CPU use, peak resident memory (goal 400 MB), the position rate (goal
# 0.98-1.02 s/s), the mean and worst lag of the slowest pane behind the master (goals one and
# three frame intervals, 40 and 120 ms), and the pictures a second of the slowest pane and of the
# selected one (goal 24); beside them the pictures a second `ffmpeg -threads 1` decodes of the
# same stream on one core.
set -euo pipefail
: "${BIN:?}" "${BENCH_DIR:?}"
source "$(dirname "$0")/common.bash"
SECONDS_TO_PLAY=${LOAD_BENCH_SECONDS:-20}

load_folder() {   # dir codec: written once, 25 s
  local dir=$1 codec=$2
  [ -f "$dir/.done" ] && return
  rm -rf "$dir"
  mkdir -p "$dir"
  "$BIN/vidorra-fixtures" file 8.00 "$dir/" --channels 8 --seconds 25 --width 1920 --height 1080 --fps 25 \
    --codec "$codec" --bitrate 4M --detail noise >/dev/null
  "$BIN/vidorra-playtest" "$dir" --extract-video "$dir/channel1.$codec" >/dev/null
  touch "$dir/.done"
}

# Pictures a second one core decodes of the stream: ffmpeg, best of three.
ffmpeg_fps() {   # stream format
  local frames best_ns
  frames=$(ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames \
    -of csv=p=0 -f "$2" "$1")
  best_ns=$(best_ns taskset -c 0 ffmpeg -v error -threads 1 -f "$2" -i "$1" -f null -)
  awk -v n="$frames" -v t="$best_ns" 'BEGIN { printf "%.0f", n / (t / 1e9) }'
}

run() {   # name dir cpus
  local name=$1 dir=$2 cpus=$3 out
  out=$(BENCH_CPUS=$cpus playtest "$dir" --quit-after "$SECONDS_TO_PLAY")
  local cpu rss rate lag worst pps sel
  cpu=$(figure "$out" cpu_percent)
  rss=$(figure "$out" rss_mb)
  rate=$(figure "$out" position_rate)
  lag=$(figure "$out" lag_mean_ms)
  worst=$(figure "$out" lag_worst_ms)
  pps=$(figure "$out" pictures_per_second)
  sel=$(figure "$out" pictures_per_second_selected)
  echo "load_${name}_cpu: $cpu % of one core (ratio to REFERENCE one core = $(ratio "$cpu" 100))"
  echo "load_${name}_rss: $rss MB (ratio to REFERENCE goal 400 MB = $(ratio "$rss" 400))"
  echo "load_${name}_rate: $rate s/s (ratio to REFERENCE real time 1 s/s = $(ratio "$rate" 1))"
  echo "load_${name}_lag_mean: $lag ms (ratio to REFERENCE one frame interval 40 ms = $(ratio "$lag" 40))"
  echo "load_${name}_lag_worst: $worst ms (ratio to REFERENCE three frame intervals 120 ms = $(ratio "$worst" 120))"
  echo "load_${name}_pictures_slowest: $pps fps (ratio to REFERENCE 25 fps = $(ratio "$pps" 25))"
  echo "load_${name}_pictures_selected: $sel fps (ratio to REFERENCE 25 fps = $(ratio "$sel" 25))"
}

H264=$BENCH_DIR/load-8x1080-h264
H265=$BENCH_DIR/load-8x1080-h265
load_folder "$H264" h264
load_folder "$H265" h265
sound_server
echo "load: $(uptime | sed 's/.*load/load/'), sound: $BENCH_SOUND"
for codec in h264 h265; do
  dir=$([ "$codec" = h264 ] && echo "$H264" || echo "$H265")
  fmt=$([ "$codec" = h264 ] && echo h264 || echo hevc)
  fps=$(ffmpeg_fps "$dir/channel1.$codec" "$fmt")
  echo "load_ffmpeg_${codec}_1080p_one_core: $fps fps (ratio to REFERENCE 8 panes x 25 fps = $(ratio "$fps" 200))"
done
# A short first run, not counted: the first playback after the servers start runs a few per cent slow.
BENCH_CPUS=0,1 playtest "$H264" --quit-after 4 >/dev/null
run 8x1080_h264_two_cores "$H264" 0,1
run 8x1080_h264_one_core "$H264" 0
run 8x1080_h265_two_cores "$H265" 0,1
