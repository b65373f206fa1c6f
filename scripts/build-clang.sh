#!/usr/bin/env bash
# Builds the tree (or the named targets; kiv-products is every library and program) with clang in
# a folder of its own, two of clang's analyses errors: thread safety (every field a lock guards is
# read and written with the lock held, every function that needs a lock is called with it) and
# dangling (a view, pointer or reference kept to a temporary that is gone at the end of its
# statement).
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
  -DCMAKE_CXX_FLAGS="-Werror=thread-safety -Werror=dangling" "${launcher[@]}" >/dev/null
if (($#)); then
  cmake --build "$bd" -j"${KIV_JOBS:-$(nproc)}" --target "$@"
else
  cmake --build "$bd" -j"${KIV_JOBS:-$(nproc)}"
fi
