# Sourced by the bench scripts that time a C host of the library against an
# outside tool. Before sourcing: $build (the build folder), $dir (a scratch
# folder for time's output), $rounds and $host_name (a program of bench/).
# Sets $library and $host and stops when either is not built.
source "$(dirname "${BASH_SOURCE[0]}")/warm-memory.sh"
library="$build/engine/libKestrom.so"
host="$build/bench/$host_name"
for f in "$library" "$host"; do
  [[ -f "$f" ]] || { echo "missing $f: build first" >&2; exit 1; }
done

# A disc of $sectors random 2048-byte sectors in $dir, made once and kept for
# later runs; prints its path.
random_disc() {
  local disc="$dir/source-$sectors.img"
  if [[ ! -f "$disc" ]]; then
    dd if=/dev/urandom of="$disc.part" bs=2048 count="$sectors" status=none
    mv "$disc.part" "$disc"
  fi
  echo "$disc"
}

# One timed run of a command: "seconds peak-KiB"; stops the script when the
# command fails.
timed() {
  /usr/bin/time -f "%e %M" -o "$dir/time" "$@" >/dev/null || { echo "$1 failed" >&2; kill $$; }
  cat "$dir/time"
}

# Median seconds and peak MiB over ROUNDS runs of a step (a command run
# through timed, or a function that calls it).
measure() {
  local times=() peak=0 secs kb out
  for ((i = 0; i < rounds; i++)); do
    out=$("$@") # waits for the whole round, clean-up included
    read -r secs kb <<<"$out"
    times+=("$secs")
    ((kb > peak)) && peak=$kb
  done
  local median
  median=$(printf '%s\n' "${times[@]}" | sort -n | sed -n "$(((rounds + 1) / 2))p")
  echo "$median $((peak / 1024))"
}
