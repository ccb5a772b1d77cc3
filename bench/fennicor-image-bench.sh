#!/usr/bin/env bash
# The disc-to-image tool's backup of a full emulated DVD+R (2,295,104
# sectors; SECTORS to change it) to an ISO image: the program run from its
# command line (drive letter, image, -X) without a display, against dd of
# the disc's backing file to a file beside it. Everything on tmpfs. Each
# runs ROUNDS times (default 3); the table gives the median wall time, the
# highest peak memory and the ratio of our time to dd's (at most 1.2 is the
# aim).
#
#   bench/fennicor-image-bench.sh [build folder]     (default: build)
# BENCH_DIR (default /dev/shm/korvane-fennicor-bench) holds the source disc,
# kept for the next run; the images are removed after each round.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
dir=${BENCH_DIR:-/dev/shm/korvane-fennicor-bench}
sectors=${SECTORS:-2295104}
rounds=${ROUNDS:-3}
# The program stands beside the library, not in bench/.
host_name=../engine/Fennicor
source bench/host-bench-common.sh
mkdir -p "$dir/config/Korvane/Korvane"

source_disc=$(random_disc)
image="$dir/backup.iso"
printf '[E:]\nmedium = DVD+R\nstate = closed\nbacking = %s\n' "$source_disc" >"$dir/drives.txt"
printf '[Korvane]\nFullCapacity=0\nSaveLog=0\nSleep=0\n' >"$dir/config/Korvane/Korvane/korvane.ini"
export KORVANE_DRIVES="$dir/drives.txt" XDG_CONFIG_HOME="$dir/config" QT_QPA_PLATFORM=offscreen KORVANE_NO_SHUTDOWN=1

backup_round() {
  rm -f "$image"
  timed "$host" E "$image" -X
  cmp -s "$source_disc" "$image" || { echo "the image differs from the disc" >&2; kill $$; }
  rm -f "$image"
}

dd_round() {
  rm -f "$dir/dd.img"
  timed dd if="$source_disc" of="$dir/dd.img" bs=1M status=none
  rm -f "$dir/dd.img"
}

result=$(measure backup_round)
read -r ours oursMem <<<"$result"
result=$(measure dd_round)
read -r tool toolMem <<<"$result"
printf '%-16s ours %7.2f s %6d MiB | dd %7.2f s %6d MiB | ours/dd %.2f\n' dvd+r-to-iso "$ours" "$oursMem" \
  "$tool" "$toolMem" "$(echo "$ours / $tool" | bc -l)"
