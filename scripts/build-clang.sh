#!/usr/bin/env bash
# Builds the tree (or the named targets) with clang in a folder of its own, clang's
# thread-safety analysis an error: every field a lock guards is read and written with the lock
# held, and every function that needs a lock is called with it.
#   scripts/build-clang.sh [build folder] [target ...]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bd=${1:-$top/build-clang}
shift || true
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
# A check build: the analysis needs no optimiser and no debug info.
cmake -S "$top" -B "$bd" -G Ninja -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  -DCMAKE_BUILD_TYPE=None \
  -DCMAKE_CXX_FLAGS="-Werror=thread-safety" "${launcher[@]}" >/dev/null
if (($#)); then
  cmake --build "$bd" -j"${KIV_JOBS:-$(nproc)}" --target "$@"
else
  cmake --build "$bd" -j"${KIV_JOBS:-$(nproc)}"
fi
