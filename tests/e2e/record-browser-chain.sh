#!/usr/bin/env bash
# The record browser from an application screen, on a terminal machine holding the generator's
# output for the example design (with file output). The screen runs in the headless driver and
# commits three entries; Fn+7 starts the real KivSeek, shown in a window of a virtual desktop
# (Xvfb), which this script drives by keys posted to its windows: Delete and the question's Yes
# remove the selected (last) record, Enter opens the correction dialog on the new last record,
# where keys typed into the desktop window (xdotool) change its quantity and Enter stores it
# back, F1 ends the browser. The screen
# takes entries again once the browser said it has ended, and its next entry lands behind the
# records the browser left. The data file equals the expected bytes after every step; its header
# stays as it was.
#   record-browser-chain.sh <build dir>
set -euo pipefail
BUILD_DIR=$(realpath "$1")
SOURCE_DIR=$(realpath "$(dirname "$0")/../..")
WORK="$BUILD_DIR/e2e-record-browser"
PC="$WORK/pc"
TERMINAL="$WORK/terminal"
BIN="$BUILD_DIR/bin"
export LD_LIBRARY_PATH="$BIN"

. "$SOURCE_DIR/tests/e2e/example-machines.sh"
for tool in Xvfb xdotool; do
  command -v "$tool" > /dev/null || fail "$tool is missing (scripts/install-deps.sh installs it)"
done

rm -rf "$WORK"
mkdir -p "$WORK"
start_xvfb "$WORK"
trap 'kill "$XVFB_PID" 2> /dev/null || true' EXIT
make_example_pc "$PC"
make_example_terminal "$TERMINAL" "$PC"
# The browser the screen starts shows in a window of the desktop, the screen itself stays in the
# headless driver: KivSeek under its name sets that for itself alone and runs the real one.
cp "$BIN/KivSeek" "$TERMINAL/device/KIV/BIN/KivSeek.bin"
printf '#!/bin/sh\nKIV_DISPLAY=window exec "$(dirname "$0")/KivSeek.bin" "$@"\n' > "$TERMINAL/device/KIV/BIN/KivSeek"
chmod +x "$TERMINAL/device/KIV/BIN/KivSeek"
DATA="$TERMINAL/device/KIV/HTOUT/001_002_Orders.txt"

# The data file as the store lays it out: Code, Item, Price, Qty, Total and the stamp the
# generator adds, padded to 4, 10, 5, 3, 7 and 14 characters, TAB between them, CR LF after each
# record; UTF-16LE behind FF FE. A record here: code,qty (Item and Price from the master file).
declare -A ITEM=([1001]="Green tea" [1002]=Coffee [1003]=Cocoa) PRICE=([1001]=120 [1002]=150 [1003]=90)
records() {
  local text=""
  for record in "$@"; do
    IFS=, read -r code qty <<< "$record"
    text+=$(printf '%-4s\t%-10s\t%-5s\t%-3s\t%-7s\t%-14s\r\n_' "$code" "${ITEM[$code]}" "${PRICE[$code]}" "$qty" \
      $((qty * PRICE[$code])) 20260105)
    text=${text%_}
  done
  printf '\xff\xfe'
  printf '%s' "$text" | iconv -f UTF-8 -t UTF-16LE
}
expect_records() {
  local what=$1
  shift
  for _ in $(seq 1 300); do
    cmp -s <(records "$@") "$DATA" && { echo "$what: $*"; return 0; }
    sleep 0.1
  done
  xxd "$DATA" | head -20 >&2
  fail "$what: the data file is not $*"
}
post() { KIV_ROOT="$TERMINAL" "$BIN/kivmsg" --root "$TERMINAL" post --title "$1" "$2" "$3" 0 > /dev/null; }

cat > "$WORK/screen.txt" <<'STEPS'
type "1001"
key Enter
type "5"
key Enter
type "1002"
key Enter
type "3"
key Enter
type "1003"
key Enter
type "2"
key Enter
post NELVO_KIV_FN 7 0
seekend 60
expect focus 2001
type "1001"
key Enter
type "1"
key Enter
expect focus 2001
STEPS
KIV_CLOCK=real KIV_CLOCK_START=2026-01-05T10:00:00 KIV_ROOT="$TERMINAL" \
  "$BIN/kivscreen" --out "$WORK" --timeout 120 Orders.ini "$WORK/screen.txt" > "$WORK/screen.log" 2>&1 &
screen=$!
trap 'kill "$screen" "$XVFB_PID" 2> /dev/null || true' EXIT

await_window "$TERMINAL" NELVO_KIVSEEK
expect_records "committed" 1001,5 1002,3 1003,2
# The header tells the PC what to do with the file; no browser action touches it.
HEADER="${DATA%.txt}.hdr"
cp "$HEADER" "$WORK/header.before"
post NELVO_KIVSEEK WM_KEYDOWN 0x2E  # Delete: the question first
await_window "$TERMINAL" NELVO_KIVMSGBOX
post NELVO_KIVMSGBOX WM_COMMAND 1   # Yes
expect_records "deleted the last" 1001,5 1002,3
post NELVO_KIVSEEK WM_KEYDOWN 0x0D  # Enter: the correction dialog on the new last record
await_window "$TERMINAL" NELVO_KIVCORRECT
# The dialog has its title while it still lays out its fields and sets the focus; a message it
# answers comes after that, so no typed key reaches the window that had the focus before.
KIV_ROOT="$TERMINAL" "$BIN/kivmsg" --root "$TERMINAL" send --title NELVO_KIVCORRECT 0 > /dev/null ||
  fail "the correction dialog does not answer"
# As a person types: down to the quantity, 3 becomes 4, Enter (the total computed again) stores it.
desktop=$(timeout 60 xdotool search --sync --name '^Terminal' | head -n 1) || true
[[ -n "$desktop" ]] || fail "the browser shows in no desktop window"
xdotool windowfocus --sync "$desktop"
# As fast as keys come (no pause between them): each still reaches the field the keys before it
# left the focus in.
xdotool key --clearmodifiers --delay 0 Down BackSpace 4 Return
await_window "$TERMINAL" NELVO_KIVCORRECT 1
expect_records "corrected" 1001,5 1002,4
post NELVO_KIVSEEK WM_KEYDOWN 0x70  # F1: the browser ends
await_window "$TERMINAL" NELVO_KIVSEEK 1

status=0
wait "$screen" || status=$?
trap 'kill "$XVFB_PID" 2> /dev/null || true' EXIT
cat "$WORK/screen.log"
[[ $status == 0 ]] || fail "the screen's script (exit $status)"
expect_records "the screen's next entry" 1001,5 1002,4 1001,1
cmp "$WORK/header.before" "$HEADER" || fail "the header changed"
echo "PASSED (${SECONDS} s)"
