#!/usr/bin/env bash
# The image maker side by side with two outside yardsticks, in one run: a
# 2.5 GB tree (20 files of 120 MiB, 4,000 small files in 40 folders) made
# into an ISO image by Quentil from its command line, by
# `xorriso -as mkisofs`, and every file of the tree put into one file with
# cat. Every round runs the three paths one after the other, so slow spells
# of a shared machine hit all of them (ROUNDS, default 3); the table gives
# the median wall time and the ratios against xorriso and cat.
#
#   bench/quentil-bench.sh [build folder]      (default: build)
# BENCH_DIR (default /tmp/korvane-quentil-bench) holds the tree, kept for
# the next run; OUT_DIR (default BENCH_DIR/out; a tmpfs takes the disk's
# write speed out of the figures) the outputs, removed after each round.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
dir=${BENCH_DIR:-/tmp/korvane-quentil-bench}
rounds=${ROUNDS:-3}
quentil="$build/engine/Quentil"
[[ -x "$quentil" ]] || { echo "missing $quentil: build first" >&2; exit 1; }
command -v xorriso >/dev/null || { echo "xorriso is missing" >&2; exit 1; }
out=${OUT_DIR:-$dir/out}
mkdir -p "$out" "$dir/config"

python3 - "$dir" <<'PY'
import os, random, sys
root = sys.argv[1]
final = os.path.join(root, 'tree')
if not os.path.exists(final):
    rnd = random.Random(54)
    part = final + '.part'
    os.makedirs(part, exist_ok=True)
    for d in range(40):
        folder = os.path.join(part, 'folder %02d' % d)
        os.makedirs(folder, exist_ok=True)
        for i in range(100):
            with open(os.path.join(folder, 'file %04d.dat' % (d * 100 + i)), 'wb') as f:
                f.write(rnd.randbytes(rnd.randint(0, 65536)))
    large = os.path.join(part, 'large')
    os.makedirs(large, exist_ok=True)
    chunk = rnd.randbytes(1 << 20)
    for n in range(20):
        with open(os.path.join(large, 'large %02d.bin' % n), 'wb') as f:
            for m in range(120):
                f.write(chunk[m:] + chunk[:m])
    os.rename(part, final)
PY
tree="$dir/tree"
bytes=$(du -sb "$tree" | cut -f1)

run_quentil() {
  XDG_CONFIG_HOME="$dir/config" QT_QPA_PLATFORM=offscreen KORVANE_NO_SHUTDOWN=1 \
    "$quentil" ISO "$tree/*" "$out/quentil.iso" -X >/dev/null 2>&1
}
run_xorriso() { xorriso -as mkisofs -quiet -o "$out/xorriso.iso" "$tree" >/dev/null 2>&1; }
run_cat() { find "$tree" -type f -print0 | xargs -0 cat >"$out/cat.bin"; }

# Seconds of one run; the output goes after it. The tree is read once
# first so every path starts from the page cache.
seconds() {
  local start end
  start=$(date +%s.%N)
  "$1" || { echo "$1 failed" >&2; kill $$; }
  sync
  end=$(date +%s.%N)
  rm -f "$out"/*
  echo "$end - $start" | bc
}
median() { sort -n | sed -n "$(((rounds + 1) / 2))p"; }
run_cat && rm -f "$out"/*

declare -A times
for ((i = 0; i < rounds; i++)); do
  for path in run_quentil run_xorriso run_cat; do
    times[$path]+="$(seconds $path)"$'\n'
  done
done
q=$(printf '%s' "${times[run_quentil]}" | median)
x=$(printf '%s' "${times[run_xorriso]}" | median)
c=$(printf '%s' "${times[run_cat]}" | median)
printf 'tree: %s bytes in %s files, %s rounds\n' "$bytes" "$(find "$tree" -type f | wc -l)" "$rounds"
printf '%-28s %8s %8s %10s\n' path seconds MB/s "ratio"
printf '%-28s %8.2f %8.0f %10s\n' "Quentil ISO" "$q" "$(echo "$bytes / $q / 1048576" | bc -l)" ""
printf '%-28s %8.2f %8.0f %10s\n' "xorriso -as mkisofs" "$x" "$(echo "$bytes / $x / 1048576" | bc -l)" ""
printf '%-28s %8.2f %8.0f %10s\n' "cat of the files" "$c" "$(echo "$bytes / $c / 1048576" | bc -l)" ""
printf 'Quentil / xorriso = %.2f, Quentil / cat = %.2f\n' "$(echo "$q / $x" | bc -l)" "$(echo "$q / $c" | bc -l)"
