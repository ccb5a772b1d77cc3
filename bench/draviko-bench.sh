#!/usr/bin/env bash
# Draviko burning a 4 GiB ISO image onto an emulated DVD+R from its command
# line (image E -B -X), beside cat of the same image into a file on the
# same file system, and dd of it in 64 KiB blocks. cat copies inside the
# kernel, once; a burn hands the drive its sectors from memory in 64 KiB
# packets (the drives' write unit), so dd bs=64K, which moves the bytes
# the same way, is the floor of a burn. The image (xorriso over one 4 GiB
# file of random bytes) is made once and kept. Every round runs cat, dd and
# then Draviko, so slow spells of a shared machine hit all three (ROUNDS,
# default 3); the table gives the median wall time, CPU (user + sys) and
# peak memory, and Draviko's time as a multiple of cat's and of dd's.
#
#   bench/draviko-bench.sh [build folder]      (default: build)
# BENCH_DIR (default /tmp/korvane-draviko-bench) holds the image and the disc.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
dir=${BENCH_DIR:-/tmp/korvane-draviko-bench}
rounds=${ROUNDS:-3}
draviko="$build/engine/Draviko"
[[ -x "$draviko" ]] || { echo "missing $draviko: build first" >&2; exit 1; }
command -v xorriso >/dev/null || { echo "xorriso is missing" >&2; exit 1; }
mkdir -p "$dir"
image="$dir/image.iso"
if [[ ! -f "$image" ]]; then
  mkdir -p "$dir/tree"
  head -c $((4 * 1024 * 1024 * 1024 - 4 * 1024 * 1024)) /dev/urandom >"$dir/tree/payload.bin"
  xorriso -as mkisofs -quiet -iso-level 3 -o "$image.part" "$dir/tree"
  rm -rf "$dir/tree"
  mv "$image.part" "$image"
fi
printf '[E:]\nproduct = DVD WRITER\nwrites = DVD+R\nmedium = DVD+R\nbacking = disc.img\n' >"$dir/drives.txt"

# One run: "wall cpu peak-KiB".
timed() {
  /usr/bin/time -f "%e %U %S %M" -o "$dir/time" "$@" >/dev/null 2>&1 || { echo "$1 failed" >&2; exit 1; }
  awk '{ printf "%s %.2f %s\n", $1, $2 + $3, $4 }' "$dir/time"
}
burn() {
  rm -f "$dir/disc.img" "$dir/disc.img.state"
  timed env XDG_CONFIG_HOME="$dir/config" KORVANE_DRIVES="$dir/drives.txt" QT_QPA_PLATFORM=offscreen \
    KORVANE_NO_SHUTDOWN=1 "$draviko" "$image" E -B -X
  # The burned disc must hold the image.
  cmp -s -n "$(stat -c %s "$image")" "$image" "$dir/disc.img" || { echo "the disc differs from the image" >&2; exit 1; }
}
copy() {
  rm -f "$dir/copy.iso"
  timed sh -c "cat '$image' >'$dir/copy.iso'"
}
packets() {
  rm -f "$dir/copy.iso"
  timed dd if="$image" of="$dir/copy.iso" bs=64K status=none
}
median() { sort -n | sed -n "$(((rounds + 1) / 2))p"; }

declare -A runs wall cpu peak
for ((i = 0; i < rounds; i++)); do
  for path in copy packets burn; do
    sync
    runs[$path]+="$($path)"$'\n'
  done
done
for path in copy packets burn; do
  wall[$path]=$(printf '%s' "${runs[$path]}" | awk '{ print $1 }' | median)
  cpu[$path]=$(printf '%s' "${runs[$path]}" | awk '{ print $2 }' | median)
  peak[$path]=$(printf '%s' "${runs[$path]}" | awk '{ print $3 }' | sort -n | tail -1)
done
rm -f "$dir/copy.iso"
printf '%-8s %10s %10s %10s\n' path wall-s cpu-s peak-MiB
for path in copy packets burn; do
  printf '%-8s %10s %10s %10d\n' "$path" "${wall[$path]}" "${cpu[$path]}" $((peak[$path] / 1024))
done
awk -v b="${wall[burn]}" -v c="${wall[copy]}" -v d="${wall[packets]}" \
  'BEGIN { printf "Draviko / cat: %.2fx, / dd bs=64K: %.2fx\n", b / c, b / d }'
