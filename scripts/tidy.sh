#!/usr/bin/env bash
# Runs clang-tidy (.clang-tidy) over the sources a change touched, with the
# compile commands of the plain build (build/compile_commands.json).
#   scripts/tidy.sh          the sources changed since the merge base with
#                            main (on main itself: those of the last commit),
#                            and those that include a changed header
#   scripts/tidy.sh --all    every source of the build
#   KORVANE_JOBS=N           N files at once (default: every core)
# Exit status 1 when clang-tidy reports anything.
set -euo pipefail
cd "$(dirname "$0")/.."

command -v clang-tidy >/dev/null || { echo "clang-tidy is not installed (scripts/setup.sh)" >&2; exit 2; }
db=build/compile_commands.json
[[ -f "$db" ]] || { echo "$db is missing: build first (scripts/test.sh)" >&2; exit 2; }

# Every source the plain build compiles, relative to the tree.
root=$(pwd)
mapfile -t built < <(sed -n 's/^ *"file": "\(.*\)",\?$/\1/p' "$db" | sed "s|^$root/||" | grep -v '^build' | sort -u)

if [[ "${1:-}" == "--all" ]]; then
  files=("${built[@]}")
else
  base=""
  if git rev-parse -q --verify main >/dev/null; then
    base=$(git merge-base HEAD main)
  fi
  if [[ -z "$base" || "$base" == "$(git rev-parse HEAD)" ]]; then
    base=$(git rev-parse -q --verify 'HEAD^1' || true)
  fi
  [[ -n "$base" ]] || { echo "no earlier commit to compare with: nothing to check"; exit 0; }
  mapfile -t changed < <(git diff --name-only --diff-filter=d "$base" -- '*.cpp' '*.h')
  declare -A wanted=()
  for f in "${changed[@]}"; do
    case "$f" in
      *.cpp) wanted[$f]=1 ;;
      *.h)
        # The sources that include the header check it through
        # HeaderFilterRegex.
        while read -r user; do wanted[$user]=1; done < <(printf '%s\n' "${built[@]}" |
          xargs -r grep -l -F "#include \"$f\"" 2>/dev/null || true)
        ;;
    esac
  done
  files=()
  for f in "${built[@]}"; do
    [[ -n "${wanted[$f]:-}" ]] && files+=("$f")
  done
fi

if ((${#files[@]} == 0)); then
  echo "clang-tidy: no changed sources to check"
  exit 0
fi
jobs=${KORVANE_JOBS:-$(nproc)}
echo "clang-tidy: ${#files[@]} files"
log=$(mktemp)
# The compile commands without the test programs' precompiled header (CI
# builds): clang cannot read the compiler's .gch beside it, and every source
# includes what it uses without it.
commands=$(mktemp -d)
trap 'rm -rf "$log" "$commands"' EXIT
sed -E 's# -Winvalid-pch -include [^ ]*/cmake_pch\.hxx##' "$db" >"$commands/compile_commands.json"
status=0
printf '%s\0' "${files[@]}" | xargs -0 -n 1 -P "$jobs" clang-tidy -p "$commands" --quiet --extra-arg=-Wno-unknown-warning-option >"$log" 2>&1 || status=1
# clang-tidy prints its count of suppressed warnings on stderr even when
# there is nothing to say; only findings are shown.
grep -v -E '^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$|^Suppressed [0-9]+ warnings|^Use -header-filter|^Use -system-headers' "$log" || true
if ((status)); then
  echo "clang-tidy: findings above" >&2
  exit 1
fi
echo "clang-tidy: clean"
