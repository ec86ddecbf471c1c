#!/usr/bin/env bash
# Runs every libFuzzer target of a fuzz build for a bounded time, starting
# from the seed corpus and the stored findings. The stored corpus is not
# changed: new inputs go to a scratch folder. Any crash, leak, timeout or
# broken invariant fails the run and leaves its input in BUILD/fuzz-findings.
#   bash fuzz/run_fuzzers.sh BUILD [SECONDS]
# The option target runs in a scratch folder holding a few files, so that
# file names on the command line can name existing files.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=$(cd "${1:?usage: run_fuzzers.sh BUILD [SECONDS]}" && pwd)
seconds=${2:-60}
findings="$build/fuzz-findings"
mkdir -p "$findings"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

mkdir -p "$scratch/work/src" "$scratch/work/Sub Dir"
printf 'BEGIN\r\nEND.\r\n' > "$scratch/work/prog.zam"
printf 'begin end.\n' > "$scratch/work/src/unit.pas"
printf 'x\n' > "$scratch/work/Sub Dir/MIXED.Pas"
printf 'old\r\n' > "$scratch/work/PROG.IND"

status=0
for target in engine options; do
  binary="$build/fuzz/fuzz_$target"
  [ -x "$binary" ] || { echo "missing fuzz target $binary"; exit 1; }
  mkdir -p "$scratch/corpus-$target"
  args=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2560 -max_len=8192
        -print_final_stats=1 -artifact_prefix="$findings/$target-")
  [ -f "$root/fuzz/$target.dict" ] && args+=(-dict="$root/fuzz/$target.dict")
  seeds=("$root/fuzz/corpus/$target")
  [ -d "$root/fuzz/regressions/$target" ] && seeds+=("$root/fuzz/regressions/$target")
  echo "== fuzzing $target for $seconds s"
  if ! (cd "$scratch/work" && "$binary" "${args[@]}" "$scratch/corpus-$target" "${seeds[@]}"); then
    echo "fuzz target $target found a problem; inputs in $findings"
    status=1
  fi
done
exit $status
