#!/usr/bin/env bash
# The terminal's menu sends its collected data through the whole PC chain, on one host. A PC
# machine runs the generator on the example design (with file output instead of real-time output),
# the data server KivDB (its book in SQLite) and the link program KivLink; a terminal machine
# holds the generated INI set, and the data-send stand-in under the name [DATASEND] EXE gives
# (KivFlink). The menu runs in the headless screen driver:
#   1. the Orders application runs from the main page, two entries are committed, the menu comes
#      back; the terminal goes into the cradle and the automatic send runs: the stand-in copies
#      the pair to the link program's source folder and runs KivFLink, which has the link program
#      pass it to the data server; the result file comes back, its line with code 0 deletes the
#      data file and its header, the flash backup is pruned, message 0 shows;
#   2. with the table gone the data server refuses the next entry: the send shows 10004 and the
#      terminal's files stay byte for byte; with the table back the next send deletes them;
#   3. the settings page's "Master files" item runs its program, then its master receive (the
#      hidden item 6), which carries out _MTUsed.ini: the PC's master file lands on the terminal.
#   menu-send-chain.sh <build dir>
set -euo pipefail
BUILD_DIR=$(realpath "$1")
SOURCE_DIR=$(realpath "$(dirname "$0")/../..")
WORK="$BUILD_DIR/e2e-menu-send"
PC="$WORK/pc"
TERMINAL="$WORK/terminal"
SYSTEM="$PC/C/Kiv/VUVUDUZ"
DEVICE="$TERMINAL/device"
BIN="$BUILD_DIR/bin"
export LD_LIBRARY_PATH="$BIN"

. "$SOURCE_DIR/tests/e2e/example-machines.sh"

rm -rf "$WORK"
make_example_pc "$PC"
mkdir -p "$PC/C/Kiv/SRC" "$PC/C/Kiv/SYSINI" "$PC/C/WORK/PCOUT"

# The PC's programs: the data server, the link program on a loopback port with its source folder.
for program in KivDB KivLink KivDBCmd KivFLink; do cp "$BIN/$program" "$SYSTEM/$program"; done
free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
LINK_PORT=$(free_port)
printf '[LOG]\r\nPATH=Log\r\n[DBMAP]\r\nROOT01=C:\\Data\r\n' >> "$SYSTEM/KivDB.ini"
printf '[COMMON]\r\nIF=NEW_ETHERNET\r\n[ETHERNET]\r\nPORTNO=%s\r\nMAX_IO=1\r\n[PC]\r\nSRC_PATH=..\\SRC\r\nDST_PATH=..\\..\\WORK\\PCOUT\r\n' \
  "$LINK_PORT" > "$SYSTEM/KivLink.ini"
utf16 '[INFO]\r\nGROUP=1\r\nTERM=2\r\n' > "$PC/C/Kiv/SYSINI/_System.ini"
BOOK="$PC/C/Data/Orders.sqlite"
TABLE='CREATE TABLE Orders (Code TEXT, Item TEXT, Price TEXT, Qty TEXT, Total TEXT, Stamp TEXT);'
# The server's writer may still be committing after an upload's result: wait for its lock.
book() { sqlite3 -cmd '.timeout 20000' "$BOOK" "$@"; }
book "$TABLE"

pids=()
stop_pc() {
  for title in NELVO_KIVLINK NELVO_KIVDB; do
    KIV_ROOT="$PC" "$BIN/kivmsg" --root "$PC" post --title "$title" 16 > /dev/null 2>&1 || true
  done
  for pid in "${pids[@]}"; do
    for _ in $(seq 1 100); do kill -0 "$pid" 2> /dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2> /dev/null || true
  done
}
trap stop_pc EXIT
[[ -z "${KIV_E2E_DEBUG:-}" ]] || trap - EXIT
(cd "$SYSTEM" && KIV_ROOT="$PC" exec ./KivDB) &
pids+=($!)
(cd "$SYSTEM" && KIV_ROOT="$PC" KIV_MSGBOX_LOG="$WORK/kivlink-boxes.log" exec ./KivLink) &
pids+=($!)
# Both serve once their windows exist (the data server takes the upload through its window; its
# real-time port, unused here, is the free one make_example_pc chose).
await_window "$PC" NELVO_KIVDB
await_window "$PC" NELVO_KIVLINK

# The terminal, with the stand-in as its data-send program.
make_example_terminal "$TERMINAL" "$PC"
printf '[datasend]\npc=%s\n' "$PC" >> "$TERMINAL/machine.ini"
cp "$BIN/datasend_standin" "$DEVICE/KIV/BIN/KivFlink.exe"

