#!/usr/bin/env bash
# The main job: runs the system's road as far as it is built, on the design in examples/.
# On a PC machine made under the build folder, the generator reads the design, checks its names
# and writes the terminal's file set, the transfer scripts and its trace; the link program sends
# the application and the master file to a simulated terminal; then the data server starts on
# the settings the generator wrote and answers a terminal's real-time requests.
set -euo pipefail
BUILD_DIR=$(realpath "${1:-build}")
SOURCE_DIR=$(realpath "$(dirname "$0")/..")
PC="$BUILD_DIR/main-job/pc"

rm -rf "$PC"
mkdir -p "$PC/C/design" "$PC/C/Temp/KivStacklog" "$PC/C/Data" "$PC/C/Kiv"
printf '[machine]\nkind=PC\ncodepage=932\n' > "$PC/machine.ini"
cp "$SOURCE_DIR/examples/design/Orders.ini" "$PC/C/design/Orders.ini"
# The PC's data folder with the master file of the design's master sheet (USERDATA\MT).
cp -r "$SOURCE_DIR/examples/data/." "$PC/C/Data/"
# The installation's terminal templates (GENEMAN) and the PC-side folder of the scripts.
cp -r "$SOURCE_DIR/examples/system/." "$PC/C/Kiv/"
mkdir -p "$PC/C/Kiv/VUVUDUZ"
# KivGene lives in the installation's APPMAN folder beside its language folder with KivGene.ini.
cp "$BUILD_DIR/bin/KivGene" "$PC/C/Kiv/APPMAN/KivGene"

echo "PC machine: $PC"
echo "Running: KivGene C:\\design\\Orders.ini"
set +e
KIV_ROOT="$PC" LD_LIBRARY_PATH="$BUILD_DIR/bin" "$PC/C/Kiv/APPMAN/KivGene" 'C:\design\Orders.ini'
code=$?
set -e
echo "KivGene exit code: $code"

echo "Written by KivGene (bytes, path on drive C:):"
(cd "$PC/C" && find Data Kiv/VUVUDUZ -type f -printf '%8s  %p\n' | sort -k2)
for script in "$PC"/C/Kiv/VUVUDUZ/ApRcv*.scr; do
  [[ -f "$script" ]] || continue
  echo "$(basename "$script"):"
  iconv -f CP932 -t UTF-8 "$script" | tr -d '\r'
done

log="$PC/C/Temp/Stacklog_KivGene.log"
if [[ -f "$log" ]]; then
  echo "Call-tree trace ($log), first lines:"
  iconv -f UTF-16LE -t UTF-8 "$log" | tr -d '\r' | head -n 40 || true  # head ends the pipe early
  echo
fi
"$SOURCE_DIR/scripts/main-job-link.sh" "$BUILD_DIR" "$PC"
"$SOURCE_DIR/scripts/main-job-kivdb.sh" "$BUILD_DIR" "$PC"
exit "$code"
