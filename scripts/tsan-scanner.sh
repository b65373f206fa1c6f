#!/usr/bin/env bash
# Builds the scanner stack's threaded tests with ThreadSanitizer in a build folder of its own
# (build-tsan) and runs them; exit status 1 when a test fails or ThreadSanitizer reports.
#   scripts/tsan-scanner.sh [build folder]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bd=${1:-$top/build-tsan}
tests=(termsys_tests lzr_reading_tests lzrmw_tests lzrreadlib_tests pictorlib_tests)
cmake -S "$top" -B "$bd" -G Ninja -DKIV_SANITIZE_THREAD=ON -DKIV_BUILD_BENCH=OFF >/dev/null
cmake --build "$bd" -j3 --target "${tests[@]}"
export KIV_SOURCE_DIR=$top TSAN_OPTIONS="halt_on_error=0 second_deadlock_stack=1 exitcode=66"
status=0
for t in "${tests[@]}"; do
  if ! "$bd/bin/$t" > "$bd/$t.log" 2>&1 || grep -q "WARNING: ThreadSanitizer" "$bd/$t.log"; then
    echo "$t: failed or reported (see $bd/$t.log)"; status=1
  else
    echo "$t: clean"
  fi
done
exit $status
