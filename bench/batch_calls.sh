#!/usr/bin/env bash
# The system calls of a batch --in-place over a copy of a source tree, per
# file that the batch took, counted with `strace -c -f` (threads included):
# how often it opens (openat, and openat2 where the system has it), closes
# and looks at an entry (newfstatat). Then the same for a run of one small
# file on its own, and the threads that each run started.
#
#   bench/batch_calls.sh [path/to/nivelo]      (default: build/nivelo)
#
# NIVELO_CORPUS names another source tree (default /usr/share/fpcsrc/3.2.2);
# NIVELO_JOBS the --jobs of the batch (default: one per core). Nothing
# outside a scratch directory is written; it is removed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."

nivelo=$(realpath "${1:-build/nivelo}")
corpus=${NIVELO_CORPUS:-/usr/share/fpcsrc/3.2.2}
[ -x "$nivelo" ] || { echo "no nivelo binary at $nivelo (build first)" >&2; exit 2; }
[ -d "$corpus" ] || { echo "no source tree at $corpus" >&2; exit 2; }
command -v strace >/dev/null || { echo "strace is needed" >&2; exit 2; }

scratch=$(mktemp -d "${TMPDIR:-/tmp}/nivelo-calls-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
cp -r "$corpus" "$scratch/tree"
jobs=()
[ -n "${NIVELO_JOBS:-}" ] && jobs=(--jobs "$NIVELO_JOBS")

# The calls of one traced run: "NAME COUNT" for each call the run made.
calls() {
  local out=$1
  shift
  strace -f -c -o "$out" "$@" >/dev/null 2>&1 || true
  # Columns: % time, seconds, usecs/call, calls, [errors,] syscall.
  awk '$NF ~ /^[a-z_0-9]+$/ && $4 ~ /^[0-9]+$/ { print $NF, $4 }' "$out"
}

# Per file of `files`, the calls named.
report() {
  local table=$1 files=$2
  for call in openat openat2 close newfstatat clone3; do
    awk -v call="$call" -v files="$files" \
      '$1 == call { printf "  %-11s %9d  %6.2f per file\n", call, $2, $2 / files }' "$table"
  done
}

files=$(find "$scratch/tree" -type f \( -iname '*.pas' -o -iname '*.pp' -o -iname '*.inc' \
  -o -iname '*.dpr' -o -iname '*.lpr' -o -iname '*.zam' \) | wc -l)
echo "--in-place over a copy of $corpus ($files files):"
calls "$scratch/strace.txt" "$nivelo" --in-place "${jobs[@]}" "$scratch/tree" >"$scratch/batch"
report "$scratch/batch" "$files"

small=$(find "$corpus" -type f -name '*.pas' -size -8k -print -quit)
cp "$small" "$scratch/small.pas"
echo "--in-place of one small file ($(stat -c %s "$scratch/small.pas") bytes):"
calls "$scratch/strace.txt" "$nivelo" --in-place "$scratch/small.pas" >"$scratch/one"
report "$scratch/one" 1
