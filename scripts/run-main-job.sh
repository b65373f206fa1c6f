#!/usr/bin/env bash
# The main job: runs the system's road as far as it is built, on the design in examples/.
# On a PC machine made under the build folder, the generator reads the design, checks its names
# and writes the terminal's file set, the transfer scripts and its trace; the link program sends
# the application and the master file to a simulated terminal; then the data server starts on
# the settings the generator wrote and answers a terminal's real-time requests. It ends with a
# summary of its four steps; a failed step ends the job with the step's number as exit code.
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
# A test's run gives the data server a port it found free (KIV_MAIN_JOB_PORT), so that it never
# answers the terminals of a data server the user runs beside it; a user's run keeps the example's.
if [[ -n "${KIV_MAIN_JOB_PORT:-}" ]]; then
  sed -i "s/^PORT=[0-9]*/PORT=$KIV_MAIN_JOB_PORT/" "$PC/C/Kiv/APPMAN/en/KivGene.ini"
fi
# KivGene lives in the installation's APPMAN folder beside its language folder with KivGene.ini.
cp "$BUILD_DIR/bin/KivGene" "$PC/C/Kiv/APPMAN/KivGene"

STEPS=("design generated" "files sent, matching by SHA-256" "entries typed and scanned" "rows stored")
declare -a RESULT=("not run" "not run" "not run" "not run")
declare -a WHERE=("" "" "" "")
failed=0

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

staged=$(find "$PC/C/Data/WORK/HTSEND" -mindepth 2 -maxdepth 2 -type d -name INI 2>/dev/null | head -n 1)
WHERE[0]="${staged:-no staged set}, scripts in $PC/C/Kiv/VUVUDUZ"
if [[ $code -eq 0 && -n "$staged" ]] && ls "$PC"/C/Kiv/VUVUDUZ/ApRcv*.scr > /dev/null 2>&1; then
  RESULT[0]=ok
else
  RESULT[0]=failed
  failed=1
fi

if [[ $failed -eq 0 ]]; then
  if "$SOURCE_DIR/scripts/main-job-link.sh" "$BUILD_DIR" "$PC"; then
    RESULT[1]=ok
  else
    RESULT[1]=failed
    failed=2
  fi
  received=$( (find "$BUILD_DIR/main-job/terminal-files" -type f 2>/dev/null || true) | wc -l)
  WHERE[1]="$received files on the terminal in $BUILD_DIR/main-job/terminal-files"
fi

if [[ $failed -eq 0 ]]; then
  set +e
  "$SOURCE_DIR/scripts/main-job-kivdb.sh" "$BUILD_DIR" "$PC"
  data=$?
  set -e
  # main-job-kivdb.sh ends with 3 when the terminal's screen script failed, 4 when rows are
  # missing, another code when the data server did not answer.
  case $data in
    0) RESULT[2]=ok; RESULT[3]=ok ;;
    3) RESULT[2]=failed; failed=3 ;;
    4) RESULT[2]=ok; RESULT[3]=failed; failed=4 ;;
    *) RESULT[3]="failed (no data server)"; failed=4 ;;
  esac
  shots=$( (ls "$BUILD_DIR/main-job/shots" 2>/dev/null || true) | wc -l)
  WHERE[2]="$shots PNGs in $BUILD_DIR/main-job/shots"
  WHERE[3]="$PC/C/Data/Orders.sqlite"
fi

echo
echo "Summary of the main job:"
for i in 0 1 2 3; do
  printf '  %d %-34s %-8s %s\n' $((i + 1)) "${STEPS[$i]}" "${RESULT[$i]}" "${WHERE[$i]}"
done
echo "  Logs: $PC/C/Temp (generator trace), $BUILD_DIR/main-job/terminal.log (test terminal)," \
  "$BUILD_DIR/main-job/kivlink-boxes.log (link boxes), $PC/C/Kiv/VUVUDUZ/Log (data server)"
if [[ $failed -ne 0 ]]; then
  echo "Main job failed at step $failed: ${STEPS[$((failed - 1))]}"
  exit "$failed"
fi
echo "Main job done: all 4 steps ok."
