#!/usr/bin/env bash
# A disc copy through the library (a C host) against cp of the source's
# backing file, everything on tmpfs: a full emulated DVD+R (2,295,104
# sectors; SECTORS to change it) copied by DACopyDisk onto a blank DVD+R in
# a second drive, track by track, without the verification pass. Each runs
# ROUNDS times (default 3); the table gives the median wall time, the
# highest peak memory and the ratio of our time to cp's (at most 1.5 is the
# aim).
#
#   bench/disc-copy-bench.sh [build folder]     (default: build)
# BENCH_DIR (default /dev/shm/korvane-copy-bench) holds the source disc,
# kept for the next run; the copies are removed after each round.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
dir=${BENCH_DIR:-/dev/shm/korvane-copy-bench}
sectors=${SECTORS:-2295104}
rounds=${ROUNDS:-3}
host_name=bench_disc_copy_host
source bench/host-bench-common.sh
mkdir -p "$dir"

source_disc=$(random_disc)
target_disc="$dir/target.img"
export KORVANE_DRIVES="$dir/drives.txt"

copy_round() {
  rm -f "$target_disc" "$target_disc".*
  printf '[E:]\nmedium = DVD+R\nstate = closed\nbacking = %s\n[F:]\nwrites = DVD+R\nmedium = DVD+R\ncapacity = %s\nbacking = %s\n' \
    "$source_disc" "$sectors" "$target_disc" >"$KORVANE_DRIVES"
  warm_memory "$dir" $((sectors * 2048))
  timed "$host" "$library" E: F:
  cmp -s "$source_disc" <(head -c "$((sectors * 2048))" "$target_disc") ||
    { echo "the copy differs from the source" >&2; kill $$; }
  rm -f "$target_disc" "$target_disc".*
}

cp_round() {
  rm -f "$dir/cp.img"
  warm_memory "$dir" $((sectors * 2048))
  timed cp "$source_disc" "$dir/cp.img"
  rm -f "$dir/cp.img"
}

result=$(measure copy_round)
read -r ours oursMem <<<"$result"
result=$(measure cp_round)
read -r tool toolMem <<<"$result"
printf '%-10s ours %7.2f s %6d MiB | cp %7.2f s %6d MiB | ours/cp %.2f\n' dvd+r-copy "$ours" "$oursMem" "$tool" \
  "$toolMem" "$(echo "$ours / $tool" | bc -l)"
