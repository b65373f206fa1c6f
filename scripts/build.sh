#!/usr/bin/env bash
# Configures and builds into build/ (or $KIV_BUILD_DIR): every target, or the one named by
# $KIV_BUILD_TARGET. Extra arguments go to CMake.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${KIV_BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -G Ninja "$@"
cmake --build "$BUILD_DIR" -j"$(nproc)" ${KIV_BUILD_TARGET:+--target "$KIV_BUILD_TARGET"}
