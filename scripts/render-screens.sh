#!/usr/bin/env bash
# Renders the screens of the example design as the terminal shows them. On a PC machine the
# generator turns examples/design into the terminal's INI set (as the main job does); the set
# goes to a terminal machine with the example terminal type's bitmaps, and the screen driver
# writes one PNG per page of every application screen into <build>/screens.
#   bash scripts/render-screens.sh [<build folder>]
set -euo pipefail
BUILD_DIR=$(realpath "${1:-build}")
SOURCE_DIR=$(realpath "$(dirname "$0")/..")
OUT="$BUILD_DIR/screens"
PC="$OUT/pc"
TERMINAL="$OUT/terminal"

rm -rf "$OUT"
mkdir -p "$PC/C/design" "$PC/C/Data" "$PC/C/Kiv/VUVUDUZ" "$TERMINAL/device/KIV/BIN" "$TERMINAL/device/KIV/INI" \
  "$TERMINAL/device/KIV/BMP"
printf '[machine]\nkind=PC\ncodepage=932\n' > "$PC/machine.ini"
cp "$SOURCE_DIR/examples/design/Orders.ini" "$PC/C/design/Orders.ini"
cp -r "$SOURCE_DIR/examples/system/." "$PC/C/Kiv/"
cp "$BUILD_DIR/bin/KivGene" "$PC/C/Kiv/APPMAN/KivGene"
KIV_ROOT="$PC" LD_LIBRARY_PATH="$BUILD_DIR/bin" "$PC/C/Kiv/APPMAN/KivGene" 'C:\design\Orders.ini' > /dev/null

printf '[machine]\nkind=terminal\ncodepage=932\n' > "$TERMINAL/machine.ini"
cp "$PC/C/Data/WORK/HTSEND/9/INI/"*.ini "$TERMINAL/device/KIV/INI/"
cp "$SOURCE_DIR/examples/system/GENEMAN/9/en/BMP/"*.bmp "$TERMINAL/device/KIV/BMP/"
for ini in "$TERMINAL"/device/KIV/INI/*.ini; do
  name=$(basename "$ini" .ini)
  [[ "$name" == _* ]] && continue  # templates and tables, not screens
  KIV_ROOT="$TERMINAL" LD_LIBRARY_PATH="$BUILD_DIR/bin" "$BUILD_DIR/bin/kivscreen" --out "$OUT" --pages "$name" \
    "\\KIV\\INI\\$name.ini"
done
ls "$OUT"/*.png
