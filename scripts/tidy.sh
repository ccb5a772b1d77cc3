#!/usr/bin/env bash
# Runs clang-tidy (.clang-tidy) over the sources a change touched, with the
# compile commands of the plain build (build/compile_commands.json).
#   scripts/tidy.sh                the sources changed since the merge base with
#                                  main (on main itself: those of the last
#                                  commit), and those that include a changed
#                                  header
#   scripts/tidy.sh --last-commit  the sources of the last commit against its
#                                  first parent (CI); a changed header is
#                                  checked through one source that includes it,
#                                  its own .cpp when it has one
#   scripts/tidy.sh --all          every source of the build
#   --max=N                        at most N sources, those with the most
#                                  changed lines first; the others are named
#   KORVANE_JOBS=N                 N files at once (default: every core)
# Exit status 1 when clang-tidy reports anything.
set -euo pipefail
cd "$(dirname "$0")/.."

mode=branch
max=0
for arg in "$@"; do
  case "$arg" in
    --all) mode=all ;;
    --last-commit) mode=last-commit ;;
    --max=*) max=${arg#--max=} ;;
    *) echo "unknown argument: $arg" >&2; exit 2 ;;
  esac
done

command -v clang-tidy >/dev/null || { echo "clang-tidy is not installed (scripts/setup.sh)" >&2; exit 2; }
db=build/compile_commands.json
[[ -f "$db" ]] || { echo "$db is missing: build first (scripts/test.sh)" >&2; exit 2; }
# A CI build compiles the test sources in unity units, and its commands name
# the units: a tree configured without them (nothing is built there) gives
# each source its own command.
if grep -q '/Unity/unity_' "$db"; then
  cmake -S . -B build/tidy-commands -G Ninja -DKORVANE_TEST_UNITY_BATCH= -DKORVANE_TEST_PCH=OFF >/dev/null
  db=build/tidy-commands/compile_commands.json
fi

# Every source the plain build compiles, relative to the tree.
root=$(pwd)
mapfile -t built < <(sed -n 's/^ *"file": "\(.*\)",\?$/\1/p' "$db" | sed "s|^$root/||" | grep -v '^build' | sort -u)
declare -A is_built=()
for f in "${built[@]}"; do is_built[$f]=1; done

# The built sources that include the header $1.
includers() {
  printf '%s\n' "${built[@]}" | xargs -r grep -l -F "#include \"$1\"" 2>/dev/null || true
}

if [[ "$mode" == all ]]; then
  files=("${built[@]}")
else
  base=""
  if [[ "$mode" == branch ]] && git rev-parse -q --verify main >/dev/null; then
    base=$(git merge-base HEAD main)
  fi
  if [[ -z "$base" || "$base" == "$(git rev-parse HEAD)" ]]; then
    base=$(git rev-parse -q --verify 'HEAD^1' || true)
  fi
  [[ -n "$base" ]] || { echo "no earlier commit to compare with: nothing to check"; exit 0; }
  # Each wanted source with the number of changed lines it stands for.
  declare -A wanted=()
  want() {
    local lines=${wanted[$1]:-0}
    ((lines >= $2)) || wanted[$1]=$2
  }
  while read -r added removed f; do
    [[ "$added" == - ]] && added=0 removed=0
    lines=$((added + removed))
    case "$f" in
      *.cpp) [[ -z "${is_built[$f]:-}" ]] || want "$f" "$lines" ;;
      *.h)
        # A source that includes the header checks it through
        # HeaderFilterRegex.
        if [[ "$mode" == branch ]]; then
          while read -r user; do want "$user" "$lines"; done < <(includers "$f")
        elif [[ -n "${is_built[${f%.h}.cpp]:-}" ]]; then
          want "${f%.h}.cpp" "$lines"
        else
          user=$(includers "$f" | head -1)
          [[ -z "$user" ]] || want "$user" "$lines"
        fi
        ;;
    esac
  done < <(git diff --numstat --diff-filter=d "$base" -- '*.cpp' '*.h')
  files=()
  if ((${#wanted[@]})); then
    mapfile -t files < <(for f in "${!wanted[@]}"; do echo "${wanted[$f]} $f"; done | sort -k1,1nr -k2 | cut -d' ' -f2)
  fi
  if ((max > 0 && ${#files[@]} > max)); then
    echo "clang-tidy: ${#files[@]} changed sources, checking the $max with the most changed lines; not checked here:"
    printf '  %s\n' "${files[@]:max}"
    files=("${files[@]:0:max}")
  fi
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
