#!/usr/bin/env bash
# Builds every libFuzzer target with clang into build-fuzz/ (or $KIV_BUILD_DIR) and runs each
# for KIV_FUZZ_SECONDS seconds (default 10) from its committed corpus, which it only reads: new
# inputs go to a scratch folder. Ends non-zero on the first fuzzer that finds a crash, a leak or
# undefined behaviour; its reproducer is left in the build folder's fuzz-findings/.
# Extra arguments go to CMake.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
BUILD_DIR=${KIV_BUILD_DIR:-build-fuzz}
SECONDS_EACH=${KIV_FUZZ_SECONDS:-10}
CC=clang-14 CXX=clang++-14 cmake -S . -B "$BUILD_DIR" -G Ninja -DKIV_FUZZ=ON -DKIV_BUILD_BENCH=OFF "$@"
mapfile -t fuzzers < <(cut -d' ' -f1 "$BUILD_DIR/bin/fuzzers.txt")
cmake --build "$BUILD_DIR" -j"$(nproc)" --target "${fuzzers[@]}"

bin=$(realpath "$BUILD_DIR/bin")
findings="$BUILD_DIR/fuzz-findings"
mkdir -p "$findings"
while read -r name corpus; do
  scratch=$(mktemp -d)
  echo "== $name, ${SECONDS_EACH} s from ${corpus:-an empty corpus}"
  if ! (cd "$findings" && "$bin/$name" -max_total_time="$SECONDS_EACH" -print_final_stats=0 \
        "$scratch" ${corpus:+"$corpus"} > "$name.log" 2>&1); then
    tail -n 40 "$findings/$name.log"
    rm -rf "$scratch"
    echo "$name failed: see $findings/$name.log and the crash- or leak- file beside it" >&2
    exit 1
  fi
  rm -rf "$scratch"
done < "$BUILD_DIR/bin/fuzzers.txt"
echo "Every fuzzer ran ${SECONDS_EACH} s clean."
