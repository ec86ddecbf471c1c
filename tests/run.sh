#!/usr/bin/env bash
# Builds NIVELO twice (plain, and with address and undefined-behaviour
# sanitizers) and runs the whole test suite on each build.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DNIVELO_TESTS=ON
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DNIVELO_SANITIZE=ON -DNIVELO_TESTS=ON \
  -DCMAKE_CXX_COMPILER=clang++
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs"

# Fuzzing: each libFuzzer target runs for about a minute from the stored
# seeds and past findings; any crash, leak, hang or broken invariant fails.
cmake -S . -B build-fuzz -G Ninja -DNIVELO_FUZZ=ON -DNIVELO_TESTS=OFF \
  -DCMAKE_CXX_COMPILER=clang++
cmake --build build-fuzz -j "$jobs"
bash fuzz/run_fuzzers.sh build-fuzz 60
