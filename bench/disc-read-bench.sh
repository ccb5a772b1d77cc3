#!/usr/bin/env bash
# Reading discs through the library (a C host) against plain tools on the
# same data, everything on tmpfs:
#   dvd-iso  CreateImage of an emulated DVD+R of SIZE_MIB (default 4096) MiB
#            to an ISO, against dd bs=1M of its backing file;
#   cd-bin   CreateImage of a full emulated CD-R (359,849 sectors) to BIN +
#            CUE, against dd bs=1M of its backing file;
#   list     opening the last session of a disc of 100,000 entries and
#            reading every folder, against isoinfo -l -R of the same image.
# Each runs ROUNDS times (default 3); the table gives the median wall time,
# the highest peak memory and the ratio of the outside tool's time to ours
# (above 1: we are faster).
#
#   bench/disc-read-bench.sh [build folder]     (default: build)
# BENCH_DIR (default /dev/shm/korvane-read-bench) holds the discs, kept for
# the next run; BENCH_ROWS picks rows (default "dvd-iso cd-bin list").
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
dir=${BENCH_DIR:-/dev/shm/korvane-read-bench}
size=${SIZE_MIB:-4096}
rounds=${ROUNDS:-3}
host_name=bench_disc_read_host
source bench/host-bench-common.sh
for tool in genisoimage isoinfo dd; do
  command -v "$tool" >/dev/null || { echo "$tool is missing" >&2; exit 1; }
done
mkdir -p "$dir"

rows=" ${BENCH_ROWS:-dvd-iso cd-bin list} "
wanted() { [[ "$rows" == *" $1 "* ]]; }

# ---- discs, made once
dvd="$dir/dvd-$size.img"
if wanted dvd-iso && [[ ! -f "$dvd" ]]; then
  dd if=/dev/urandom of="$dvd.part" bs=1M count="$size" status=none
  mv "$dvd.part" "$dvd"
fi
cd_backing="$dir/cd.img"
cd_sectors=359849 # a full 80-minute CD-R
if wanted cd-bin && [[ ! -f "$cd_backing" ]]; then
  dd if=/dev/urandom of="$cd_backing.part" bs=2048 count="$cd_sectors" status=none
  mv "$cd_backing.part" "$cd_backing"
fi
listing="$dir/list.iso"
if wanted list && [[ ! -f "$listing" ]]; then
  python3 - "$dir/list-tree" <<'PY'
import os, sys
root = sys.argv[1]
for d in range(100):
    folder = os.path.join(root, "folder%03d" % d)
    os.makedirs(folder, exist_ok=True)
    for f in range(999):
        open(os.path.join(folder, "file%04d.txt" % f), "w").close()
PY
  genisoimage -quiet -R -J -o "$listing.part" "$dir/list-tree"
  mv "$listing.part" "$listing"
  rm -rf "$dir/list-tree"
fi

drives() { # medium backing -> drive-set file
  local file="$dir/drives-$1.txt"
  printf '[E:]\nmedium = %s\nstate = closed\nbacking = %s\n' "$1" "$2" >"$file"
  echo "$file"
}

row() { # name ours-seconds ours-MiB tool tool-seconds tool-MiB
  printf '%-8s ours %7.2f s %6d MiB | %-8s %7.2f s %6d MiB | ratio %.2f\n' "$1" "$2" "$3" "$4" "$5" "$6" \
    "$(echo "$5 / $2" | bc -l)"
}

# The 2048 user bytes of each 2352-byte Mode 1 sector of a BIN image.
user_data() {
  python3 -c '
import sys
with open(sys.argv[1], "rb") as raw:
    while sector := raw.read(2352):
        sys.stdout.buffer.write(sector[16:2064])
' "$1"
}

export KORVANE_DRIVES
if wanted dvd-iso; then
  KORVANE_DRIVES=$(drives DVD+R "$dvd")
  read -r ours oursMem < <(measure warmed "$((size << 20))" timed "$host" "$library" image E: "$dir/out.iso")
  cmp -s "$dvd" "$dir/out.iso" || { echo "dvd-iso: the image differs from the disc" >&2; exit 1; }
  rm -f "$dir/out.iso"
  read -r tool toolMem < <(measure warmed "$((size << 20))" timed dd if="$dvd" of="$dir/dd.iso" bs=1M status=none)
  rm -f "$dir/dd.iso"
  row dvd-iso "$ours" "$oursMem" dd "$tool" "$toolMem"
fi

if wanted cd-bin; then
  KORVANE_DRIVES=$(drives CD-R "$cd_backing")
  read -r ours oursMem < <(measure warmed $((cd_sectors * 2352)) timed "$host" "$library" image E: "$dir/out.bin" bin)
  cmp -s "$cd_backing" <(user_data "$dir/out.bin") || { echo "cd-bin: the image differs from the disc" >&2; exit 1; }
  rm -f "$dir/out.bin" "$dir/out.cue"
  read -r tool toolMem < <(measure warmed $((cd_sectors * 2048)) timed dd if="$cd_backing" of="$dir/dd.bin" bs=1M status=none)
  rm -f "$dir/dd.bin"
  row cd-bin "$ours" "$oursMem" dd "$tool" "$toolMem"
fi

if wanted list; then
  KORVANE_DRIVES=$(drives DVD+R "$listing")
  entries=$("$host" "$library" list E:)
  [[ "$entries" == "100000 entries" ]] || { echo "list: $entries, not 100000" >&2; exit 1; }
  read -r ours oursMem < <(measure timed "$host" "$library" list E:)
  read -r tool toolMem < <(measure timed isoinfo -l -R -i "$listing")
  row list "$ours" "$oursMem" isoinfo "$tool" "$toolMem"
fi
