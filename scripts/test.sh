#!/usr/bin/env bash
# Installs what is missing, configures, builds and runs every test.
#   scripts/test.sh                     plain build in build/
#   scripts/test.sh --sanitize=address  ASan + UBSan build in build-address/
#   scripts/test.sh --sanitize=thread   TSan build in build-thread/
#   scripts/test.sh -L support          extra arguments go to ctest
set -euo pipefail
cd "$(dirname "$0")/.."

sanitize=""
ctest_args=()
for arg in "$@"; do
  case "$arg" in
    --sanitize=*) sanitize="${arg#--sanitize=}" ;;
    *) ctest_args+=("$arg") ;;
  esac
done

scripts/setup.sh

build="build${sanitize:+-$sanitize}"
jobs=$(nproc)
cmake -S . -B "$build" -G Ninja -DKORVANE_SANITIZE="$sanitize" >/dev/null
cmake --build "$build" -j "$jobs"

export QT_QPA_PLATFORM=offscreen
if [[ "$sanitize" == "thread" ]]; then
  # ThreadSanitizer runs the tests that start threads.
  export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
  ctest_args+=(-L "support|drive")
fi
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
ctest --test-dir "$build" --output-on-failure -j "$jobs" "${ctest_args[@]}"
