#!/usr/bin/env bash
# Playback of eight 704x576 channels at 25 fps for 60 s, software rendering under Xvfb with
# the bench's sound (bench/common.bash): CPU use, peak resident memory (goal 250 MB) and how far
# the slowest pane lags the master on average (goal one frame interval, 40 ms).
set -euo pipefail
: "${BIN:?}" "${BENCH_DIR:?}"
source "$(dirname "$0")/common.bash"
SECONDS_TO_PLAY=${PLAYBACK_BENCH_SECONDS:-60}
DIR=$BENCH_DIR/playback-8x704
playtest_folder "$DIR" $((SECONDS_TO_PLAY + 5))
out=$(playtest "$DIR" --quit-after "$SECONDS_TO_PLAY")
cpu=$(figure "$out" cpu_percent)
rss=$(figure "$out" rss_mb)
lag=$(figure "$out" lag_mean_ms)
worst=$(figure "$out" lag_worst_ms)
echo "playback_8x704_cpu: $cpu % of one core (ratio to REFERENCE one core = $(ratio "$cpu" 100))"
echo "playback_8x704_rss: $rss MB (ratio to REFERENCE goal 250 MB = $(ratio "$rss" 250))"
echo "playback_8x704_lag_mean: $lag ms (ratio to REFERENCE one frame interval 40 ms = $(ratio "$lag" 40))"
echo "playback_8x704_lag_worst: $worst ms (ratio to REFERENCE one frame interval 40 ms = $(ratio "$worst" 40))"
