#!/usr/bin/env bash
# Parallel batches over the Free Pascal sources: times --in-place and --check
# on all cores against the same run held to one core and against one process
# per file, checks that every way gives the same bytes, and prints the
# speed-ups.
#
#   bench/parallel.sh [path/to/nivelo]      (default: build/nivelo)
#
# NIVELO_CORPUS names another source tree (default /usr/share/fpcsrc/3.2.2);
# its .pas and .pp files are copied to a scratch directory, which is removed
# at the end. Nothing outside the scratch directory is written.
set -euo pipefail
cd "$(dirname "$0")/.."

nivelo=$(realpath "${1:-build/nivelo}")
corpus=${NIVELO_CORPUS:-/usr/share/fpcsrc/3.2.2}
[ -x "$nivelo" ] || { echo "no nivelo binary at $nivelo (build first)" >&2; exit 2; }
[ -d "$corpus" ] || { echo "no source tree at $corpus" >&2; exit 2; }
command -v taskset >/dev/null || { echo "taskset (util-linux) is needed" >&2; exit 2; }

scratch=$(mktemp -d "${TMPDIR:-/tmp}/nivelo-parallel-XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# The corpus: every .pas and .pp file, in its own directories.
mkdir "$scratch/pristine"
(cd "$corpus" && find . -type f \( -name '*.pas' -o -name '*.pp' \) -print0 |
  tar --null -T - -cf -) | tar -xf - -C "$scratch/pristine"
files=$(find "$scratch/pristine" -type f | wc -l)
bytes=$(du -sb "$scratch/pristine" | cut -f1)
for copy in all one each; do cp -r "$scratch/pristine" "$scratch/$copy"; done

# Seconds since an arbitrary start, with fractions.
now() { date +%s.%N; }
# Runs "$@" with its output sent to $out, and sets $seconds and $code.
timed() {
  local start
  start=$(now)
  set +e
  "$@" >"$out" 2>/dev/null
  code=$?
  set -e
  seconds=$(awk -v end="$(now)" -v start="$start" 'BEGIN { printf "%.3f", end - start }')
}
# The ratio $1 / $2, to two places.
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
# Fails the benchmark unless the exit code is one of the allowed ones.
expect_code() {
  case " $* " in *" $code "*) ;; *) echo "unexpected exit code $code" >&2; exit 1 ;; esac
}

cores=$(nproc)
echo "corpus: $files files, $((bytes / 1000000)) MB from $corpus; $cores cores"

cd "$scratch"
out=$scratch/check-all.txt
timed "$nivelo" --check all; expect_code 0 1; check_all=$seconds
out=$scratch/check-one.txt
timed taskset -c 0 "$nivelo" --check one; expect_code 0 1; check_one=$seconds
sed 's|^one/|all/|' check-one.txt | cmp -s - check-all.txt ||
  { echo "--check lists differ between all cores and one" >&2; exit 1; }

out=/dev/null
timed "$nivelo" --in-place all; expect_code 0; place_all=$seconds
timed taskset -c 0 "$nivelo" --in-place one; expect_code 0; place_one=$seconds
timed sh -c 'find each -type f -print0 | sort -z |
  xargs -0 -n 1 taskset -c 0 "$0" --in-place' "$nivelo"; expect_code 0; place_each=$seconds
diff -r all one >/dev/null || { echo "--in-place differs between all cores and one" >&2; exit 1; }
diff -r all each >/dev/null || { echo "--in-place differs from one process per file" >&2; exit 1; }

changed=$(wc -l <check-all.txt)
printf '%-44s %9s %9s\n' "run" "seconds" "speed-up"
printf '%-44s %9.2f %9s\n' "--check, one core" "$check_one" "1.00"
printf '%-44s %9.2f %9s\n' "--check, all $cores cores" "$check_all" "$(ratio "$check_one" "$check_all")"
printf '%-44s %9.2f %9s\n' "--in-place, one process per file" "$place_each" "$(ratio "$place_one" "$place_each")"
printf '%-44s %9.2f %9s\n' "--in-place, one core" "$place_one" "1.00"
printf '%-44s %9.2f %9s\n' "--in-place, all $cores cores" "$place_all" "$(ratio "$place_one" "$place_all")"
echo "speed-up: the one-core run of the same flag divided by this run"
echo "identical bytes in all runs; $changed of $files files re-indented"
