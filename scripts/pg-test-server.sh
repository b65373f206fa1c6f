#!/usr/bin/env bash
# A private PostgreSQL server for tests, on loopback only, trusting local connections.
#   pg-test-server.sh start <dir> <port> [durable]
#                                          initdb into <dir>/data, start, wait until it answers;
#                                          <dir>'s parent must be open to the server's user; tests
#                                          skip the disk syncs, "durable" keeps them (benchmarks)
#   pg-test-server.sh run <dir> <port>     initdb into <dir>/data when it is not there, then become
#                                          the server (same process id): started as a direct child,
#                                          it keeps the caller's parent-death signal, so it ends
#                                          with the process that started it (tests)
#   pg-test-server.sh stop <dir>           stop it at once (the folder is the caller's to remove)
# The superuser is "kiv"; the socket lies in <dir>. As root the server runs as an unprivileged
# user (postgres when it exists, else nobody), which then owns <dir>.
set -euo pipefail

usage() { echo "usage: $0 start <dir> <port> [durable] | run <dir> <port> | stop <dir>" >&2; exit 2; }
[[ $# -ge 2 ]] || usage
command=$1
dir=$2

bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
[[ -n "$bin" && -x "$bin/pg_ctl" ]] || { echo "PostgreSQL server programs not found" >&2; exit 1; }

run_as_owner=()
if [[ $(id -u) -eq 0 ]]; then
  owner=postgres
  id -u "$owner" >/dev/null 2>&1 || owner=nobody
  run_as_owner=(runuser -u "$owner" --)
fi

# A fresh cluster is a copy of one initdb made once per server version and user (initdb takes
# seconds, the copy a fraction of one); the template appears whole by a rename or not at all.
template_root=${TMPDIR:-/tmp}/kiv-pg-template-$(basename "$(dirname "$bin")")-$(id -u)
make_template() {
  [[ -f "$template_root/data/PG_VERSION" ]] && return 0
  local scratch
  scratch=$(mktemp -d "$template_root.XXXXXX")
  chmod 700 "$scratch"
  if [[ ${#run_as_owner[@]} -gt 0 ]]; then chown "$owner" "$scratch"; fi
  if ! "${run_as_owner[@]}" "$bin/initdb" -D "$scratch/data" -U kiv --auth=trust -E UTF8 --no-sync \
      >"$scratch/initdb.log" 2>&1; then
    cat "$scratch/initdb.log" >&2
    rm -rf "$scratch"
    exit 1
  fi
  # Another test may have made it meanwhile: then this copy goes.
  mv -T "$scratch" "$template_root" 2>/dev/null || rm -rf "$scratch"
}

init_data() {
  mkdir -p "$dir"
  chmod 700 "$dir"
  if [[ ${#run_as_owner[@]} -gt 0 ]]; then chown "$owner" "$dir"; fi
  make_template
  cp -a "$template_root/data" "$dir/data"
}

case "$command" in
  start)
    [[ ($# -eq 3 || ($# -eq 4 && "$4" == durable)) && "$3" =~ ^[0-9]+$ ]] || usage
    port=$3
    sync="-c fsync=off -c synchronous_commit=off"
    if [[ $# -eq 4 ]]; then sync=""; fi
    init_data
    "${run_as_owner[@]}" "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 120 \
      -o "-c listen_addresses=127.0.0.1 -p $port -k $dir $sync" start >/dev/null
    ;;
  run)
    [[ $# -eq 3 && "$3" =~ ^[0-9]+$ ]] || usage
    port=$3
    [[ -d "$dir/data" ]] || init_data
    # setpriv changes the user without a process of its own in between; the kernel clears the
    # parent-death signal on that change, so it is set again.
    as_owner=()
    if [[ $(id -u) -eq 0 ]]; then
      as_owner=(setpriv --reuid="$owner" --regid="$owner" --init-groups --pdeathsig keep --)
    fi
    exec "${as_owner[@]}" "$bin/postgres" -D "$dir/data" -c listen_addresses=127.0.0.1 -p "$port" -k "$dir" \
      -c fsync=off -c synchronous_commit=off >>"$dir/server.log" 2>&1
    ;;
  stop)
    [[ -d "$dir/data" ]] || exit 0
    "${run_as_owner[@]}" "$bin/pg_ctl" -D "$dir/data" -m immediate -w -t 120 stop >/dev/null
    ;;
  *) usage ;;
esac
