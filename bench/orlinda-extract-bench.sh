#!/usr/bin/env bash
# Extracting a whole image with Orlinda's command line against 7z x on the
# same image: FILES files (default 40,000) in folders of 200, FILE_BYTES
# each (default 53,687: 2 GiB in all), in an ISO with Joliet and Rock Ridge.
# The source files are sparse, so only the image and one extraction at a
# time take room; each extraction is compared with 7z's once and deleted.
# Each runs ROUNDS times (default 3); the table gives the median wall time
# and the ratio of our time to 7z's (at most 1.5 is the goal).
#
#   bench/orlinda-extract-bench.sh [build folder]     (default: build)
# BENCH_DIR (default /dev/shm/korvane-orlinda-bench) holds the image, kept
# for the next run.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
dir=${BENCH_DIR:-/dev/shm/korvane-orlinda-bench}
files=${FILES:-40000}
bytes=${FILE_BYTES:-53687}
rounds=${ROUNDS:-3}
for tool in xorriso 7z diff; do
  command -v "$tool" >/dev/null || { echo "$tool is missing" >&2; exit 1; }
done
program="$build/engine/Orlinda"
[[ -x "$program" ]] || { echo "build Orlinda first: $program" >&2; exit 1; }
mkdir -p "$dir"

image="$dir/image-$files-$bytes.iso"
if [[ ! -f "$image" ]]; then
  tree="$dir/tree"
  rm -rf "$tree"
  for ((i = 0; i < files; i++)); do
    folder="$tree/folder$((i / 200))"
    ((i % 200 == 0)) && mkdir -p "$folder"
    truncate -s "$bytes" "$folder/file$i.bin"
  done
  xorriso -as mkisofs -quiet -J -R -o "$image.part" "$tree"
  mv "$image.part" "$image"
  rm -rf "$tree"
fi

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
seconds() { # command... -> wall seconds
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null 2>&1
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l
}

ours=() theirs=()
export QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME="$dir/config"
for ((round = 1; round <= rounds; round++)); do
  rm -rf "$dir/ours" "$dir/theirs"
  ours+=("$(seconds "$program" "$image" "$dir/ours" -X)")
  theirs+=("$(seconds 7z x -y -o"$dir/theirs" "$image")")
  if ((round == 1)); then
    diff -rq "$dir/theirs" "$dir/ours" >/dev/null || { echo "the extractions differ" >&2; exit 1; }
  fi
  rm -rf "$dir/ours" "$dir/theirs"
done
ours_median=$(printf '%s\n' "${ours[@]}" | median)
theirs_median=$(printf '%s\n' "${theirs[@]}" | median)
printf '%-28s %10s %10s %8s\n' "image" "Orlinda s" "7z x s" "ratio"
printf '%-28s %10.2f %10.2f %8.2f\n' "$files files, $(( files * bytes / 1048576 )) MiB" "$ours_median" "$theirs_median" \
  "$(echo "$ours_median / $theirs_median" | bc -l)"
