#!/usr/bin/env bash
# The terminal part of the main job: a terminal machine takes the INI set and the master files
# the link program sent to the test terminal (or, without them, the set the generator staged for
# its type and the PC's master files), the example bitmaps and the example's exec program, and
# the application screen runs headless from a script: a check error box answered, entries typed
# and scanned, codes looked up in the master file, each total computed by the exec program, each
# committed entry sent to the data server at once. A PNG shot of each step lands in
# <build>/main-job/shots.
#   main-job-terminal.sh <build dir> <PC machine folder>
set -euo pipefail
BUILD_DIR=$(realpath "$1")
PC=$(realpath "$2")
SOURCE_DIR=$(realpath "$(dirname "$0")/..")
TERMINAL="$BUILD_DIR/main-job/terminal"
SHOTS="$BUILD_DIR/main-job/shots"

rm -rf "$TERMINAL" "$SHOTS"
mkdir -p "$TERMINAL/device/KIV/BIN" "$TERMINAL/device/KIV/INI" "$TERMINAL/device/KIV/BMP" "$TERMINAL/device/KIV/MT" \
  "$SHOTS"
printf '[machine]\nkind=terminal\ncodepage=932\n' > "$TERMINAL/machine.ini"
# The set the link program sent (main-job-link.sh), else the staged set itself.
RECEIVED="$PC/../terminal-files/WORK/INI"
if ls "$RECEIVED"/*.ini > /dev/null 2>&1; then SET="$RECEIVED"; else SET="$PC/C/Data/WORK/HTSEND/9/INI"; fi
cp "$SET/"*.ini "$TERMINAL/device/KIV/INI/"
# The master files the link program sent (\WORK\MT), else the PC's; the runtime reads \KIV\MT.
MASTERS="$PC/../terminal-files/WORK/MT"
if ! ls "$MASTERS"/*.txt > /dev/null 2>&1; then MASTERS="$PC/C/Data/MT"; fi
cp "$MASTERS/"*.txt "$TERMINAL/device/KIV/MT/"
cp "$SOURCE_DIR/examples/system/GENEMAN/9/en/BMP/"*.bmp "$TERMINAL/device/KIV/BMP/"
cp "$SOURCE_DIR/examples/terminal/BIN/Total" "$TERMINAL/device/KIV/BIN/"
# The printer libraries' message file.
cp -r "$SOURCE_DIR/examples/terminal/Program Files" "$TERMINAL/device/"
echo "Terminal machine: $TERMINAL (INI set from $SET: $(ls "$TERMINAL/device/KIV/INI" | tr '\n' ' '))"
echo "Master files from $MASTERS: $(ls "$TERMINAL/device/KIV/MT" | tr '\n' ' ')"

cat > "$TERMINAL/entries.txt" <<'STEPS'
shot 01-start.png
# Enter in the empty code field: its check (EMPTY=1) fails with the error box.
key Enter
expect title NELVO_KIVMSGBOX
shot 02-check-error.png
key F1
expect focus 2001
# A code typed: Enter looks it up in the master file (Items.txt), which fills Item and Price.
type "1001"
key Enter
expect focus 2002
value 3001 "Green tea"
value 3002 "120"
type "5"
shot 03-looked-up.png
# Enter in Qty, the last field: its exec program computes Total (5 x 120), then the entry is
# committed and the fields start again from their initial values (empty).
key Enter
expect focus 2001
value 2001 ""
value 3003 ""
shot 04-committed.png
# An entry scanned: every field's scan acts as Enter, the last one commits.
scan "1002"
expect focus 2002
value 3001 "Coffee"
scan "3"
expect focus 2001
shot 05-scanned.png
STEPS
echo "Running: kivscreen Orders.ini entries.txt"
# The real clock: the data server answers in host time.
KIV_CLOCK=real KIV_ROOT="$TERMINAL" LD_LIBRARY_PATH="$BUILD_DIR/bin" "$BUILD_DIR/bin/kivscreen" --out "$SHOTS" --timeout 60 \
  Orders.ini "$TERMINAL/entries.txt"
echo "Shots of each step: $(cd "$SHOTS" && ls)"
