#!/usr/bin/env bash
# A throwaway PostgreSQL cluster for the test run: `start STATE` makes one in a new temporary
# folder (initdb as an unprivileged user when run as root, trust on a socket folder only, no TCP
# port, unless PG_TCP_PORT names a loopback port to listen on as well) and writes the address of
# its maintenance database to STATE/address; `stop STATE` stops it and removes the folder.
# Nothing is left behind.
set -euo pipefail
action="${1:?start or stop}"
state="${2:?state folder}"
bin="$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)"
[ -x "$bin/initdb" ] || { echo "PostgreSQL's server is not installed (scripts/bootstrap installs it)" >&2; exit 1; }

as_owner() {
  if [ "$(id -u)" = 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

case "$action" in
  start)
    "$0" stop "$state" 2>/dev/null || true
    mkdir -p "$state"
    dir="$(mktemp -d /tmp/ordovan-pg.XXXXXX)"
    chmod 755 "$dir"
    [ "$(id -u)" = 0 ] && chown postgres: "$dir"
    echo "$dir" > "$state/folder"
    as_owner "$bin/initdb" -D "$dir/data" -U ordovan -A trust -E UTF8 --locale=C.UTF-8 --no-sync >"$dir/initdb.log" 2>&1 ||
      { cat "$dir/initdb.log" >&2; exit 1; }
    as_owner "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
      -o "-k $dir -c listen_addresses='${PG_TCP_PORT:+127.0.0.1}' ${PG_TCP_PORT:+-p $PG_TCP_PORT} ${PG_DURABLE:+-c fsync=on}${PG_DURABLE:--c fsync=off -c synchronous_commit=off} -c max_connections=200" start >/dev/null ||
      { cat "$dir/server.log" >&2; exit 1; }
    echo "postgresql:///postgres?host=$dir&user=ordovan${PG_TCP_PORT:+&port=$PG_TCP_PORT}" > "$state/address"
    ;;
  stop)
    [ -f "$state/folder" ] || exit 0
    dir="$(cat "$state/folder")"
    if [ -d "$dir/data" ]; then as_owner "$bin/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true; fi
    rm -rf "$dir" "$state/folder" "$state/address"
    ;;
  *) echo "usage: $0 start|stop STATE" >&2; exit 2 ;;
esac
