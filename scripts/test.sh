#!/usr/bin/env bash
# README command 2: install what is missing, build, run every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
# The folders include one another only in the order of cmake/layers.txt.
python3 scripts/check-layers.py
scripts/build.sh "$@"
# Every library and program with clang, its lock rules and the lifetimes of views checked.
scripts/build-clang.sh "${KIV_CLANG_BUILD_DIR:-build-clang}" kiv-products
BUILD_DIR=${KIV_BUILD_DIR:-build}
ctest --test-dir "$BUILD_DIR" --output-on-failure -j"$(nproc)" --timeout 300
