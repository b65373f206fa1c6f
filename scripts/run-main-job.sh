#!/usr/bin/env bash
# The main job: runs the system's road as far as it is built, on the design in examples/.
# Today that is the generator's front half on a PC machine made under the build folder: it reads
# the design, checks its sheet and field names and writes its call-tree trace; the application
# files come with the generator's output chain.
set -euo pipefail
BUILD_DIR=$(realpath "${1:-build}")
SOURCE_DIR=$(realpath "$(dirname "$0")/..")
PC="$BUILD_DIR/main-job/pc"

rm -rf "$PC"
mkdir -p "$PC/C/design" "$PC/C/Temp/KivStacklog" "$PC/C/Data" "$PC/C/Kiv"
printf '[machine]\nkind=PC\ncodepage=932\n' > "$PC/machine.ini"
cp "$SOURCE_DIR/examples/design/Orders.ini" "$PC/C/design/Orders.ini"

echo "PC machine: $PC"
echo "Running: KivGene C:\\design\\Orders.ini"
set +e
KIV_ROOT="$PC" "$BUILD_DIR/bin/KivGene" 'C:\design\Orders.ini'
code=$?
set -e
echo "KivGene exit code: $code"

log="$PC/C/Temp/Stacklog_KivGene.log"
if [[ -f "$log" ]]; then
  echo "Call-tree trace ($log), first lines:"
  iconv -f UTF-16LE -t UTF-8 "$log" | tr -d '\r' | head -n 40
  echo
fi
"$SOURCE_DIR/scripts/main-job-kivdb.sh" "$BUILD_DIR" "$PC"
exit "$code"
