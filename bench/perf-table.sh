#!/usr/bin/env bash
# The engine's standing speed and memory figures side by side with their
# peers and the machine's own limit, printed as one markdown table (figure,
# ours, peer or limit, ratio, aim):
#   - a 2 GB UDF folder burned through the library onto an emulated BD-R,
#     against the engine's image-device path, and by Tarnix, against cat of
#     the tree into one file and genisoimage -udf's memory (burn-bench.sh);
#   - a 2.5 GB ISO image with Joliet and Rock Ridge made by Quentil, against
#     cat of its files (quentil-bench.sh);
#   - a 4 GiB image burned by Draviko onto an emulated DVD+R, against cat
#     of the image and dd of it in the drives' 64 KiB write unit
#     (draviko-bench.sh);
#   - every file extracted by Orlinda from an ISO of 3,002 files of real
#     data and from one of 40,000 small sparse files, against 7z x
#     (orlinda-extract-bench.sh, which compares the extractions);
#   - memory per file of an ISO 9660 image (level 2, Joliet, Rock Ridge)
#     and of a UDF 2.01 disc, as the slope of peak memory from 10,000 to
#     100,000 files, against genisoimage and xorriso, and genisoimage -udf;
#   - the peak memory of an ISO image of 70,000 folders and 10,000 files,
#     against xorriso;
#   - listing every folder of a session of 100,000 entries, against
#     isoinfo -l -R, and a full CD-R copied to BIN + CUE, against dd
#     (disc-read-bench.sh, which checks the BIN's user data with cmp);
#   - a full DVD+R copied disc to disc through the library, against cp
#     (disc-copy-bench.sh, which compares the copy with cmp).
# Each round runs ours and then the peer, so slow spells of a shared
# machine hit both; the table gives medians over the rounds. The burn rows
# write different media (BD-R and BD-RE) and the image makers different
# programs' layouts, so only the copies are compared byte for byte.
#
#   bench/perf-table.sh [--rounds N] [build folder]     (default: 3, build)
# CORES (default 6,7): the cores everything runs on. BENCH_ROOT: one
# scratch folder for every row (default: each row on tmpfs when it and
# free memory hold the row's files, else on /var/tmp when its disk does);
# what is made there is removed at the end. SECTORS (default 2295104, a
# full DVD+R) sizes the copied disc.
set -euo pipefail
cd "$(dirname "$0")/.."

rounds=3
build=build
while (($#)); do
  case $1 in
    --rounds)
      rounds=${2:?--rounds needs a number}
      shift 2
      ;;
    --rounds=*)
      rounds=${1#--rounds=}
      shift
      ;;
    -h | --help)
      sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'
      exit 0
      ;;
    *)
      build=$1
      shift
      ;;
  esac
done
[[ "$rounds" =~ ^[1-9][0-9]*$ ]] || { echo "--rounds takes a whole number above 0" >&2; exit 2; }

cores=${CORES:-6,7}
if [[ -z "${KORVANE_PERF_TABLE_PINNED:-}" ]]; then
  export KORVANE_PERF_TABLE_PINNED=1
  exec taskset -c "$cores" "$0" --rounds "$rounds" "$build"
fi

build=$(realpath "$build")
library="$build/engine/libKestrom.so"
for f in "$library" "$build/bench/bench_IsoBuildBench" "$build/bench/bench_UdfImagePathBench" \
  "$build/bench/bench_udf_burn_host" "$build/bench/bench_disc_read_host" "$build/bench/bench_disc_copy_host" \
  "$build/engine/Tarnix" "$build/engine/Quentil" "$build/engine/Draviko" "$build/engine/Orlinda"; do
  [[ -f "$f" ]] || { echo "missing $f: build first" >&2; exit 1; }
done
for tool in genisoimage xorriso isoinfo dd cp python3 bc 7z; do
  command -v "$tool" >/dev/null || { echo "$tool is missing" >&2; exit 1; }
done

# ---- scratch space: each row on tmpfs when it and free memory hold the
# row's files, else on /var/tmp when its disk does (checked before each
# row, so a full disk is never risked).
sectors=${SECTORS:-2295104}
available() { df --output=avail -B1 "$1" 2>/dev/null | tail -1; }
memory_free() { awk '/^MemAvailable:/ {printf "%.0f\n", $2 * 1024}' /proc/meminfo; }
scratch=()
trap 'rm -rf "${scratch[@]}"' EXIT
trap 'exit 130' INT TERM
# A new folder in the base, kept in $made and removed at the end.
new_scratch() {
  mkdir -p "$1"
  made=$(mktemp -d "$1/korvane-perf-table.XXXXXX")
  scratch+=("$made")
}
if [[ -n "${BENCH_ROOT:-}" ]]; then
  new_scratch "$BENCH_ROOT"
  tmpfs_root=$made disk_root=$made
