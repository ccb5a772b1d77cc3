#!/usr/bin/env bash
# Builds what is missing and burns a folder with the console burner Tarnix.
#   scripts/burn-example.sh [folder] [disc label]
# KORVANE_BUILD_DIR picks the build folder (default build/).
# Without KORVANE_DRIVES the disc is the emulated DVD+R of
# scripts/example-drives.txt, started blank on every run, and the script says
# where its image is. With KORVANE_DRIVES set (or KORVANE_DRIVES= empty for
# the machine's real drives) the burn goes where that says.
set -euo pipefail

# More than two words is a folder pattern the shell expanded: its second
# match would be taken as the label and the rest burned nowhere.
if (($# > 2)); then
  echo "burn-example.sh takes a folder and a label, not $# arguments." >&2
  echo "To burn a folder's contents to the disc's root, quote the pattern: '/path/to/folder/*'" >&2
  exit 2
fi

root=$(cd "$(dirname "$0")/.." && pwd)
build=${KORVANE_BUILD_DIR:-$root/build}
folder=${1:-$root/tools}
label=${2:-}

# KORVANE_TARNIX names a console burner already built (the tests' own);
# otherwise the build folder's is brought up to date first.
tarnix=${KORVANE_TARNIX:-}
if [[ -z "$tarnix" ]]; then
  if [[ ! -f "$build/build.ninja" ]]; then
    cmake -S "$root" -B "$build" -G Ninja >/dev/null
  fi
  nice cmake --build "$build" -j4 --target Tarnix
  tarnix=$(find "$build" -name Tarnix -type f -perm -u+x | head -n 1)
fi

image=""
if [[ -z "${KORVANE_DRIVES+set}" ]]; then
  export KORVANE_DRIVES="$root/scripts/example-drives.txt"
  image="$root/build/example-disc/dvd+r.img"
  mkdir -p "$(dirname "$image")"
  rm -f "$image" "$image.state"
elif [[ -z "$KORVANE_DRIVES" ]]; then
  unset KORVANE_DRIVES
fi

args=("$folder")
[[ -z "$label" ]] || args+=("$label")
# Tarnix ends with exit code 1 when the burn did not complete.
if ! "$tarnix" "${args[@]}"; then
  echo "The burn did not complete." >&2
  exit 1
fi

if [[ -n "$image" ]]; then
  echo "The disc's image: $image"
fi
