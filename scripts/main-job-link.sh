#!/usr/bin/env bash
# The link part of the main job: the link program KivLink, on the PC machine, runs the
# generator's transfer scripts ApRcv<type>.scr and MTRecv.scr from its command line; the test
# terminal (kivtermsim) dials it over loopback TCP and receives the staged application and the
# master files. The terminal's files are listed with their SHA-256 beside the PC's.
#   main-job-link.sh <build dir> <PC machine folder>
set -euo pipefail
BUILD_DIR=$(realpath "$1")
PC=$(realpath "$2")
SYSTEM="$PC/C/Kiv/VUVUDUZ"
TERMINAL="$PC/../terminal-files"

script=$(cd "$SYSTEM" && ls ApRcv*.scr 2>/dev/null | head -n 1 || true)
if [[ -z "$script" ]]; then
  echo "No transfer script from the generator: nothing to send"
  exit 1
fi
type=${script#ApRcv}
type=${type%.scr}
PORT=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
cp "$BUILD_DIR/bin/KivLink" "$SYSTEM/KivLink"
printf '[COMMON]\r\nIF=NEW_ETHERNET\r\n[ETHERNET]\r\nPORTNO=%s\r\nMAX_IO=1\r\n' "$PORT" > "$SYSTEM/KivLink.ini"
rm -rf "$TERMINAL"

# One session per script: the application, then the master files (MTRecv.scr).
echo "Sending $script and MTRecv.scr to a simulated terminal over TCP port $PORT: KivLink <script>"
"$BUILD_DIR/bin/kivtermsim" --port "$PORT" --sessions 2 --tree "$TERMINAL" > "$PC/../terminal.log" 2>&1 &
terminal=$!
for sent in "$script" MTRecv.scr; do
  KIV_ROOT="$PC" KIV_MSGBOX_LOG="$PC/../kivlink-boxes.log" LD_LIBRARY_PATH="$BUILD_DIR/bin" "$SYSTEM/KivLink" "$sent"
done
wait "$terminal"
cat "$PC/../terminal.log"
echo "KivLink said: $(sed -n 's/.*text="\([^"]*\)".*/\1/p' "$PC/../kivlink-boxes.log" | tr '\n' ' ')"

echo "Staged on the PC (C:\\Data\\WORK\\HTSEND\\$type\\INI):"
staged=$(cd "$PC/C/Data/WORK/HTSEND/$type/INI" && sha256sum *.ini)
echo "$staged"
received_folder=$(dirname "$(find "$TERMINAL" -name '_MenuFrm.ini' | head -n 1)")
echo "Received by the terminal (${received_folder#"$TERMINAL"}):"
received=$(cd "$received_folder" && sha256sum *.ini)
echo "$received"
if [[ "$staged" != "$received" ]]; then
  echo "The terminal's files differ from the staged ones" >&2
  exit 1
fi
echo "The terminal holds the staged application, byte for byte."
masters=$(cd "$PC/C/Data/MT" && sha256sum *.txt)
received_masters=$(cd "$TERMINAL/WORK/MT" 2>/dev/null && sha256sum *.txt || true)
echo "Master files received by the terminal (\\WORK\\MT):"
echo "$received_masters"
if [[ "$masters" != "$received_masters" ]]; then
  echo "The terminal's master files differ from C:\\Data\\MT" >&2
  exit 1
fi
