#!/usr/bin/env bash
# Runs every libFuzzer target of a fuzz build for a bounded time, starting
# from the seed corpus and the stored findings. The stored corpus is not
# changed: new inputs go to a scratch folder. Any crash, leak, timeout or
# broken invariant fails the run and leaves its input in BUILD/fuzz-findings.
#   bash fuzz/run_fuzzers.sh BUILD [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?usage: run_fuzzers.sh BUILD [SECONDS]}
seconds=${2:-60}
findings="$build/fuzz-findings"
mkdir -p "$findings"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

status=0
for target in engine; do
  binary="$build/fuzz/fuzz_$target"
  [ -x "$binary" ] || { echo "missing fuzz target $binary"; exit 1; }
  mkdir -p "$scratch/$target"
  dict=()
  [ -f "fuzz/$target.dict" ] && dict=(-dict="fuzz/$target.dict")
  seeds=("fuzz/corpus/$target")
  [ -d "fuzz/regressions/$target" ] && seeds+=("fuzz/regressions/$target")
  echo "== fuzzing $target for $seconds s"
  if ! "$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2560 -max_len=8192 \
       -print_final_stats=1 -artifact_prefix="$findings/$target-" "${dict[@]}" \
       "$scratch/$target" "${seeds[@]}"; then
    echo "fuzz target $target found a problem; inputs in $findings"
    status=1
  fi
done
exit $status
