#!/usr/bin/env bash
# The data server part of the main job: KivDB on the PC machine's embedded default (a book
# mapped to an SQLite file), a few requests as a terminal sends them, the rows read back with
# sqlite3, then the server closed by its window title.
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
sqlite3 "$PC/C/Data/Orders.sqlite" 'CREATE TABLE Orders (Code TEXT, Item TEXT, Qty TEXT, Stamp TEXT);'

echo "Starting KivDB on port $PORT (books in C:\\Data become SQLite files)"
KIV_ROOT="$PC" LD_LIBRARY_PATH="$BUILD_DIR/bin" "$SYSTEM/KivDB" &
server=$!
trap 'kill "$server" 2>/dev/null || true' EXIT

# The terminal's side is played from the generated application INI: its output definition
# gives the command, the connection string and the template; the values stand for a scan.
python3 - "$PORT" "$PC/C/Data/SPEC/Shop/9/Orders.ini" <<'PY'
import socket, sys, time
port = int(sys.argv[1])

def section(path, name):
    values, inside = {}, False
    for line in open(path, encoding="utf-16").read().splitlines():
        if line.startswith("["):
            inside = line == "[%s]" % name
        elif inside and "=" in line:
            key, value = line.split("=", 1)
            values[key] = value
    return values

output = section(sys.argv[2], "OUTPUT_01")
book = output["ARG1"]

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
for code, item, qty in (("A-100", "Bolt", "5"), ("B-200", "O'Neil nut", "12")):
    request = "\t".join([output["CMD"], book, output["ARG2"], output["ARG3"], code, item, qty, "20261217"])
    r = exchange(wide(request))
    print("%s %s -> %s" % (output["CMD"], code, "empty reply: stored" if r == b"\0\0" else repr(r[:-2].decode("utf-16-le"))))
r = exchange(wide("ODBC_SELECT_W\t%s\tSELECT Code, Item, Qty FROM [Orders$] ORDER BY Code" % book))
print("ODBC_SELECT_W -> %r" % r[:-2].decode("utf-16-le"))
PY

echo "Rows in C:\\Data\\Orders.sqlite (sqlite3):"
sqlite3 "$PC/C/Data/Orders.sqlite" 'SELECT Code, Item, Qty, Stamp FROM Orders ORDER BY Code;'

"$BUILD_DIR/bin/kivmsg" --root "$PC" post --title NELVO_KIVDB 16 >/dev/null
for _ in $(seq 1 100); do
  kill -0 "$server" 2>/dev/null || break
  sleep 0.1
done
trap - EXIT
wait "$server" 2>/dev/null || true
echo "KivDB closed; its day log:"
iconv -f UTF-16LE -t UTF-8 "$SYSTEM"/Log/*_KivDB.log | tr -d '\r' | sed 's/^\xEF\xBB\xBF//' | head -n 20
