#!/usr/bin/env bash
# Burn paths side by side on tmpfs: the engine's UDF 2.01 project to the
# image device and through the library onto an emulated BD-R (a C host),
# Tarnix onto the same emulated BD-R, genisoimage -udf, and cat of every
# file into one file. Three trees: a 2 GB mixed folder (40,000 small files
# in 400 folders and 13 files of 128 MiB), 100,000 small files in one folder
# and one 4 GiB sparse file. Each path runs ROUNDS times (default 3); the
# table gives medians of wall time, CPU (user + sys) and peak memory, and
# the ratios against genisoimage and cat of the same run.
#
#   bench/burn-bench.sh [build folder]      (default: build)
# BENCH_DIR (default /dev/shm/korvane-burn-bench) holds the trees, kept for
# the next run; BENCH_TREES picks trees (default "mixed small huge") and
# BENCH_PATHS paths (default "image library tarnix genisoimage cat").
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
dir=${BENCH_DIR:-/dev/shm/korvane-burn-bench}
rounds=${ROUNDS:-3}
library="$build/engine/libKestrom.so"
host="$build/bench/bench_udf_burn_host"
imagebench="$build/bench/bench_UdfImagePathBench"
tarnix="$build/engine/Tarnix"
for f in "$library" "$host" "$imagebench" "$tarnix"; do
  [[ -x "$f" || -f "$f" ]] || { echo "missing $f: build first" >&2; exit 1; }
done
command -v genisoimage >/dev/null || { echo "genisoimage is missing" >&2; exit 1; }
mkdir -p "$dir/out"
out="$dir/out"
source bench/warm-memory.sh

# ---- trees, made once (only those asked for)
python3 - "$dir" ${BENCH_TREES:-mixed small huge} <<'PY'
import os, random, sys
root, wanted = sys.argv[1], sys.argv[2:]
rnd = random.Random(44)
def write(path, size):
    with open(path, 'wb') as f:
        f.write(rnd.randbytes(size))
def make(name, fill):
    final = os.path.join(root, name)
    if name not in wanted or os.path.exists(final):
        return
    part = final + '.part'
    os.makedirs(part, exist_ok=True)
    fill(part)
    os.rename(part, final)
def mixed(at):
    for d in range(400):
        folder = os.path.join(at, 'folder %03d' % d)
        os.makedirs(folder, exist_ok=True)
        for i in range(100):
            write(os.path.join(folder, 'file %05d.dat' % (d * 100 + i)), rnd.randint(0, 16384))
    large = os.path.join(at, 'large')
    os.makedirs(large, exist_ok=True)
    chunk = rnd.randbytes(1 << 20)
    for n in range(13):
        with open(os.path.join(large, 'large %02d.bin' % n), 'wb') as f:
            for m in range(128):
                f.write(chunk[m:] + chunk[:m])
def small(at):
    for i in range(100000):
        write(os.path.join(at, 'f%06d.txt' % i), rnd.randint(1, 4096))
def huge(at):
    with open(os.path.join(at, 'sparse.bin'), 'wb') as f:
        f.truncate(4 << 30)
make('mixed', mixed)
make('small', small)
make('huge', huge)
PY

cat > "$out/drives.txt" <<DRIVES
[E:]
vendor = KORVANE
product = BENCH BD WRITER
writes = CD-R DVD+R BD-R
medium = BD-R
state = blank
backing = $out/bd-r.img
DRIVES

# Runs one command under time(1); prints "wall cpu peakMiB" or "fail".
measure() {
  local log="$out/time.log"
  rm -f "$out"/*.img "$out"/*.img.* "$out"/*.iso "$out"/cat.out
  warm_memory "$out" "$tree_bytes"
  # A benchmark that skips with an error still ends with 0.
  if /usr/bin/time -o "$log" -f "%e %U %S %M" "$@" </dev/null >"$out/run.log" 2>&1 &&
    ! grep -q "ERROR OCCURRED\|Process failed" "$out/run.log"; then
    awk '{printf "%.2f %.2f %.0f\n", $1, $2 + $3, $4 / 1024}' "$log"
  else
    echo fail
  fi
  rm -f "$out"/*.img "$out"/*.img.* "$out"/*.iso "$out"/cat.out
}

# Prints the median of each of the three columns over the rounds.
median_of() {
  sort -n -k1,1 | awk '{w[NR]=$1; c[NR]=$2; m[NR]=$3} END {
    n = NR; if (n == 0) { print "fail"; exit }
    for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) {
      if (c[j] < c[i]) { t = c[i]; c[i] = c[j]; c[j] = t }
      if (m[j] < m[i]) { t = m[i]; m[i] = m[j]; m[j] = t } }
    k = int((n + 1) / 2); printf "%s %s %s\n", w[k], c[k], m[k] }'
}

run_path() {
  local name=$1
  shift
  local results=""
  for ((r = 0; r < rounds; r++)); do
    local line
    line=$(measure "$@")
    [[ "$line" == fail ]] && { echo "$name failed:" >&2; tail -3 "$out/run.log" >&2; continue; }
    results+="$line"$'\n'
  done
  printf '%s' "$results" | median_of
}

echo "load before: $(uptime)"
for tree in ${BENCH_TREES:-mixed small huge}; do
  source="$dir/$tree"
  tree_bytes=$(du -sb --apparent-size "$source" | cut -f1)
  declare -A wall=() cpu=() mem=()
  read -r -a paths <<<"${BENCH_PATHS:-image library tarnix genisoimage cat}"
  for p in "${paths[@]}"; do
    case $p in
      image) set -- env KORVANE_BENCH_SOURCE="$source" KORVANE_BENCH_IMAGE="$out/image.iso" "$imagebench" ;;
      library) set -- env KORVANE_DRIVES="$out/drives.txt" "$host" "$library" "$source" "E:" ;;
      tarnix) set -- env KORVANE_DRIVES="$out/drives.txt" "$tarnix" "$source" bench ;;
      genisoimage) set -- genisoimage -quiet -udf -R -J -allow-limited-size -o "$out/tool.iso" "$source" ;;
      cat) set -- sh -c 'find "$1" -type f -print0 | xargs -0 cat > "$2"' sh "$source" "$out/cat.out" ;;
    esac
    read -r w c m < <(run_path "$p" "$@") || true
    wall[$p]=${w:-nan} cpu[$p]=${c:-nan} mem[$p]=${m:-nan}
  done
  echo
  echo "tree $tree ($(du -sh --apparent-size "$source" | cut -f1), $(find "$source" -type f | wc -l) files), medians of $rounds rounds, load $(cut -d' ' -f1-3 /proc/loadavg)"
  printf '%-12s %8s %8s %9s %9s %9s %9s\n' path wall_s cpu_s peak_MiB x_geniso x_cat x_image
  for p in "${paths[@]}"; do
    awk -v p="$p" -v w="${wall[$p]}" -v c="${cpu[$p]}" -v m="${mem[$p]}" -v g="${wall[genisoimage]:-0}" \
        -v k="${wall[cat]:-0}" -v i="${wall[image]:-0}" 'BEGIN {
      printf "%-12s %8s %8s %9s %9.2f %9.2f %9.2f\n", p, w, c, m, (g > 0 ? w / g : 0), (k > 0 ? w / k : 0), (i > 0 ? w / i : 0) }'
  done
  awk -v t="${wall[tarnix]:-0}" -v g="${wall[genisoimage]:-0}" -v k="${wall[cat]:-0}" 'BEGIN {
    if (t > 0 && g + k > 0) printf "tarnix / (cat + genisoimage) = %.2f\n", t / (g + k) }'
done
echo "load after: $(uptime)"
