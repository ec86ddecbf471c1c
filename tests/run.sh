#!/usr/bin/env bash
# Builds NIVELO twice (plain, and with address and undefined-behaviour
# sanitizers), runs the whole test suite on each build, then runs each fuzz
# target for a minute. Every step runs even when one before it failed, and
# the last line counts them all: "N passed, N failed, N skipped" (each test
# of each build, each fuzz target, and a build that fails counts as one
# failure). The exit code is 0 only when nothing failed. Every build treats
# compiler warnings as errors.
#   NIVELO_JOBS=N bash tests/run.sh    (default: all cores)
set -uo pipefail
cd "$(dirname "$0")/.."
jobs=${NIVELO_JOBS:-$(nproc)}
log=$(mktemp)
trap 'rm -f "$log"' EXIT

passed=0
failed=0
skipped=0

# Runs the CTest suite of build directory $1 and adds its counts.
run_tests() {
  ctest --test-dir "$1" --output-on-failure -j "$jobs" 2>&1 | tee "$log"
  local summary total failures skips
  summary=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -1)
  if [ -z "$summary" ]; then
    echo "no test summary from $1"
    failed=$((failed + 1))
    return
  fi
  total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$summary")
  failures=$(sed -E 's/.*, ([0-9]+) tests? failed.*/\1/' <<<"$summary")
  skips=$(grep -cE '^[[:space:]]*[0-9]+ - .*\(Skipped\)$' "$log")
  passed=$((passed + total - failures - skips))
  failed=$((failed + failures))
  skipped=$((skipped + skips))
}

# Configures and builds $1 with the rest of the arguments as CMake options;
# false (and one failure counted) when that fails.
build() {
  local dir=$1
  shift
  if cmake -S . -B "$dir" -G Ninja "$@" && cmake --build "$dir" -j "$jobs"; then
    return 0
  fi
  echo "the build in $dir failed"
  failed=$((failed + 1))
  return 1
}

if build build -DCMAKE_BUILD_TYPE=Release -DNIVELO_TESTS=ON -DNIVELO_WERROR=ON; then
  run_tests build
fi

if build build-asan -DCMAKE_BUILD_TYPE=Debug -DNIVELO_SANITIZE=ON -DNIVELO_TESTS=ON \
    -DNIVELO_WERROR=ON -DCMAKE_CXX_COMPILER=clang++; then
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 run_tests build-asan
fi

# Fuzzing: each libFuzzer target runs for about a minute from the stored
# seeds and past findings; any crash, leak, hang or broken invariant fails.
if build build-fuzz -DNIVELO_FUZZ=ON -DNIVELO_TESTS=OFF -DNIVELO_WERROR=ON \
    -DCMAKE_CXX_COMPILER=clang++; then
  bash fuzz/run_fuzzers.sh build-fuzz 60 2>&1 | tee "$log"
  fuzzed=$(grep -c '^== fuzzing ' "$log")
  problems=$(grep -c ' found a problem; inputs in ' "$log")
  if [ "$fuzzed" -eq 0 ]; then
    failed=$((failed + 1))
  fi
  passed=$((passed + fuzzed - problems))
  failed=$((failed + problems))
fi

echo "$passed passed, $failed failed, $skipped skipped"
[ "$failed" -eq 0 ]
