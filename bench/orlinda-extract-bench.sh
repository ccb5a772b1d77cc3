#!/usr/bin/env bash
# Extracting a whole image with Orlinda's command line against 7z x on the
# same image, in two rows (BENCH_ROWS, default "sparse real"):
#   sparse: FILES files (default 40,000) in folders of 200, FILE_BYTES each
#     (default 53,687: 2 GiB in all), sparse at the source, in an ISO with
#     Joliet and Rock Ridge made by xorriso;
#   real: 3,002 files of incompressible bytes, about 1 GB, of many sizes
#     (a few bytes to 128 MiB) in nested folders, in an ISO made by
#     genisoimage -R -J; here the extraction's own CPU time shows.
# Each image is made once and kept. Every round runs ours and then 7z, so
# slow spells of a shared machine hit both; the first round's extractions
# are compared with diff -r. The table gives, per side, the median wall
# time, user + system CPU and the highest peak memory, and the ratio of
# our wall time to 7z's.
#
#   bench/orlinda-extract-bench.sh [build folder]     (default: build)
# BENCH_DIR (default /dev/shm/korvane-orlinda-bench) holds the images;
# ROUNDS (default 3).
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
dir=${BENCH_DIR:-/dev/shm/korvane-orlinda-bench}
files=${FILES:-40000}
bytes=${FILE_BYTES:-53687}
rounds=${ROUNDS:-3}
for tool in xorriso genisoimage 7z diff python3; do
  command -v "$tool" >/dev/null || { echo "$tool is missing" >&2; exit 1; }
done
program="$build/engine/Orlinda"
[[ -x "$program" ]] || { echo "build Orlinda first: $program" >&2; exit 1; }
mkdir -p "$dir"

sparse_image() {
  local image="$dir/image-$files-$bytes.iso" tree="$dir/tree"
  if [[ ! -f "$image" ]]; then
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
  echo "$image"
}

# 3,002 files: two of 128 MiB and 3,000 whose sizes spread log-normally
# around 64 KiB, cut from one pool of random bytes at varying offsets.
real_image() {
  local image="$dir/image-real-3002.iso" tree="$dir/real-tree"
  if [[ ! -f "$image" ]]; then
    rm -rf "$tree"
    python3 - "$tree" <<'PY'
import os, random, sys
root = sys.argv[1]
rnd = random.Random(77)
pool = rnd.randbytes(160 << 20)
def write(path, size):
    at = rnd.randrange(0, len(pool) - size + 1)
    with open(path, 'wb') as f:
        f.write(pool[at:at + size])
for n in range(3000):
    folder = os.path.join(root, 'area %d' % (n // 500), 'part %02d' % (n // 50 % 10))
    if n % 50 == 0:
        os.makedirs(folder)
    size = min(int(rnd.lognormvariate(11.1, 1.6)), 48 << 20)
    write(os.path.join(folder, 'item %04d.bin' % n), size)
os.makedirs(os.path.join(root, 'large'))
for n in range(2):
    write(os.path.join(root, 'large', 'large %d.bin' % n), 128 << 20)
PY
    genisoimage -quiet -R -J -o "$image.part" "$tree"
    mv "$image.part" "$image"
    rm -rf "$tree"
  fi
  echo "$image"
}

# One timed run: "wall cpu peak-KiB".
timed() {
  /usr/bin/time -f "%e %U %S %M" -o "$dir/time" "$@" >/dev/null 2>&1 || { echo "$1 failed" >&2; kill $$; }
  awk '{ printf "%s %.2f %s\n", $1, $2 + $3, $4 }' "$dir/time"
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
column() { printf '%s\n' "${@:2}" | awk -v c="$1" '{ print $c }'; }

export QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME="$dir/config" KORVANE_NO_SHUTDOWN=1
printf '%-8s %-26s %9s %9s %9s %9s %9s %9s %8s\n' row image ours-s cpu-s MiB 7z-s cpu-s MiB ratio
for row in ${BENCH_ROWS:-sparse real}; do
  case $row in
    sparse) image=$(sparse_image) ;;
    real) image=$(real_image) ;;
    *) echo "unknown row $row" >&2; exit 2 ;;
  esac
  ours=() theirs=()
  for ((round = 1; round <= rounds; round++)); do
    rm -rf "$dir/ours" "$dir/theirs"
    ours+=("$(timed "$program" "$image" "$dir/ours" -X)")
    theirs+=("$(timed 7z x -y -o"$dir/theirs" "$image")")
    if ((round == 1)); then
      diff -r "$dir/theirs" "$dir/ours" >/dev/null || { echo "the extractions of $row differ" >&2; exit 1; }
    fi
    rm -rf "$dir/ours" "$dir/theirs"
  done
  ow=$(column 1 "${ours[@]}" | median) oc=$(column 2 "${ours[@]}" | median)
  om=$(column 3 "${ours[@]}" | sort -n | tail -1)
  tw=$(column 1 "${theirs[@]}" | median) tc=$(column 2 "${theirs[@]}" | median)
  tm=$(column 3 "${theirs[@]}" | sort -n | tail -1)
  printf '%-8s %-26s %9.2f %9.2f %9.1f %9.2f %9.2f %9.1f %8.2f\n' "$row" "$(basename "$image")" "$ow" "$oc" \
    "$(echo "$om / 1024" | bc -l)" "$tw" "$tc" "$(echo "$tm / 1024" | bc -l)" "$(echo "$ow / $tw" | bc -l)"
done
