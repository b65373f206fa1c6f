#!/usr/bin/env bash
# The machines' screens on a desktop, driven as a person drives them, on a virtual X server
# (Xvfb) of the test's own; every screenshot of a host window must equal the headless picture
# of the same moment.
#   desktop-display.sh <build dir> terminal: a PC machine runs the generator on the example
#     design (real-time output) and the data server KivDB on SQLite; a terminal machine with a
#     laser holds the generated set. The menu program runs headless in the screen driver for
#     reference shots, then for real in a host window: xdotool presses the same keys and pulls
#     the trigger (a code typed into the window's scan entry goes through the laser, its driver
#     and the decoder). Both runs' entries land in the data server. Closing the host window ends
#     the menu program.
#   desktop-display.sh <build dir> pc: the navigator KivNavi shows a message in a window of its
#     own; its host window has the window's title and size and the picture the message window
#     paints headless (KivNavi's golden picture); closing the host window ends the program as the
#     window's own button does (the message file goes).
set -euo pipefail
BUILD_DIR=$(realpath "$1")
SOURCE_DIR=$(realpath "$(dirname "$0")/../..")
PART=${2:-terminal}
WORK="$BUILD_DIR/e2e-desktop-$PART"
PC="$WORK/pc"
TERMINAL="$WORK/terminal"
SYSTEM="$PC/C/Kiv/VUVUDUZ"
BIN="$BUILD_DIR/bin"
export LD_LIBRARY_PATH="$BIN"

for tool in Xvfb xdotool import compare; do
  command -v "$tool" > /dev/null || { echo "SKIPPED: $tool is missing (scripts/install-deps.sh installs it)"; exit 0; }
done
. "$SOURCE_DIR/tests/e2e/example-machines.sh"

pids=()
# Programs end last started first (the menu before its X server), each asked with SIGTERM (the
# data server closes on it as on WM_CLOSE).
stop_all() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    pid=${pids[i]}
    kill -TERM "$pid" 2> /dev/null || continue
    for _ in $(seq 1 100); do kill -0 "$pid" 2> /dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2> /dev/null || true
  done
}
trap stop_all EXIT

# Waits (20 s at most) until the window shows what the driver's shot shows.
expect_shot() {
  local shot=$1 reference=$2 differing=
  for _ in $(seq 1 100); do
    import -window "$window" "$WORK/window/$shot.png"
    differing=$(compare -metric AE "$WORK/window/$shot.png" "$reference" null: 2>&1) || true
    [[ "$differing" == 0 ]] && return 0
    sleep 0.2
  done
  fail "the window differs from $reference in $differing pixels (see $WORK/window)"
}

# Closes the host window as a window manager's close button does; the program must end with 0
# within 10 s.
close_window() {
  local pid=$1 name=$2
  python3 "$SOURCE_DIR/tests/e2e/x-close-window.py" "$window"
  for _ in $(seq 1 100); do kill -0 "$pid" 2> /dev/null || break; sleep 0.1; done
  kill -0 "$pid" 2> /dev/null && fail "$name still runs after its window was closed"
  wait "$pid" || fail "$name ended with $? after its window was closed"
  echo "closed: $name ended with 0"
}

if [[ "$PART" == pc ]]; then
  rm -rf "$WORK"
  mkdir -p "$SYSTEM" "$WORK/window"
  printf '[machine]\nkind=PC\ncodepage=932\n' > "$PC/machine.ini"
  # The close button's strip, as the navigator's own picture test draws it: five 120 x 40
  # frames, the normal one green with a white bar.
  python3 - "$SYSTEM/close.bmp" <<'STRIP'
import struct, sys
width, height = 600, 40
def pixel(x, y):
    if x // 120 != 0:
        return 0x800000 + (x // 120) * 0x20
    return 0xFFFFFF if 16 <= y < 24 and 20 <= x % 120 < 100 else 0x208040
rows = b"".join(b"".join(struct.pack("<BBB", p & 0xFF, p >> 8 & 0xFF, p >> 16) for p in map(lambda x: pixel(x, y), range(width)))
                for y in reversed(range(height)))
with open(sys.argv[1], "wb") as out:
    out.write(b"BM" + struct.pack("<IHHI", 54 + len(rows), 0, 0, 54))
    out.write(struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(rows), 2835, 2835, 0, 0) + rows)
STRIP
  printf '[DIALOG]\r\nTITLE=Error\r\nBTNBMP=close.bmp\r\n[MESSAGE]\r\n01=One line\r\n' > "$SYSTEM/KivNavi_00000005.txt"
  cp "$BIN/KivNavi" "$SYSTEM/KivNavi"
  start_xvfb "$WORK"
  pids+=($XVFB_PID)
  (cd "$SYSTEM" && KIV_DISPLAY=window KIV_ROOT="$PC" exec ./KivNavi 'C:\Kiv\VUVUDUZ\KivNavi_00000005.txt') \
    > "$WORK/navi.log" 2>&1 &
  navi=$!
  pids+=($navi)
  window=$(timeout 60 xdotool search --sync --pid "$navi" --name '^NELVO_KIVNAVIMSG$' | head -n 1) || true
  [[ -n "$window" ]] || fail "no host window: $(cat "$WORK/navi.log")"
  golden="$SOURCE_DIR/pc-tools/KivNavi/tests/golden/button.png"
  size=$(xdotool getwindowgeometry "$window" | sed -n 's/^ *Geometry: //p')
  [[ "$size" == "$(identify -format '%wx%h' "$golden")" ]] || fail "the host window is $size"
  # The message window stands partly left of the screen; its host window is brought onto it.
  position=$(xdotool getwindowgeometry "$window" | sed -n 's/^ *Position: \([-0-9]*,[-0-9]*\).*/\1/p')
  [[ "$position" == 0,* ]] || fail "the host window stands at $position, not at the screen's left edge"
  expect_shot message "$golden"
  echo "message: the window equals the message window's headless picture"
  close_window "$navi" "the navigator"
  [[ ! -e "$SYSTEM/KivNavi_00000005.txt" ]] || fail "the message file stays"
  echo "PASSED (${SECONDS} s)"
  exit 0
fi

rm -rf "$WORK"
mkdir -p "$WORK/reference" "$WORK/window"
make_example_pc "$PC" REALTIME
make_example_data_server "$PC"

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

start_xvfb "$WORK"
pids+=($XVFB_PID)
(cd "$TERMINAL/device/KIV/BIN" && KIV_DISPLAY=window KIV_CLOCK=real KIV_ROOT="$TERMINAL" exec ./KivMenu) \
  > "$WORK/menu.log" 2>&1 &
menu=$!
pids+=($menu)
window=$(timeout 60 xdotool search --sync --pid "$menu" --name '^Terminal' | head -n 1) || true
[[ -n "$window" ]] || fail "no host window: $(cat "$WORK/menu.log")"
xdotool windowfocus --sync "$window"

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
  expect_shot "$shot" "$WORK/reference/$shot.png"
  echo "$shot: the window equals the driver's shot"
done

close_window "$menu" "the menu program"

rows=$(sqlite3 -cmd '.timeout 20000' "$BOOK" 'SELECT Code, Item, Price, Qty, Total FROM Orders ORDER BY Code, rowid;')
[[ "$rows" == $'1001|Green tea|120|5|600\n1001|Green tea|120|5|600\n1002|Coffee|150|12|1800\n1002|Coffee|150|12|1800' ]] ||
  fail "rows: $rows"
echo "rows: each entry of the driver's run and of the window's in the data server"
echo "PASSED (${SECONDS} s)"
