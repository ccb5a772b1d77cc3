#!/usr/bin/env bash
# Checks the C and C++ sources of the tree against .clang-format.
#   scripts/check-format.sh           list the files that differ; exit 1 if any
#   scripts/check-format.sh --apply   reformat them in place
set -euo pipefail
cd "$(dirname "$0")/.."

command -v clang-format >/dev/null || { echo "clang-format is not installed (scripts/setup.sh)" >&2; exit 2; }

mapfile -t files < <(git ls-files '*.h' '*.hpp' '*.c' '*.cpp' ':!:tests/fuzz/corpus/**')

if [[ "${1:-}" == "--apply" ]]; then
  printf '%s\0' "${files[@]}" | xargs -0 -n 50 -P 4 clang-format -i --style=file
  exit 0
fi

# A dry run names every line it would change; only the file names are kept.
# Anything else clang-format prints (a bad .clang-format, an unreadable file)
# fails the check instead of passing for "formatted".
report=$(printf '%s\0' "${files[@]}" | xargs -0 -n 50 clang-format --style=file --dry-run 2>&1) || {
  printf '%s\n' "$report" >&2
  echo "clang-format failed" >&2
  exit 2
}
warning='^\(.*\):[0-9]*:[0-9]*: warning: code should be clang-formatted.*'
mapfile -t differing < <(sed -n "s/$warning/\\1/p" <<<"$report" | sort -u)
if ((${#differing[@]})); then
  printf 'not formatted: %s\n' "${differing[@]}"
  echo "${#differing[@]} of ${#files[@]} files differ; scripts/check-format.sh --apply reformats them" >&2
  exit 1
fi
echo "all ${#files[@]} files formatted"