else
  new_scratch /dev/shm
  tmpfs_root=$made
  new_scratch /var/tmp
  disk_root=$made
fi
root=$tmpfs_root
# A folder for a row that writes up to the bytes given; stops the script
# when neither place has room.
row_dir() { # name bytes
  local need=$(($2 + (1 << 30)))
  if [[ -n "${BENCH_ROOT:-}" ]] ||
    (($(available "$tmpfs_root" || echo 0) > need && $(memory_free) > need + (2 << 30))); then
    echo "$tmpfs_root/$1"
  elif (($(available "$disk_root" || echo 0) > need + (4 << 30))); then
    echo "$disk_root/$1"
  else
    echo "no room for $1: it needs $((need >> 20)) MiB on tmpfs (and as much free memory) or on /var/tmp" >&2
    kill $$
  fi
}

log="$root/run.log"
say() { echo "$(date +%T) $*" >&2; }

# One timed run: "seconds peak-KiB", or "fail" (the command's last lines
# to stderr). A benchmark that skips with an error still ends with 0.
run() {
  if /usr/bin/time -f "%e %M" -o "$root/time" "$@" >"$log" 2>&1 && ! grep -q "ERROR OCCURRED" "$log"; then
    cat "$root/time"
  else
    echo "$1 failed:" >&2
    tail -3 "$log" >&2
    echo fail
  fi
}

