#!/usr/bin/env bash
# README command 2: install what is missing, build, run every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
# The folders include one another only in the order of cmake/layers.txt.
python3 scripts/check-layers.py
scripts/build.sh "$@"
# The libraries whose locks name what they guard, with clang, those rules checked.
scripts/build-clang.sh "${KIV_CLANG_BUILD_DIR:-build-clang}" kivplatform LzrMw LzrReadLib LzrHw RadioLib_orig
BUILD_DIR=${KIV_BUILD_DIR:-build}
ctest --test-dir "$BUILD_DIR" --output-on-failure -j"$(nproc)" --timeout 300
