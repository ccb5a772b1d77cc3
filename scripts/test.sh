#!/usr/bin/env bash
# Installs what is missing, configures, builds and runs the tests.
#   scripts/test.sh                     plain build in build/, every test
#   scripts/test.sh --sanitize=address  ASan + UBSan build in build-address/, every test
#   scripts/test.sh --sanitize=thread   TSan build in build-thread/, the layers that start threads
#   scripts/test.sh --sanitize=fuzzer   clang build in build-fuzz/: each fuzz target over its seeds
#   scripts/test.sh -L support          extra arguments go to ctest
#   KORVANE_JOBS=N                      build and test with N jobs (default: every core)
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

# True when ctest's arguments pick tests by label, name or number.
chooses_tests() {
  local arg
  for arg in "$@"; do
    case "$arg" in
      -L | -LE | -R | -E | -I | -L* | -R* | -E* | -I* | --label-* | --tests-* | --exclude-regex*) return 0 ;;
    esac
  done
  return 1
}

scripts/setup.sh

build="build${sanitize:+-$sanitize}"
jobs=${KORVANE_JOBS:-$(nproc)}
configure=(-DKORVANE_SANITIZE="$sanitize")
targets=()
case "$sanitize" in
  thread)
    # Qt is not instrumented: its own hand-offs between threads are
    # suppressed, each with its reason, in the file named here.
    export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/tests/qt-uninstrumented.tsan.supp"
    configure+=(-DKORVANE_BUILD_BENCH=OFF)
    # Unless the arguments choose tests, ThreadSanitizer runs the tests of
    # the layers that start threads (the job, cacher and event threads of
    # projects and api included), and only their test programs are built.
    if ! chooses_tests "${ctest_args[@]}"; then
      ctest_args+=(-L "support|drive|platform|projects|media|api|multidrive|launcher")
      targets=(--target kestrom_support_tests kestrom_drive_tests kestrom_platform_tests kestrom_projects_tests
        kestrom_media_tests kestrom_api_tests kestrom_multidrive_tests kestrom_launcher_tests)
    fi
    ;;
  fuzzer)
    # No new inputs: every target runs once over its seed corpus.
    export CC=clang CXX=clang++
    ctest_args+=(-L fuzz)
    configure+=(-DKORVANE_BUILD_BENCH=OFF)
    targets=(--target korvane_fuzz_targets)
    ;;
  address)
    configure+=(-DKORVANE_BUILD_BENCH=OFF)
    ;;
esac
# CI builds no benchmarks: they are run by hand and no test runs them.
# Test programs need file and line only in its reports: line tables (-g1)
# instead of full debug info take about a quarter off compiling a test
# source. The engine keeps full debug info: the ABI tests read its types.
# Each test program precompiles GoogleTest and the common standard headers
# once and compiles its sources eight to a unit, which parses the engine's
# headers once per unit; local builds leave both off, so they still catch a
# missing include.
if [[ -n "${CI:-}" ]]; then
  configure+=(-DKORVANE_BUILD_BENCH=OFF -DKORVANE_TEST_DEBUG_INFO=-g1 -DKORVANE_TEST_PCH=ON -DKORVANE_TEST_UNITY_BATCH=8)
  # The sanitizer builds compile the engine at -O1 as well: a quarter less
  # compile time, and the races and bad accesses they look for are there at
  # any level. The plain build keeps the release level.
  # The fuzz targets only run over their seeds, which takes seconds at any
  # level: their build goes unoptimised with line tables only, a third less
  # compile time.
  if [[ "$sanitize" == fuzzer ]]; then
    configure+=("-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O0 -g1 -DNDEBUG" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O0 -g1 -DNDEBUG")
  elif [[ -n "$sanitize" ]]; then
    configure+=("-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g -DNDEBUG" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g -DNDEBUG")
  fi
fi
cmake -S . -B "$build" -G Ninja "${configure[@]}" >/dev/null
cmake --build "$build" -j "$jobs" "${targets[@]}"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
ctest --test-dir "$build" --output-on-failure -j "$jobs" "${ctest_args[@]}"
