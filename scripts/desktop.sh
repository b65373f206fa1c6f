#!/usr/bin/env bash
# README command 3 (optional): the example's terminal on the desktop. A PC machine runs the
# generator on the example design and the data server KivDB on SQLite (as the main job does);
# a terminal machine with a laser takes the generated set and runs its menu program in a window
# of the desktop (X11: DISPLAY must name one). Type entries by hand, pull the trigger with
# Insert; when the window is closed the rows the data server stored are read back with sqlite3.
#   bash scripts/desktop.sh            (after command 1 or 2 built the programs)
# KIV_BUILD_DIR chooses the build folder, KIV_DISPLAY_SCALE the window's scale (default 2).
set -euo pipefail
SOURCE_DIR=$(realpath "$(dirname "$0")/..")
BUILD_DIR=$(realpath "${KIV_BUILD_DIR:-$SOURCE_DIR/build}")
BIN="$BUILD_DIR/bin"
WORK="$BUILD_DIR/desktop"
PC="$WORK/pc"
TERMINAL="$WORK/terminal"
SYSTEM="$PC/C/Kiv/VUVUDUZ"
export LD_LIBRARY_PATH="$BIN"

for program in KivGene KivDB KivMenu Bezel kivlaser kivmsg libkivdisplay.so libkivdeskreaders.so; do
  [[ -e "$BIN/$program" ]] || { echo "$BIN/$program is missing: build first (bash scripts/main.sh)" >&2; exit 1; }
done
[[ -n "${DISPLAY:-}" ]] || { echo "no desktop: DISPLAY names no X display" >&2; exit 1; }
. "$SOURCE_DIR/tests/e2e/example-machines.sh"

rm -rf "$WORK"
make_example_pc "$PC" REALTIME
make_example_data_server "$PC"
(cd "$SYSTEM" && KIV_ROOT="$PC" exec ./KivDB) &
server=$!
trap 'kill -TERM "$server" 2> /dev/null || true' EXIT
await_window "$PC" NELVO_KIVDB

make_example_terminal "$TERMINAL" "$PC"
cp "$BIN/KivMenu" "$BIN/Bezel" "$TERMINAL/device/KIV/BIN/"
"$BIN/kivlaser" --root "$TERMINAL"

cat <<'KEYS'
The terminal's menu opens in a window. Keys: digits and letters, F1-F4, Enter, Backspace,
Escape, the arrows; Ctrl+7, Ctrl+8, Ctrl+9 are the terminal's function keys Fn+7, Fn+8, Fn+9.
Insert is the trigger: type a code in the window's title (e.g. 1002) and press Enter to scan it.
Try: 1 (Orders), 1001 Enter, 5 Enter; then Insert 1002 Enter, Insert 12 Enter. Close the window
to end.
KEYS
(cd "$TERMINAL/device/KIV/BIN" &&
  KIV_DISPLAY="window,scale=${KIV_DISPLAY_SCALE:-2}" KIV_CLOCK=real KIV_ROOT="$TERMINAL" exec ./KivMenu) || true
echo "Rows in the data server's book (sqlite3 $BOOK):"
sqlite3 "$BOOK" 'SELECT Code, Item, Price, Qty, Total, Stamp FROM Orders;'
