#!/usr/bin/env bash
# A throwaway PostgreSQL cluster for the test run: `start STATE` makes one in a new temporary
# folder (initdb as an unprivileged user when run as root, trust on a socket folder only, no TCP
# port, unless PG_TCP_PORT names a loopback port to listen on as well) and writes the address of
# its maintenance database to STATE/address; `stop STATE` stops it and removes the folder.
# Nothing is left behind.
# With PG_PASSWORD_ROLE set, the cluster also has a role of that name that logs in with a
# password only (scram-sha-256, on the socket and on loopback; every other role keeps trust),
# owning a database of the same name: its address goes to STATE/password_address and its random
# password to STATE/password (mode 0600), never onto a command line.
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
    # Tests throw the cluster away: they need no durability. A benchmark asks for it (PG_DURABLE).
    durability="-c fsync=off -c synchronous_commit=off"
    [ -n "${PG_DURABLE:-}" ] && durability=""
    as_owner "$bin/initdb" -D "$dir/data" -U ordovan -A trust -E UTF8 --locale=C.UTF-8 --no-sync >"$dir/initdb.log" 2>&1 ||
      { cat "$dir/initdb.log" >&2; exit 1; }
    as_owner "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
      -o "-k $dir -c listen_addresses='${PG_TCP_PORT:+127.0.0.1}' ${PG_TCP_PORT:+-p $PG_TCP_PORT} $durability -c max_connections=200" start >/dev/null ||
      { cat "$dir/server.log" >&2; exit 1; }
    echo "postgresql:///postgres?host=$dir&user=ordovan${PG_TCP_PORT:+&port=$PG_TCP_PORT}" > "$state/address"
    if [ -n "${PG_PASSWORD_ROLE:-}" ]; then
      role="$PG_PASSWORD_ROLE"
      [[ "$role" =~ ^[a-z_][a-z0-9_]*$ ]] || { echo "PG_PASSWORD_ROLE must be a plain lower-case name" >&2; exit 1; }
      ( umask 077; head -c 24 /dev/urandom | base64 | tr -d '/+=\n' > "$state/password" )
      # The first matching line decides: the role's lines go before initdb's trust lines.
      hba="$dir/data/pg_hba.conf"
      { printf 'local all %s scram-sha-256\nhost all %s 127.0.0.1/32 scram-sha-256\nhost all %s ::1/128 scram-sha-256\n' \
          "$role" "$role" "$role"; cat "$hba"; } > "$hba.new"
      mv "$hba.new" "$hba"
      [ "$(id -u)" = 0 ] && chown postgres: "$hba"
      # The statement travels on standard input, so the password is on no process's command line.
      { printf "CREATE ROLE %s LOGIN PASSWORD '%s';\n" "$role" "$(cat "$state/password")"
        printf 'CREATE DATABASE %s OWNER %s;\n' "$role" "$role"; } |
        "$bin/psql" -X -q -v ON_ERROR_STOP=1 -h "$dir" ${PG_TCP_PORT:+-p $PG_TCP_PORT} -U ordovan -d postgres >/dev/null
      as_owner "$bin/pg_ctl" -D "$dir/data" reload >/dev/null
      echo "postgresql:///$role?host=$dir&user=$role${PG_TCP_PORT:+&port=$PG_TCP_PORT}" > "$state/password_address"
    fi
    ;;
  stop)
    [ -f "$state/folder" ] || exit 0
    dir="$(cat "$state/folder")"
    if [ -d "$dir/data" ]; then as_owner "$bin/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true; fi
    rm -rf "$dir" "$state/folder" "$state/address" "$state/password" "$state/password_address"
    ;;
  *) echo "usage: $0 start|stop STATE" >&2; exit 2 ;;
esac
