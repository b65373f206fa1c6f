#!/usr/bin/env bash
# README command 1: install what is missing, build, run the main job.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
KIV_BUILD_TARGET=main-job scripts/build.sh "$@"
BUILD_DIR=${KIV_BUILD_DIR:-build}
exec scripts/run-main-job.sh "$BUILD_DIR"
