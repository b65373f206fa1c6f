#!/usr/bin/env bash
# The decoder's full corpus run: makes the corpus (GNU barcode and zint symbols, clean and with
# every noise kind and level, both directions, fixed seeds) and runs it through our decoder,
# zbar and ZXing-cpp, one row per corpus file, with each symbology's own code and then with
# every code on. Exits non-zero when a clean stream is not read
# exactly, a peer disagrees without an allowance, or anything is misread.
#   scripts/decoder-corpus.sh [streams per file and direction, default 200]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${KIV_BUILD_DIR:-build}
STREAMS=${1:-200}
cmake --build "$BUILD_DIR" --target decoder_corpus decoder_differential >/dev/null
CORPUS="$BUILD_DIR/decoder-corpus-full"
rm -rf "$CORPUS"
"$BUILD_DIR/bin/decoder_corpus" --out "$CORPUS" --streams "$STREAMS"
# With the corpus symbology's own code, then with every code on as a terminal reads by default.
"$BUILD_DIR/bin/decoder_differential" "$CORPUS"
exec "$BUILD_DIR/bin/decoder_differential" "$CORPUS" --every
