#!/usr/bin/env bash
# The time and peak memory of --diff against --check on one file of about
# 100 MB. --check must read a file that would stay as it is to its end, so
# it runs on a re-indented program; --diff runs on the same program with
# one line in a thousand out of place, and on the program as it was, where
# every line changes. A diff is made as the text comes, so it should cost
# little more than the check: the script fails when the sparse diff takes
# more than 3 times the check's time (NIVELO_DIFF_RATIO), or when its peak
# memory reaches 64 MB (NIVELO_PEAK_MB). GNU diff on the same two texts is
# shown for comparison.
#
#   bench/diff_speed.sh [path/to/nivelo]      (default: build/nivelo)
#
# Nothing outside a scratch directory is written; it is removed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."

nivelo=$(realpath "${1:-build/nivelo}")
ratio=${NIVELO_DIFF_RATIO:-3}
bound=${NIVELO_PEAK_MB:-64}
[ -x "$nivelo" ] || { echo "no nivelo binary at $nivelo (build first)" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time (package time) is needed" >&2; exit 2; }

scratch=$(mktemp -d "${TMPDIR:-/tmp}/nivelo-diff-XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# One unindented program, flat.pas, that makes about 100 MB re-indented:
# formatted.pas.
python3 - "$scratch/flat.pas" <<'PY'
import sys
with open(sys.argv[1], "w", newline="") as out:
    out.write("PROGRAM big;\r\nVAR i: integer;\r\nBEGIN\r\n")
    block = "IF i > 0 THEN\r\nBEGIN\r\ni := i - 1; { step }\r\nEND;\r\n"
    out.write(block * (67_500_000 // len(block)))
    out.write("END.\r\n")
PY
cp "$scratch/flat.pas" "$scratch/formatted.pas"
"$nivelo" --in-place "$scratch/formatted.pas" >/dev/null
# The same with every thousandth line's margin taken away: sparse.pas.
python3 - "$scratch/formatted.pas" "$scratch/sparse.pas" <<'PY'
import sys
lines = open(sys.argv[1], "rb").read().split(b"\n")
for i in range(500, len(lines), 1000):
    lines[i] = lines[i].lstrip(b" ")
open(sys.argv[2], "wb").write(b"\n".join(lines))
PY

# Runs "$@" in the scratch directory $runs times with its output thrown
# away; sets $seconds (the best run) and $mb (the peak of the last).
runs=3
measure() {
  seconds=
  for _ in $(seq "$runs"); do
    (cd "$scratch" && /usr/bin/time -f "%e %M" -o "$scratch/time.txt" "$@" >/dev/null 2>&1) || true
    read -r s kb < <(tail -n 1 "$scratch/time.txt")
    seconds=$(awk -v s="$s" -v best="${seconds:-$s}" 'BEGIN { print (s < best ? s : best) }')
  done
  mb=$(awk -v kb="$kb" 'BEGIN { printf "%.1f", kb / 1024 }')
}

printf '%-44s %8s %10s\n' "run (MB of the file)" "seconds" "peak MB"
size_mb=$(awk -v b="$(stat -c %s "$scratch/formatted.pas")" 'BEGIN { printf "%.0f", b / 1e6 }')
measure "$nivelo" --check formatted.pas
check=$seconds
printf '%-44s %8s %10s\n' "nivelo --check, formatted ($size_mb)" "$seconds" "$mb"
measure "$nivelo" --diff sparse.pas
sparse=$seconds
sparse_mb=$mb
printf '%-44s %8s %10s\n' "nivelo --diff, 1 line in 1000 changes" "$seconds" "$mb"
measure "$nivelo" --diff flat.pas
flat_mb=$(awk -v b="$(stat -c %s "$scratch/flat.pas")" 'BEGIN { printf "%.0f", b / 1e6 }')
printf '%-44s %8s %10s\n' "nivelo --diff, every line changes ($flat_mb)" "$seconds" "$mb"
if command -v diff >/dev/null; then
  runs=1
  measure diff -u sparse.pas formatted.pas
  printf '%-44s %8s %10s\n' "GNU diff -u, 1 line in 1000 changes" "$seconds" "$mb"
fi

status=0
awk -v d="$sparse" -v c="$check" -v r="$ratio" 'BEGIN { exit !(d <= r * c) }' || {
  echo "the sparse diff took more than $ratio times the check" >&2
  status=1
}
awk -v mb="$sparse_mb" -v bound="$bound" 'BEGIN { exit !(mb < bound) }' || {
  echo "the sparse diff's peak memory reached $bound MB" >&2
  status=1
}
exit $status