# Runs the menu under a driver script; the shots land in $WORK.
menu() {
  local name=$1
  cat > "$WORK/$name.txt"
  echo "--- menu: $name (at ${SECONDS} s)"
  KIV_CLOCK=scaled:10 KIV_ROOT="$TERMINAL" "$BIN/kivscreen" --menu --out "$WORK" --timeout 120 "$WORK/$name.txt" ||
    fail "the menu script $name"
}
# The terminal seen out of the cradle, then in it: the automatic send runs on the menu's timer.
CRADLE='termsys inIoBox=0
wait 1500
termsys inIoBox=1
await title NELVO_KIVMSGBOX'
HTOUT="$DEVICE/KIV/HTOUT"
FLASH="$DEVICE/FlashDisk/KIVML/HTOUT"

menu send-accepted <<STEPS
expect text 2001 "1.Orders"
shot menu-main.png
key 1
expect focus 2001
type "1001"
key Enter
type "5"
key Enter
type "1002"
key Enter
type "3"
key Enter
key F1
expect text 1000 "Menu"
$CRADLE
expect text 1025 "Done"
key Enter
STEPS
[[ "$(book 'SELECT Code, Item, Price, Qty, Total FROM Orders ORDER BY Code;')" == \
  $'1001|Green tea|120|5|600\n1002|Coffee|150|3|450' ]] ||
  fail "rows: $(book 'SELECT * FROM Orders;')"
result() { iconv -f UTF-16LE -t UTF-8 "$HTOUT/001_002.rst" | tr -d '\r' | sed 's/^\xEF\xBB\xBF//'; }
[[ "$(result)" == $'[RESULT]\n01=0,2,0,001_002_Orders.txt' ]] || fail "result file: $(result)"
[[ -z "$(ls "$HTOUT" | grep -iv '\.rst$' || true)" ]] || fail "HTOUT keeps $(ls "$HTOUT")"
[[ -d "$FLASH" && -z "$(ls "$FLASH")" ]] || fail "the flash backup keeps $(ls "$FLASH")"
echo "accepted: rows in sqlite3, data file and header deleted, flash backup pruned, message 0 shown"

menu entry <<STEPS
key 1
type "1003"
key Enter
type "2"
key Enter
key F1
expect text 1000 "Menu"
STEPS
mkdir -p "$WORK/kept"
cp "$HTOUT"/001_002_* "$WORK/kept/"
ls "$WORK/kept"/*.txt "$WORK/kept"/*.hdr > /dev/null || fail "no data file and header after the entry"
[[ -n "$(ls "$FLASH")" ]] || fail "no flash backup of the entry"
book 'DROP TABLE Orders;'
menu send-refused <<STEPS
$CRADLE
expect text 1025 "The PC did not accept all of the data; it stays on the terminal."
key Enter
STEPS
for file in "$WORK/kept"/*; do cmp "$file" "$HTOUT/$(basename "$file")" || fail "$(basename "$file") changed"; done
[[ "$(result)" =~ ^$'[RESULT]\n01='[1-9][0-9]*,.*,001_002_Orders\.txt$ ]] || fail "result file: $(result)"
[[ -n "$(ls "$FLASH")" ]] || fail "the flash backup of the refused entry was pruned"
echo "refused: message 10004, data file and header kept byte for byte"

book "$TABLE"
menu send-again <<STEPS
$CRADLE
expect text 1025 "Done"
key Enter
STEPS
[[ "$(book 'SELECT Code, Item, Price, Qty, Total FROM Orders;')" == '1003|Cocoa|90|2|180' ]] ||
  fail "rows after the resend: $(book 'SELECT * FROM Orders;')"
for file in "$WORK/kept"/*; do [[ ! -e "$HTOUT/$(basename "$file")" ]] || fail "$(basename "$file") was not deleted"; done
[[ -z "$(ls "$FLASH")" ]] || fail "the flash backup keeps $(ls "$FLASH")"
echo "sent again: the kept entry stored, its files deleted"

# The PC's master file, which the generated _MTUsed.ini sends to the terminal's \WORK\MT.
mkdir -p "$PC/C/Data/MT"
cp "$SOURCE_DIR/examples/data/MT/Items.txt" "$PC/C/Data/MT/Items.txt"
menu masters <<STEPS
termsys inIoBox=1
key F4
expect text 1000 "Settings"
key 2
await title NELVO_KIVMSGBOX
expect text 1025 "Run Master files?"
key F4
await title NELVO_KIVMSGBOX
expect text 1025 "Done"
key Enter
await title NELVO_KIVMSGBOX
expect text 1025 "Run Receiving master files?"
key F4
await title NELVO_KIVMSGBOX
expect text 1025 "Done"
key Enter
await title NELVO_KIVMSGBOX
expect text 1020 "Master files"
key Enter
STEPS
cmp "$SOURCE_DIR/examples/data/MT/Items.txt" "$DEVICE/WORK/MT/Items.txt" || fail "the master file was not received"
echo "master files: the item's receive brought the PC's master file"
echo "PASSED (${SECONDS} s)"
