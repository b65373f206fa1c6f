#!/usr/bin/env bash
# Builds a group's threaded tests with ThreadSanitizer in a build folder of its own (build-tsan)
# and runs them; exit status 1 when a test fails or ThreadSanitizer reports.
#   scripts/tsan.sh platform|scanner [build folder]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
group=${1:?usage: scripts/tsan.sh platform|scanner [build folder]}
bd=${2:-$top/build-tsan}
case $group in
  platform) tests=(platform_tests platform_messages_tests) ;;
  scanner) tests=(termsys_tests lzr_reading_tests lzrmw_tests lzrreadlib_tests pictorlib_tests) ;;
  *) echo "unknown group $group" >&2; exit 2 ;;
esac
cmake -S "$top" -B "$bd" -G Ninja -DKIV_SANITIZE_THREAD=ON -DKIV_BUILD_BENCH=OFF >/dev/null
cmake --build "$bd" -j"${KIV_JOBS:-3}" --target "${tests[@]}" msgpeer
export KIV_SOURCE_DIR=$top
export TSAN_OPTIONS="halt_on_error=0 second_deadlock_stack=1 exitcode=66"
status=0
for t in "${tests[@]}"; do
  if ! "$bd/bin/$t" > "$bd/$t.log" 2>&1 || grep -q "WARNING: ThreadSanitizer" "$bd/$t.log"; then
    echo "$t: failed or reported (see $bd/$t.log)"; status=1
  else
    echo "$t: clean"
  fi
done
exit $status
