# Sourced by end-to-end scripts: a PC machine that ran the generator on the example design, and a
# terminal machine holding the INI set it made. Expects BIN (the build's bin/) and SOURCE_DIR.
#   make_example_pc <PC folder> [<output>]: the design with file output instead of real-time output
#     (or the output named, e.g. REALTIME), the installation's folders with a free port for the
#     data server, KivGene's run.
#   make_example_data_server <PC folder>: KivDB set up for the example's real-time output (BOOK
#     names its SQLite book).
#   make_example_terminal <terminal folder> <PC folder>: \KIV with the generated set, the example
#     bitmaps, master file and exec program, group 001 and terminal 002 on the IO box with the
#     cradle send on, a flash disk.
#   start_xvfb <work folder>: a virtual X server of the script's own (Xvfb), DISPLAY exported, its
#     pid in XVFB_PID.
# An entry of the application: a code of the master file (Item and Price looked up), Enter, a
# quantity, Enter (Total = Qty x Price from the exec program, the entry stored).

utf16() { printf '\xff\xfe'; printf "$1" | iconv -f UTF-8 -t UTF-16LE; }
fail() { echo "FAILED: $*" >&2; exit 1; }

make_example_pc() {
  local pc=$1 output=${2:-FILE}
  mkdir -p "$pc/C/design" "$pc/C/Data" "$pc/C/Temp" "$pc/C/Kiv/VUVUDUZ"
  printf '[machine]\nkind=PC\ncodepage=932\n' > "$pc/machine.ini"
  iconv -f UTF-16LE -t UTF-8 "$SOURCE_DIR/examples/design/Orders.ini" | sed "s/^OUTPUT=REALTIME/OUTPUT=$output/" |
    iconv -f UTF-8 -t UTF-16LE > "$pc/C/design/Orders.ini"
  cp -r "$SOURCE_DIR/examples/system/." "$pc/C/Kiv/"
  # The data server listens on a port found free, never on the example's (a server the user runs
  # would find it taken): the generator writes it into KivDB.ini and the real-time output alike.
  local port
  port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  sed -i "s/^PORT=[0-9]*/PORT=$port/" "$pc/C/Kiv/APPMAN/en/KivGene.ini"
  cp "$BIN/KivGene" "$pc/C/Kiv/APPMAN/KivGene"
  KIV_ROOT="$pc" "$pc/C/Kiv/APPMAN/KivGene" 'C:\design\Orders.ini' > /dev/null || fail "KivGene"
}

# The PC's data server for the example's real-time output: KivDB in the system folder with its book
# folder mapped, the book's Orders table made in SQLite. Sets BOOK to the book's file.
make_example_data_server() {
  local pc=$1
  local system="$pc/C/Kiv/VUVUDUZ"
  cp "$BIN/KivDB" "$system/KivDB"
  printf '[LOG]\r\nPATH=Log\r\n[DBMAP]\r\nROOT01=C:\\Data\r\n' >> "$system/KivDB.ini"
  BOOK="$pc/C/Data/Orders.sqlite"
  sqlite3 "$BOOK" 'CREATE TABLE Orders (Code TEXT, Item TEXT, Price TEXT, Qty TEXT, Total TEXT, Stamp TEXT);'
}

make_example_terminal() {
  local terminal=$1 pc=$2
  local kiv="$terminal/device/KIV"
  mkdir -p "$kiv/BIN" "$kiv/INI" "$kiv/BMP" "$kiv/MT" "$kiv/SYSINI" "$kiv/WORK" "$terminal/device/FlashDisk"
  printf '[machine]\nkind=terminal\ncodepage=932\n' > "$terminal/machine.ini"
  cp "$pc/C/Data/WORK/HTSEND/9/INI/"*.ini "$kiv/INI/"
  cp "$SOURCE_DIR/examples/system/GENEMAN/9/en/BMP/"*.bmp "$kiv/BMP/"
  cp "$SOURCE_DIR/examples/data/MT/"* "$kiv/MT/"
  cp "$SOURCE_DIR/examples/terminal/BIN/Total" "$kiv/BIN/Total"
  cp -r "$SOURCE_DIR/examples/terminal/Program Files" "$terminal/device/"
  utf16 '[INFO]\r\nGROUP=001\r\nTERM=002\r\n[COMM]\r\nDEVICE=0\r\nIOBOXSEND=1\r\n' > "$kiv/SYSINI/_System.ini"
}

start_xvfb() {
  local work=$1
  # No key repeats: a loaded machine may hold a typed key long enough for the server to repeat it.
  Xvfb -displayfd 1 -screen 0 640x480x24 -nolisten tcp -ardelay 30000 > "$work/xvfb.display" 2> "$work/xvfb.log" &
  XVFB_PID=$!
  for _ in $(seq 1 200); do [[ -s "$work/xvfb.display" ]] && break; sleep 0.1; done
  [[ -s "$work/xvfb.display" ]] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
  export DISPLAY=":$(head -n 1 "$work/xvfb.display")"
}

# True when a window of that title exists on the machine.
has_window() { [[ -n "$(KIV_ROOT="$1" "$BIN/kivmsg" --root "$1" find --title "$2" 2> /dev/null)" ]]; }
# Waits (30 s at most) until has_window gives want (0: there, 1: gone).
await_window() {
  local root=$1 title=$2 want=${3:-0}
  for _ in $(seq 1 300); do
    if has_window "$root" "$title"; then [[ $want == 0 ]] && return 0; else [[ $want == 1 ]] && return 0; fi
    sleep 0.1
  done
  fail "window $title $([[ $want == 0 ]] && echo 'did not come' || echo 'did not go')"
}