# Median of the numbers given ("fail" and "nan" ignored), or "fail".
median() {
  printf '%s\n' "$@" | grep -E '^[0-9.]+$' | sort -n | awk '{v[NR] = $1} END {
    if (NR == 0) { print "fail"; exit }
    print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# a / b with two decimals, or "-" when either failed.
ratio() {
  if [[ "$1" =~ ^[0-9.]+$ && "$2" =~ ^[0-9.]+$ ]] && (($(echo "$2 > 0" | bc))); then
    printf '%.2fx' "$(echo "$1 / $2" | bc -l)"
  else
    echo "-"
  fi
}

table=()
add_row() { # figure ours peer ratio aim
  table+=("| $1 | $2 | $3 | $4 | $5 |")
}

# A tree of small files (100 to 3,099 bytes), a hundred to a folder; or,
# with folders given, that many folders in groups of a thousand and one
# file in every n-th folder up to the file count.
make_tree() { # path files [folders]
  python3 - "$@" <<'PY'
import os, sys
root, files = sys.argv[1], int(sys.argv[2])
folders = int(sys.argv[3]) if len(sys.argv) > 3 else 0
data = b"k" * 4096
def write(path, size):
    with open(path, "wb") as f:
        f.write(data[:size])
if folders:
    every = max(1, folders // files)
    for n in range(folders):
        d = os.path.join(root, "group %d" % (n // 1000), "folder %d" % (n % 1000))
        os.makedirs(d)
        if n % every == 0 and n // every < files:
            write(os.path.join(d, "note.txt"), 100)
else:
    for n in range(files):
        d = os.path.join(root, "group %d" % (n // 10000), "folder %d" % (n // 100 % 100))
        if n % 100 == 0:
            os.makedirs(d)
        write(os.path.join(d, "file %d.dat" % (n % 100)), 100 + (n * 37) % 3000)
PY
}

# Peak KiB of ours and each peer at 10,000 and 100,000 files; prints the
# bytes per file of each (the slope), in the order of the commands given.
# Each command is a function taking the tree and a scratch folder.
per_file_slope() { # name command...
  local name=$1
  shift
  local dir="$trees/$name" size step out kib
  mkdir -p "$dir"
  declare -A peaks=()
  for size in 10000 100000; do
    [[ -d "$trees/tree-$size" ]] || make_tree "$trees/tree-$size" "$size"
  done
  for ((r = 0; r < rounds; r++)); do
    for size in 10000 100000; do
      for step in "$@"; do
        out=$("$step" "$trees/tree-$size" "$dir")
        rm -rf "${dir:?}"/*
        read -r _ kib <<<"$out"
        peaks[$step.$size]+=" ${kib:-fail}"
      done
    done
  done
  local small large
  for step in "$@"; do
    # shellcheck disable=SC2086 # one value a word
    small=$(median ${peaks[$step.10000]})
    # shellcheck disable=SC2086
    large=$(median ${peaks[$step.100000]})
    if [[ "$small" == fail || "$large" == fail ]]; then
      echo fail
    else
      awk -v s="$small" -v l="$large" 'BEGIN { printf "%.0f\n", (l - s) * 1024 / 90000 }'
    fi
  done
  rm -rf "$dir"
}

iso_ours() {
  local result
  result=$(run env KORVANE_BENCH_SOURCE="$1" KORVANE_BENCH_TREES="$2" "$build/bench/bench_IsoBuildBench" \
    --benchmark_filter='^BM_Folder_Ours/')
  # A filter that matches nothing ends with 0 too.
  if grep -q "^BM_Folder_Ours/" "$log"; then
    echo "$result"
  else
    echo "the ISO benchmark did not run" >&2
    echo fail
  fi
}
iso_genisoimage() { run genisoimage -quiet -J -R -o "$2/tool.iso" "$1"; }
iso_xorriso() { run xorriso -as mkisofs -quiet -J -R -o "$2/tool.iso" "$1"; }
udf_engine() { run env KORVANE_BENCH_SOURCE="$1" KORVANE_BENCH_IMAGE="$2/udf.img" "$build/bench/bench_UdfImagePathBench"; }
udf_library() {
  printf '[E:]\nvendor = KORVANE\nproduct = BENCH BD WRITER\nwrites = BD-R\nmedium = BD-R\nstate = blank\nbacking = %s\n' \
    "$2/bd-r.img" >"$2/drives.txt"
  run env KORVANE_DRIVES="$2/drives.txt" "$build/bench/bench_udf_burn_host" "$library" "$1" E:
}
udf_genisoimage() { run genisoimage -quiet -udf -R -J -allow-limited-size -o "$2/tool.iso" "$1"; }

started=$(date +%s)
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
say "scratch ${scratch[*]}, rounds $rounds, cores $cores"

# ---- the library onto an emulated BD-R against the image-device path
say "BD-R burn of 2 GB (the first round makes the tree)"
burn=$(row_dir burn $((5 << 30)))
lib_wall=() lib_cpu=() image_wall=() image_cpu=()
tarnix_wall=() tarnix_mem=() cat_wall=() geniso_mem=()
for ((r = 0; r < rounds; r++)); do
  out=$(BENCH_DIR="$burn" BENCH_TREES=mixed BENCH_PATHS="library image tarnix genisoimage cat" ROUNDS=1 \
    bench/burn-bench.sh "$build") || out=""
  read -r _ w c _ < <(awk '$1 == "library"' <<<"$out") || true
  lib_wall+=("${w:-fail}") lib_cpu+=("${c:-fail}")
  read -r _ w c _ < <(awk '$1 == "image"' <<<"$out") || true
  image_wall+=("${w:-fail}") image_cpu+=("${c:-fail}")
  read -r _ w _ m _ < <(awk '$1 == "tarnix"' <<<"$out") || true
  tarnix_wall+=("${w:-fail}") tarnix_mem+=("${m:-fail}")
  read -r _ w _ _ _ < <(awk '$1 == "cat"' <<<"$out") || true
  cat_wall+=("${w:-fail}")
  read -r _ _ _ m _ < <(awk '$1 == "genisoimage"' <<<"$out") || true
  geniso_mem+=("${m:-fail}")
done
rm -rf "$burn"
ours=$(median "${lib_wall[@]}") peer=$(median "${image_wall[@]}")
add_row "the library onto an emulated BD-R vs the image-device path, 2 GB UDF (wall / CPU)" \
  "$ours / $(median "${lib_cpu[@]}") s" "$peer / $(median "${image_cpu[@]}") s" "$(ratio "$ours" "$peer")" "≤ 1.05x"
ours=$(median "${tarnix_wall[@]}") peer=$(median "${cat_wall[@]}")
add_row "Tarnix, 2 GB / 40,013 files → emulated BD-R" "$ours s, $(median "${tarnix_mem[@]}") MiB" \
  "cat of the tree $peer s; genisoimage -udf $(median "${geniso_mem[@]}") MiB" "$(ratio "$ours" "$peer") cat" \
  "≤ 1.3x cat, memory ≤ genisoimage's"

# ---- an ISO image by Quentil against cat of its files
say "ISO+Joliet+RR image of 2.5 GB (the first round makes the tree)"
quentil=$(row_dir quentil $((6 << 30)))
quentil_wall=() quentil_cat=()
for ((r = 0; r < rounds; r++)); do
  out=$(BENCH_DIR="$quentil" ROUNDS=1 bench/quentil-bench.sh "$build") || out=""
  read -r _ _ w _ < <(awk '$1 == "Quentil" && $2 == "ISO"' <<<"$out") || true
  quentil_wall+=("${w:-fail}")
  read -r _ _ _ _ w _ < <(awk '$1 == "cat" && $2 == "of"' <<<"$out") || true
  quentil_cat+=("${w:-fail}")
done
tree_files=$(find "$quentil/tree" -type f 2>/dev/null | wc -l)
rm -rf "$quentil"
ours=$(median "${quentil_wall[@]}") peer=$(median "${quentil_cat[@]}")
add_row "ISO+Joliet+RR image by Quentil, 2.5 GB / $tree_files files" "$ours s" "cat > file $peer s" \
  "$(ratio "$ours" "$peer")" "≤ 1.1x"

# ---- an image burned by Draviko against cat of the image
say "Draviko, a 4 GiB image onto an emulated DVD+R (the first round makes the image)"
draviko=$(row_dir draviko $((12 << 30)))
burn_wall=() burn_mem=() copy_wall=() copy_mem=() packets_wall=()
for ((r = 0; r < rounds; r++)); do
  out=$(BENCH_DIR="$draviko" ROUNDS=1 bench/draviko-bench.sh "$build") || out=""
  read -r _ w _ m < <(awk '$1 == "burn"' <<<"$out") || true
  burn_wall+=("${w:-fail}") burn_mem+=("${m:-fail}")
  read -r _ w _ m < <(awk '$1 == "copy"' <<<"$out") || true
  copy_wall+=("${w:-fail}") copy_mem+=("${m:-fail}")
  read -r _ w _ _ < <(awk '$1 == "packets"' <<<"$out") || true
  packets_wall+=("${w:-fail}")
done
rm -rf "$draviko"
ours=$(median "${burn_wall[@]}") peer=$(median "${copy_wall[@]}") packets=$(median "${packets_wall[@]}")
add_row "Draviko, a 4 GiB image → emulated DVD+R" "$ours s, $(median "${burn_mem[@]}") MiB" \
  "cat $peer s, $(median "${copy_mem[@]}") MiB; dd bs=64K (the drives' write unit) $packets s" \
  "$(ratio "$ours" "$peer") cat, $(ratio "$ours" "$packets") dd" "≤ 1.2x, ≤ 32 MiB"

# ---- extraction by Orlinda against 7z x
for row in real sparse; do
  case $row in
    real)
      say "extraction of 3,002 files of real data (the first round makes the image)"
      figure="extract every file of a 1 GB ISO of 3,002 files of real data (wall / CPU)"
      aim="≤ 1.0x 7z, ≤ 16 MiB"
      bytes=$((4 << 30))
      ;;
    sparse)
      say "extraction of 40,000 small sparse files (the first round makes the image)"
      figure="the same with 40,000 small sparse files (wall / CPU)"
      aim="≤ 1.0x 7z"
      bytes=$((7 << 30))
      ;;
  esac
  extract=$(row_dir "extract-$row" "$bytes")
  ours_wall=() ours_cpu=() ours_mem=() peer_wall=() peer_cpu=() peer_mem=()
  for ((r = 0; r < rounds; r++)); do
    out=$(BENCH_DIR="$extract" BENCH_ROWS=$row ROUNDS=1 bench/orlinda-extract-bench.sh "$build") || out=""
    read -r _ _ ow oc om pw pc pm _ < <(awk -v row="$row" '$1 == row' <<<"$out") || true
    ours_wall+=("${ow:-fail}") ours_cpu+=("${oc:-fail}") ours_mem+=("${om:-fail}")
    peer_wall+=("${pw:-fail}") peer_cpu+=("${pc:-fail}") peer_mem+=("${pm:-fail}")
  done
  rm -rf "$extract"
  ours=$(median "${ours_wall[@]}") peer=$(median "${peer_wall[@]}")
  add_row "$figure" "$ours / $(median "${ours_cpu[@]}") s, $(median "${ours_mem[@]}") MiB" \
    "7z x $peer / $(median "${peer_cpu[@]}") s, $(median "${peer_mem[@]}") MiB" "$(ratio "$ours" "$peer") 7z" "$aim"
done

# ---- memory per file
say "memory per file, ISO 9660"
trees=$(row_dir trees $((1 << 30)))
read -r -d '' ours geniso xorr < <(per_file_slope iso iso_ours iso_genisoimage iso_xorriso) || true
add_row "memory per file, ISO 9660 (slope of peak memory, 10k → 100k files)" "$ours B" \
  "genisoimage $geniso B, xorriso $xorr B" "$(ratio "$ours" "$geniso") genisoimage" "≤ 1.0x"

say "memory per file, UDF"
read -r -d '' engine lib geniso < <(per_file_slope udf udf_engine udf_library udf_genisoimage) || true
add_row "memory per file, UDF 2.01 (slope of peak memory, 10k → 100k files)" "$engine B (engine) / $lib B (library)" \
  "genisoimage -udf $geniso B" "$(ratio "$engine" "$geniso")–$(ratio "$lib" "$geniso")" "≤ 1.0x"

rm -rf "$trees"

# ---- 70,000 folders and 10,000 files
say "70,000 folders + 10,000 files"
folders=$(row_dir folders $((1 << 30)))
make_tree "$folders/tree" 10000 70000
mkdir -p "$folders/out"
ours_peaks=() peer_peaks=()
for ((r = 0; r < rounds; r++)); do
  read -r _ kib <<<"$(iso_ours "$folders/tree" "$folders/out")"
  ours_peaks+=("${kib:-fail}")
  rm -rf "$folders/out"/*
  read -r _ kib <<<"$(iso_xorriso "$folders/tree" "$folders/out")"
  peer_peaks+=("${kib:-fail}")
  rm -rf "$folders/out"/*
done
rm -rf "$folders"
ours=$(median "${ours_peaks[@]}") peer=$(median "${peer_peaks[@]}")
mib() { [[ "$1" == fail ]] && echo fail || printf '%.1f MiB' "$(echo "$1 / 1024" | bc -l)"; }
add_row "70,000 folders + 10,000 files, ISO, peak memory" "$(mib "$ours")" "xorriso $(mib "$peer")" \
  "$(ratio "$ours" "$peer")" "≤ 1.0x xorriso"

# ---- listing a session and a CD-R to BIN + CUE
say "listing and CD-R to BIN + CUE (the first round makes the discs)"
read_dir=$(row_dir read $((3 << 30)))
list_ours=() list_peer=() list_mem=() list_peer_mem=() cd_ours=() cd_peer=()
for ((r = 0; r < rounds; r++)); do
  out=$(BENCH_DIR="$read_dir" BENCH_ROWS="cd-bin list" ROUNDS=1 bench/disc-read-bench.sh "$build") || out=""
  read -r _ _ o _ om _ _ _ p _ pm _ < <(awk '$1 == "list"' <<<"$out") || true
  list_ours+=("${o:-fail}") list_peer+=("${p:-fail}") list_mem+=("${om:-fail}") list_peer_mem+=("${pm:-fail}")
  read -r _ _ o _ _ _ _ _ p _ < <(awk '$1 == "cd-bin"' <<<"$out") || true
  cd_ours+=("${o:-fail}") cd_peer+=("${p:-fail}")
done
rm -rf "$read_dir"
ours=$(median "${list_ours[@]}") peer=$(median "${list_peer[@]}")
add_row "listing every folder of a 100,000-entry session" "$ours s / $(median "${list_mem[@]}") MiB" \
  "isoinfo -l -R $peer s / $(median "${list_peer_mem[@]}") MiB" "$(ratio "$ours" "$peer") isoinfo's time" "≤ 1.0x"
ours=$(median "${cd_ours[@]}") peer=$(median "${cd_peer[@]}")
add_row "CD-R → BIN+CUE" "$ours s" "dd $peer s" "$(ratio "$peer" "$ours") dd's speed" "≥ 0.9x"

# ---- disc copy of a full DVD+R
say "disc copy of a DVD+R (the first round makes the disc)"
copy=$(row_dir copy $((2 * sectors * 2048)))
copy_ours=() copy_peer=()
for ((r = 0; r < rounds; r++)); do
  out=$(BENCH_DIR="$copy" SECTORS="$sectors" ROUNDS=1 bench/disc-copy-bench.sh "$build") || out=""
  read -r _ _ o _ _ _ _ _ p _ < <(awk '$1 == "dvd+r-copy"' <<<"$out") || true
  copy_ours+=("${o:-fail}") copy_peer+=("${p:-fail}")
done
rm -rf "$copy"
ours=$(median "${copy_ours[@]}") peer=$(median "${copy_peer[@]}")
add_row "disc copy, full DVD+R" "$ours s" "cp $peer s" "$(ratio "$ours" "$peer")" "≤ 1.0x"

echo
echo "Medians of $rounds alternated rounds on cores $cores, $(nproc --all) cores in all; load $load_before before," \
  "$(cut -d' ' -f1-3 /proc/loadavg) after; $(($(date +%s) - started)) s; ratios are ours / peer unless named."
echo
echo "| figure | ours | peer or limit | ratio | aim |"
echo "|---|---|---|---|---|"
printf '%s\n' "${table[@]}"
