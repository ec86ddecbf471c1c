#!/usr/bin/env bash
# Peak memory of the batch modes over a whole source tree: --check and
# --diff on the tree where it is installed, --in-place on a copy of it,
# --check and --diff on a generated tree of 250,000 small files, and
# --check and --in-place on one large generated file, each under
# /usr/bin/time. A batch compares and writes as it goes, walks a tree as it
# goes and keeps only a bounded window of results that wait to be reported,
# so its peak should not depend on the size of a file or of the tree; the
# script fails when a peak reaches the bound. Last, bench/objfpc_memory.py
# --only hostile: the Free Pascal dialect on its hostile shapes.
#
#   bench/batch_memory.sh [path/to/nivelo]      (default: build/nivelo)
#
# NIVELO_CORPUS names another source tree (default /usr/share/fpcsrc/3.2.2);
# NIVELO_PEAK_MB the bound (default 64); NIVELO_SMALL_FILES the number of
# small files (default 250000, in directories of 500). Nothing outside a
# scratch directory is written; it is removed at the end. It takes a few
# minutes, most of it making the trees.
set -euo pipefail
cd "$(dirname "$0")/.."

nivelo=$(realpath "${1:-build/nivelo}")
corpus=${NIVELO_CORPUS:-/usr/share/fpcsrc/3.2.2}
bound=${NIVELO_PEAK_MB:-64}
small=${NIVELO_SMALL_FILES:-250000}
[ -x "$nivelo" ] || { echo "no nivelo binary at $nivelo (build first)" >&2; exit 2; }
[ -d "$corpus" ] || { echo "no source tree at $corpus" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time (package time) is needed" >&2; exit 2; }

scratch=$(mktemp -d "${TMPDIR:-/tmp}/nivelo-memory-XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# One unindented program of about 100 MB.
python3 - "$scratch/big/big.pas" <<'PY'
import os, sys
os.makedirs(os.path.dirname(sys.argv[1]))
with open(sys.argv[1], "w", newline="") as out:
    out.write("PROGRAM big;\r\nVAR i: integer;\r\nBEGIN\r\n")
    block = "IF i > 0 THEN\r\nBEGIN\r\ni := i - 1; { step }\r\nEND;\r\n"
    out.write(block * (100_000_000 // len(block)))
    out.write("END.\r\n")
PY
cp -r "$corpus" "$scratch/tree"

# Many small files, two in three of them to be re-indented, as a large
# project or a monorepo holds them.
python3 - "$scratch/small" "$small" <<'PY'
import os, sys
root, count = sys.argv[1], int(sys.argv[2])
texts = ["PROGRAM p%d;\nBEGIN\nx := %d;\nEND.\n", "UNIT u%d;\nINTERFACE\nIMPLEMENTATION\nBEGIN\n  x := %d\nEND.\n",
         "  PROGRAM q%d;\n  BEGIN\n    y := %d;\n  END.\n"]
for i in range(count):
    directory = os.path.join(root, "d%03d" % (i // 500))
    if i % 500 == 0:
        os.makedirs(directory)
    with open(os.path.join(directory, "f%06d.pas" % i), "w") as out:
        out.write(texts[i % 3] % (i, i))
PY

status=0
# Runs nivelo with "$@" in the scratch directory and prints its peak; a
# peak at or above the bound fails the script.
peak() {
  local label=$1
  shift
  (cd "$scratch" && /usr/bin/time -f %M -o "$scratch/peak.txt" "$nivelo" "$@" >/dev/null 2>&1) || true
  local mb
  mb=$(awk '{ kb = $NF } END { printf "%.1f", kb / 1024 }' "$scratch/peak.txt")
  printf '%-34s %8s MB\n' "$label" "$mb"
  awk -v mb="$mb" -v bound="$bound" 'BEGIN { exit !(mb < bound) }' || status=1
}

echo "peak resident memory (bound $bound MB)"
peak "--check $corpus" --check "$corpus"
peak "--diff $corpus" --diff "$corpus"
peak "--in-place copy of the tree" --in-place tree
peak "--check $small small files" --check small
peak "--diff $small small files" --diff small
peak "--check 100 MB file" --check big
peak "--in-place 100 MB file" --in-place big
# One file at a time in the Free Pascal dialect, which holds its text: the
# hostile shapes, each within three times its size plus 8 MB.
python3 bench/objfpc_memory.py --nivelo "$nivelo" --only hostile || status=1
exit $status
