#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz/ and fuzzes them.
#   scripts/fuzz.sh <name|all> <seconds>   fuzz each target for that long
#   scripts/fuzz.sh <name|all> seeds        run the targets over their seeds only
# <name> may list several targets: xml,config.
# A target <name> is tests/fuzz/<name>_fuzz.cpp with seeds in
# tests/fuzz/corpus/<name>/. New inputs go to build-fuzz/corpus/<name>/,
# findings (crash-*, timeout-*, oom-*) and the log to build-fuzz/findings/.
# FUZZ_JOBS=n fuzzes n targets at once (default 1); every run is niced.
set -euo pipefail
cd "$(dirname "$0")/.."

if (($# != 2)); then
  echo "usage: $0 <name[,name...]|all> <seconds|seeds>" >&2
  exit 2
fi
which=$1
duration=$2

build=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DKORVANE_SANITIZE=fuzzer -DKORVANE_BUILD_BENCH=OFF >/dev/null

targets=()
if [[ "$which" == all ]]; then
  for src in tests/fuzz/*_fuzz.cpp; do
    name=$(basename "$src" _fuzz.cpp)
    targets+=("$name")
  done
else
  IFS=, read -ra targets <<<"$which"
  for t in "${targets[@]}"; do
    [[ -f "tests/fuzz/${t}_fuzz.cpp" ]] || { echo "no target tests/fuzz/${t}_fuzz.cpp" >&2; exit 2; }
  done
fi
exes=()
for t in "${targets[@]}"; do exes+=("${t}_fuzz"); done
nice cmake --build "$build" -j "${FUZZ_BUILD_JOBS:-4}" --target "${exes[@]}"

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

if [[ "$duration" == seeds ]]; then
  regex=$(IFS='|'; echo "${targets[*]}")
  exec ctest --test-dir "$build" -L fuzz -R "^fuzz\.(${regex})\$" --output-on-failure -j "${FUZZ_JOBS:-4}"
fi

mkdir -p "$build/findings"
fuzz_one() {
  local name=$1
  local seeds="tests/fuzz/corpus/$name"
  local work="$build/corpus/$name"
  local dict=()
  mkdir -p "$work" "$seeds"
  [[ -f "tests/fuzz/$name.dict" ]] && dict=(-dict="tests/fuzz/$name.dict")
  local rc=0
  nice "$build/tests/fuzz/${name}_fuzz" "${dict[@]}" -max_total_time="$duration" -timeout=30 -print_final_stats=1 \
    -artifact_prefix="$build/findings/$name-" "$work" "$seeds" >"$build/findings/$name.log" 2>&1 || rc=$?
  echo $rc >"$build/findings/$name.rc"
}

for t in "${targets[@]}"; do
  while (($(jobs -rp | wc -l) >= ${FUZZ_JOBS:-1})); do wait -n || true; done
  echo "fuzzing $t for $duration s (log: $build/findings/$t.log)"
  rm -f "$build/findings/$t.rc"
  fuzz_one "$t" &
done
wait

status=0
for t in "${targets[@]}"; do
  rc=$(cat "$build/findings/$t.rc" 2>/dev/null || echo 1)
  result="no finding"
  if [[ "$rc" != 0 ]]; then result="FINDING (exit $rc)"; status=1; fi
  runs=$(grep -E '^stat::number_of_executed_units' "$build/findings/$t.log" | awk '{print $2}' || true)
  cov=$(grep -E '^#[0-9]+' "$build/findings/$t.log" | tail -1 | grep -oE 'cov: [0-9]+ ft: [0-9]+ corp: [0-9/]+[a-zA-Z]*' || true)
  echo "$t: $result; executions ${runs:-?}; $cov"
done
exit $status
