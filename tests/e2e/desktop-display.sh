#!/usr/bin/env bash
# The terminal's screen on a desktop, driven as a person drives it. A PC machine runs the
# generator on the example design (real-time output) and the data server KivDB on SQLite; a
# terminal machine with a laser holds the generated set. The menu program runs headless in the
# screen driver for reference shots, then for real in a host window on a virtual X server
# (Xvfb): xdotool presses the same keys and pulls the trigger (a code typed into the window's
# scan entry goes through the laser, its driver and the decoder), and every screenshot of the
# window must equal the driver's shot of that step. Both runs' entries land in the data server.
# Closing the host window ends the menu program.
#   desktop-display.sh <build dir>
set -euo pipefail
BUILD_DIR=$(realpath "$1")
SOURCE_DIR=$(realpath "$(dirname "$0")/../..")
WORK="$BUILD_DIR/e2e-desktop"
PC="$WORK/pc"
TERMINAL="$WORK/terminal"
SYSTEM="$PC/C/Kiv/VUVUDUZ"
BIN="$BUILD_DIR/bin"
export LD_LIBRARY_PATH="$BIN"

for tool in Xvfb xdotool import compare; do
  command -v "$tool" > /dev/null || { echo "SKIPPED: $tool is missing (scripts/install-deps.sh installs it)"; exit 0; }
done
. "$SOURCE_DIR/tests/e2e/example-machines.sh"

rm -rf "$WORK"
mkdir -p "$WORK/reference" "$WORK/window"
make_example_pc "$PC" REALTIME
cp "$BIN/KivDB" "$SYSTEM/KivDB"
printf '[LOG]\r\nPATH=Log\r\n[DBMAP]\r\nROOT01=C:\\Data\r\n' >> "$SYSTEM/KivDB.ini"
BOOK="$PC/C/Data/Orders.sqlite"
sqlite3 "$BOOK" 'CREATE TABLE Orders (Code TEXT, Item TEXT, Price TEXT, Qty TEXT, Total TEXT, Stamp TEXT);'

pids=()
# Programs end last started first: the menu before its X server.
stop_all() {
  KIV_ROOT="$PC" "$BIN/kivmsg" --root "$PC" post --title NELVO_KIVDB 16 > /dev/null 2>&1 || true
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    pid=${pids[i]}
    for _ in $(seq 1 100); do kill -0 "$pid" 2> /dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2> /dev/null || true
  done
}
trap stop_all EXIT
(cd "$SYSTEM" && KIV_ROOT="$PC" exec ./KivDB) &
pids+=($!)
await_window "$PC" NELVO_KIVDB

make_example_terminal "$TERMINAL" "$PC"
cp "$BIN/KivMenu" "$TERMINAL/device/KIV/BIN/KivMenu"
"$BIN/kivlaser" --root "$TERMINAL" || fail "kivlaser"

# The steps: what xdotool does in the window, what the screen driver does for it, and the shot
# that follows. "scan <code>" is the trigger: Insert opens the window's scan entry, the code is
# typed, Enter scans it.
STEPS=(
  "|                     |01-menu"
  "key 1|key 1|02-orders"
  "type 1001;key Return|type \"1001\"\nkey Enter|03-looked-up"
  "type 5;key Return|type \"5\"\nkey Enter|04-committed"
  "scan 1002|trigger \"1002\"\nawait focus 2002|05-scanned-code"
  "scan 12|trigger \"12\"\nawait focus 2001|06-scanned-entry"
  "key F1|key F1|07-menu-again"
)

script="$WORK/reference/steps.txt"
: > "$script"
for step in "${STEPS[@]}"; do
  IFS='|' read -r _ driver shot <<< "$step"
  driver=$(echo "$driver" | sed 's/^ *//; s/ *$//')
  [[ -z "$driver" ]] || printf '%b\n' "$driver" >> "$script"
  echo "shot $shot.png" >> "$script"
done
# The data server answers in host time.
KIV_CLOCK=real KIV_ROOT="$TERMINAL" "$BIN/kivscreen" --menu --out "$WORK/reference" --timeout 120 "$script" ||
  fail "the reference run"

# A virtual X server of its own: it says which display it took.
Xvfb -displayfd 1 -screen 0 640x480x24 -nolisten tcp > "$WORK/xvfb.display" 2> "$WORK/xvfb.log" &
pids+=($!)
for _ in $(seq 1 200); do [[ -s "$WORK/xvfb.display" ]] && break; sleep 0.1; done
[[ -s "$WORK/xvfb.display" ]] || fail "Xvfb did not start: $(cat "$WORK/xvfb.log")"
export DISPLAY=":$(head -n 1 "$WORK/xvfb.display")"

(cd "$TERMINAL/device/KIV/BIN" && KIV_DISPLAY=window KIV_CLOCK=real KIV_ROOT="$TERMINAL" exec ./KivMenu) \
  > "$WORK/menu.log" 2>&1 &
menu=$!
pids+=($menu)
window=$(timeout 60 xdotool search --sync --pid "$menu" --name '^Terminal' | head -n 1) || true
[[ -n "$window" ]] || fail "no host window: $(cat "$WORK/menu.log")"
xdotool windowfocus --sync "$window"

# Waits (20 s at most) until the window shows what the driver's shot shows.
expect_shot() {
  local shot=$1 differing=
  for _ in $(seq 1 100); do
    import -window "$window" "$WORK/window/$shot.png"
    differing=$(compare -metric AE "$WORK/window/$shot.png" "$WORK/reference/$shot.png" null: 2>&1) || true
    [[ "$differing" == 0 ]] && return 0
    sleep 0.2
  done
  fail "the window differs from $shot.png in $differing pixels (see $WORK/window)"
}

for step in "${STEPS[@]}"; do
  IFS='|' read -r actions _ shot <<< "$step"
  IFS=';' read -ra list <<< "$actions"
  for action in "${list[@]}"; do
    read -r verb argument <<< "$action"
    case "$verb" in
      key) xdotool key --clearmodifiers "$argument" ;;
      type) xdotool type "$argument" ;;
      scan)
        xdotool key Insert
        xdotool type "$argument"
        xdotool key Return
        ;;
    esac
  done
  expect_shot "$shot"
  echo "$shot: the window equals the driver's shot"
done

python3 "$SOURCE_DIR/tests/e2e/x-close-window.py" "$window"
for _ in $(seq 1 100); do kill -0 "$menu" 2> /dev/null || break; sleep 0.1; done
kill -0 "$menu" 2> /dev/null && fail "the menu program still runs after its window was closed"
wait "$menu" || fail "the menu program ended with $? after its window was closed"
echo "closed: the menu program ended with 0"

rows=$(sqlite3 "$BOOK" 'SELECT Code, Item, Price, Qty, Total FROM Orders ORDER BY Code, rowid;')
[[ "$rows" == $'1001|Green tea|120|5|600\n1001|Green tea|120|5|600\n1002|Coffee|150|12|1800\n1002|Coffee|150|12|1800' ]] ||
  fail "rows: $rows"
echo "rows: each entry of the driver's run and of the window's in the data server"
echo "PASSED (${SECONDS} s)"
