#!/usr/bin/env bash
# The scanner stack's threaded tests under ThreadSanitizer (see scripts/tsan.sh).
#   scripts/tsan-scanner.sh [build folder]
exec "$(dirname "$0")/tsan.sh" scanner "$@"
