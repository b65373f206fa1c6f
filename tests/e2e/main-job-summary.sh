#!/usr/bin/env bash
# README command 1's road after the build, read as a newcomer reads it: the rows of both entries
# (the typed and the scanned, item and price from the master file the link program sent, the total
# from the exec program), then the closing summary, one line per step. A second run, on a build
# folder whose bin/ lacks the link program, must name step 2 as failed and end with code 2.
#   main-job-summary.sh <build dir>
set -uo pipefail
BUILD_DIR=$(realpath "$1")
SOURCE_DIR=$(realpath "$(dirname "$0")/../..")
fail() { echo "FAILED: $*" >&2; exit 1; }

KIV_MAIN_JOB_PORT=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
export KIV_MAIN_JOB_PORT
out=$(bash "$SOURCE_DIR/scripts/run-main-job.sh" "$BUILD_DIR" 2>&1)
code=$?
echo "$out"
[[ $code -eq 0 ]] || fail "the main job ended with $code"
grep -Eq '^1001\|Green tea\|120\|5\|600\|[0-9]+$' <<<"$out" || fail "no row of the typed entry"
grep -Eq '^1002\|Coffee\|150\|3\|450\|[0-9]+$' <<<"$out" || fail "no row of the scanned entry"
summary=$(sed -n '/^Summary of the main job:$/,$p' <<<"$out")
for line in '1 design generated +ok ' '2 files sent, matching by SHA-256 +ok +[0-9]+ files on the terminal' \
            '3 entries typed and scanned +ok +5 PNGs in ' '4 rows stored +ok .*/Orders.sqlite$'; do
  grep -Eq "^  $line" <<<"$summary" || fail "summary lacks: $line"
done
grep -q '^Main job done: all 4 steps ok.$' <<<"$summary" || fail "no closing line"

broken="$BUILD_DIR/main-job-without-link"
rm -rf "$broken" && mkdir -p "$broken/bin"
for file in "$BUILD_DIR"/bin/*; do
  [[ $(basename "$file") == KivLink ]] || ln -s "$file" "$broken/bin/"
done
out=$(bash "$SOURCE_DIR/scripts/run-main-job.sh" "$broken" 2>&1)
code=$?
rm -rf "$broken"
summary=$(sed -n '/^Summary of the main job:$/,$p' <<<"$out")
echo "$summary"
[[ $code -eq 2 ]] || fail "a run without KivLink ended with $code, not 2"
grep -Eq '^  1 design generated +ok ' <<<"$summary" || fail "step 1 not ok"
grep -Eq '^  2 files sent, matching by SHA-256 +failed' <<<"$summary" || fail "step 2 not failed"
grep -Eq '^  4 rows stored +not run' <<<"$summary" || fail "step 4 ran after a failed step"
grep -q '^Main job failed at step 2: files sent, matching by SHA-256$' <<<"$summary" || fail "no failure line"
echo "Summary lines as expected"
