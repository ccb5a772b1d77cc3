#!/usr/bin/env bash
# The disc copier's two-stage copy of a full emulated DVD+R (2,295,104
# sectors; SECTORS to change it) through the tools' wrapper: the disc read
# into korvane.iso, the engine restarted, the image burned onto a blank
# DVD+R in a second drive; against cp of the source's backing file twice
# (the same bytes moved twice). Everything on tmpfs. Each runs ROUNDS
# times (default 3); the table gives the median wall time, the highest
# peak memory and the ratio of our time to cp's (at most 2.5 is the aim).
#
#   bench/pellova-copy-bench.sh [build folder]     (default: build)
# BENCH_DIR (default /dev/shm/korvane-pellova-bench) holds the source disc,
# kept for the next run; the image and the copy are removed after each round.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
dir=${BENCH_DIR:-/dev/shm/korvane-pellova-bench}
sectors=${SECTORS:-2295104}
rounds=${ROUNDS:-3}
host_name=bench_two_stage_copy_host
source bench/host-bench-common.sh
mkdir -p "$dir"

source_disc=$(random_disc)
target_disc="$dir/target.img"
image="$dir/korvane.iso"
export KORVANE_DRIVES="$dir/drives.txt"

copy_round() {
  rm -f "$target_disc" "$target_disc".* "$image"
  printf '[E:]\nmedium = DVD+R\nstate = closed\nbacking = %s\n[F:]\nwrites = DVD+R\nmedium = DVD+R\ncapacity = %s\nbacking = %s\n' \
    "$source_disc" "$sectors" "$target_disc" >"$KORVANE_DRIVES"
  timed "$host" "$library" 1 2 "$image"
  cmp -s "$source_disc" <(head -c "$((sectors * 2048))" "$target_disc") ||
    { echo "the copy differs from the source" >&2; kill $$; }
  rm -f "$target_disc" "$target_disc".* "$image"
}

cp_twice() {
  cp "$source_disc" "$dir/cp1.img"
  cp "$dir/cp1.img" "$dir/cp2.img"
}

cp_round() {
  rm -f "$dir/cp1.img" "$dir/cp2.img"
  export -f cp_twice
  export source_disc dir
  timed bash -c cp_twice
  rm -f "$dir/cp1.img" "$dir/cp2.img"
}

result=$(measure copy_round)
read -r ours oursMem <<<"$result"
result=$(measure cp_round)
read -r tool toolMem <<<"$result"
printf '%-16s ours %7.2f s %6d MiB | cp twice %7.2f s %6d MiB | ours/cp %.2f\n' dvd+r-two-stage "$ours" \
  "$oursMem" "$tool" "$toolMem" "$(echo "$ours / $tool" | bc -l)"
