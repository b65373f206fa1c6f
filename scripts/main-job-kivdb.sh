#!/usr/bin/env bash
# The data server part of the main job: KivDB on the PC machine's embedded default (a book
# mapped to an SQLite file), a few requests as a terminal sends them, the rows read back with
# sqlite3, then the server closed by its window title. Ends with 3 when the terminal's screen
# script failed, 4 when the rows of its two entries are not all stored.
#   main-job-kivdb.sh <build dir> <PC machine folder>
set -euo pipefail
BUILD_DIR=$(realpath "$1")
PC=$(realpath "$2")
SYSTEM="$PC/C/Kiv/VUVUDUZ"

mkdir -p "$SYSTEM/en" "$PC/C/Data/append"
cp "$BUILD_DIR/bin/KivDB" "$SYSTEM/KivDB"
# The generator wrote [SERVER] REALTIME and [REALTIME] PORT; the server's own keys join them.
if ! grep -q '^PORT=[0-9]' "$SYSTEM/KivDB.ini" 2>/dev/null; then
  echo "KivDB.ini has no port from the generator" >&2
  exit 1
fi
PORT=$(sed -n 's/^PORT=\([0-9]*\).*/\1/p' "$SYSTEM/KivDB.ini" | head -n 1)
printf '[LOG]\r\nPATH=Log\r\n[DBMAP]\r\nROOT01=C:\\Data\r\n[FILE_APPEND]\r\nROOT01=C:\\Data\\append\r\n' >> "$SYSTEM/KivDB.ini"
echo "KivDB.ini:"
tr -d '\r' < "$SYSTEM/KivDB.ini"
printf '[MESSAGE]\r\n8103=The data source could not be reached.\r\n8105=The statement was refused.\r\n' \
  > "$SYSTEM/en/KivMsgDM.ini"
rm -f "$PC/C/Data/Orders.sqlite"
sqlite3 "$PC/C/Data/Orders.sqlite" 'CREATE TABLE Orders (Code TEXT, Item TEXT, Price TEXT, Qty TEXT, Total TEXT, Stamp TEXT);'

echo "Starting KivDB on port $PORT (books in C:\\Data become SQLite files)"
KIV_ROOT="$PC" LD_LIBRARY_PATH="$BUILD_DIR/bin" "$SYSTEM/KivDB" &
server=$!
trap 'kill "$server" 2>/dev/null || true' EXIT

# The PC's time, as a terminal asks for it (and a wait until the server answers).
python3 - "$PORT" <<'PY'
import socket, sys, time
port = int(sys.argv[1])

def exchange(payload):
    for _ in range(200):
        try:
            s = socket.create_connection(("127.0.0.1", port), timeout=10)
            break
        except OSError:
            time.sleep(0.05)
    else:
        sys.exit("KivDB does not answer on port %d" % port)
    s.sendall(payload)
    reply = b""
    while True:
        chunk = s.recv(4096)
        if not chunk:
            return reply
        reply += chunk

def wide(text):
    return text.encode("utf-16-le") + b"\0\0"

t = exchange(wide("TIME_GET"))
fields = [int.from_bytes(t[i:i + 2], "little") for i in range(0, 16, 2)]
print("TIME_GET -> %d bytes: %04d/%02d/%02d %02d:%02d:%02d.%03d" % (len(t), fields[0], fields[1], fields[3], *fields[4:]))
PY

# The terminal: the generated application screen, run from a script; every committed entry is
# sent to the server at once.
status=0
"$(dirname "$0")/main-job-terminal.sh" "$BUILD_DIR" "$PC" || status=3

echo "Rows in C:\\Data\\Orders.sqlite (sqlite3):"
sqlite3 "$PC/C/Data/Orders.sqlite" 'SELECT Code, Item, Price, Qty, Total, Stamp FROM Orders ORDER BY Code;'
rows=$(sqlite3 "$PC/C/Data/Orders.sqlite" 'SELECT count(*) FROM Orders;')
if [[ $status -eq 0 && $rows -ne 2 ]]; then
  echo "Stored $rows rows where the terminal committed 2 entries" >&2
  status=4
fi

"$BUILD_DIR/bin/kivmsg" --root "$PC" post --title NELVO_KIVDB 16 >/dev/null
for _ in $(seq 1 100); do
  kill -0 "$server" 2>/dev/null || break
  sleep 0.1
done
trap - EXIT
wait "$server" 2>/dev/null || true
echo "KivDB closed; its day log:"
iconv -f UTF-16LE -t UTF-8 "$SYSTEM"/Log/*_KivDB.log | tr -d '\r' | sed 's/^\xEF\xBB\xBF//' | head -n 20 || true  # head ends the pipe early
exit "$status"
