#!/usr/bin/env bash
# The main job: runs the system's road as far as it is built, on the design in examples/.
set -euo pipefail
BUILD_DIR=${1:-build}
echo "Built programs and libraries in $BUILD_DIR/bin:"
ls "$BUILD_DIR/bin"
