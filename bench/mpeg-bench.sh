#!/usr/bin/env bash
# The MPEG analyser beside ffprobe -show_frames on one large Super Video CD
# stream (about SIZE_MB megabytes, default 700), made once with ffmpeg on
# tmpfs: a one-minute clip repeated without re-encoding. Prints MB/s, peak
# memory and the ratio of both programs from the same run.
#
#   bench/mpeg-bench.sh [build folder]      (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
bench="$build/bench/bench_MpegAnalyzerBench"
[[ -x "$bench" ]] || { echo "missing $bench: build first" >&2; exit 1; }
dir=${BENCH_DIR:-/dev/shm/korvane-mpeg-bench}
size_mb=${SIZE_MB:-700}
mkdir -p "$dir"
clip="$dir/clip.mpg"
big="$dir/big-${size_mb}.mpg"
if [[ ! -f "$big" ]]; then
  ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=duration=60:size=480x576:rate=25 \
    -f lavfi -i sine=duration=60 -target pal-svcd "$clip"
  clip_bytes=$(stat -c %s "$clip")
  loops=$(( size_mb * 1048576 / clip_bytes ))
  ffmpeg -nostdin -v error -y -stream_loop "$loops" -i "$clip" -c copy -f svcd "$big.part"
  mv "$big.part" "$big"
fi
bytes=$(stat -c %s "$big")
mb=$(awk -v b="$bytes" 'BEGIN { printf "%.1f", b / 1048576 }')
echo "file: $big ($mb MiB)"

measure() { # label command...
  local label=$1; shift
  local log="$dir/$label.time"
  local start end
  cat "$big" >/dev/null # both read from the page cache
  start=$(date +%s.%N)
  /usr/bin/time -v -o "$log" "$@" >/dev/null 2>&1
  end=$(date +%s.%N)
  local seconds peak
  seconds=$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f", e - s }')
  peak=$(awk -F: '/Maximum resident/ { gsub(/ /, "", $2); print $2 }' "$log")
  echo "$label $seconds $peak"
}

ours=$(KORVANE_MPEG_BENCH_FILE="$big" measure analyser "$bench" --benchmark_min_time=0 \
  --benchmark_filter=BM_Mpeg2AnalyzerFullScan)
theirs=$(measure ffprobe ffprobe -v error -show_frames "$big")
awk -v mb="$mb" -v ours="$ours" -v theirs="$theirs" 'BEGIN {
  split(ours, o, " "); split(theirs, t, " ");
  ourRate = mb / o[2]; theirRate = mb / t[2];
  printf "%-10s %10s %12s\n", "program", "MB/s", "peak KiB";
  printf "%-10s %10.1f %12d\n", "analyser", ourRate, o[3];
  printf "%-10s %10.1f %12d\n", "ffprobe", theirRate, t[3];
  printf "ratio analyser/ffprobe: %.1f\n", ourRate / theirRate;
}'
