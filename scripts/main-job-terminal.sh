#!/usr/bin/env bash
# The terminal part of the main job: a terminal machine takes the INI set the link program sent
# to the test terminal (or, without it, the set the generator staged for its type) and the
# example bitmaps, and the application screen runs headless from a script: a check error box answered,
# entries typed and scanned, each committed entry sent to the data server at once. A PNG shot of
# each step lands in <build>/main-job/shots.
#   main-job-terminal.sh <build dir> <PC machine folder>
set -euo pipefail
BUILD_DIR=$(realpath "$1")
PC=$(realpath "$2")
SOURCE_DIR=$(realpath "$(dirname "$0")/..")
TERMINAL="$BUILD_DIR/main-job/terminal"
SHOTS="$BUILD_DIR/main-job/shots"

rm -rf "$TERMINAL" "$SHOTS"
mkdir -p "$TERMINAL/device/KIV/BIN" "$TERMINAL/device/KIV/INI" "$TERMINAL/device/KIV/BMP" "$SHOTS"
printf '[machine]\nkind=terminal\ncodepage=932\n' > "$TERMINAL/machine.ini"
# The set the link program sent (main-job-link.sh), else the staged set itself.
RECEIVED="$PC/../terminal-files/WORK/INI"
if ls "$RECEIVED"/*.ini > /dev/null 2>&1; then SET="$RECEIVED"; else SET="$PC/C/Data/WORK/HTSEND/9/INI"; fi
cp "$SET/"*.ini "$TERMINAL/device/KIV/INI/"
cp "$SOURCE_DIR/examples/system/GENEMAN/9/en/BMP/"*.bmp "$TERMINAL/device/KIV/BMP/"
echo "Terminal machine: $TERMINAL (INI set from $SET: $(ls "$TERMINAL/device/KIV/INI" | tr '\n' ' '))"

cat > "$TERMINAL/entries.txt" <<'STEPS'
shot 01-start.png
# Enter in the empty code field: its check (EMPTY=1) fails with the error box.
key Enter
expect title NELVO_KIVMSGBOX
shot 02-check-error.png
key F1
expect focus 2001
# An entry typed: Enter moves along the fields; Enter in the last one commits the entry.
type "A"
key Enter
expect focus 2002
type "B"
key Enter
type "5"
shot 03-typed.png
key Enter
expect focus 2001
# The fields start again from their initial values (empty).
value 2001 ""
shot 04-committed.png
# An entry scanned: every field's scan acts as Enter, the last one commits.
scan "C"
expect focus 2002
scan "D"
scan "7"
expect focus 2001
shot 05-scanned.png
STEPS
echo "Running: kivscreen Orders.ini entries.txt"
# The real clock: the data server answers in host time.
KIV_CLOCK=real KIV_ROOT="$TERMINAL" LD_LIBRARY_PATH="$BUILD_DIR/bin" "$BUILD_DIR/bin/kivscreen" --out "$SHOTS" --timeout 60 \
  Orders.ini "$TERMINAL/entries.txt"
echo "Shots of each step: $(cd "$SHOTS" && ls)"
