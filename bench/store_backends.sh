#!/usr/bin/env bash
# The firm workspace on this computer (SQLite) beside the same workspace in a PostgreSQL database
# over loopback TCP, in one run: a generated workspace of N matters (default 10,000) is copied
# with `ordovan store migrate`, then each figure is taken on both, each command a fresh process:
#   migrate   the copy itself (SQLite -> PostgreSQL)
#   add-call  one call added (median of 3)
#   open      `POST /api/open` against `ordovan serve` (the rail's opening answer; median of 3)
#   list      `ordovan list` (median of 3)
#   show      `ordovan show` of one matter (median of 3)
#   search    `ordovan search` of a surname one matter in twenty has, and of a phrase on a line of
#             every transcript (median of 3)
# Usage: bench/store_backends.sh [BUILD_DIR=build] [N=10000]
# Figures: wall seconds and peak resident MB of the ordovan process (open: seconds of the request).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:-build}" && pwd)"
n="${2:-10000}"
ordovan="$build/ordovan"
root="$(mktemp -d /tmp/ordovan-bench.XXXXXX)"
chmod 755 "$root"
server_pid=
cleanup() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
  "$here/../tests/support/pg_cluster.sh" stop "$root/pg" || true
  rm -rf "$root"
}
trap cleanup EXIT
export TZ=UTC
unset DBUS_SESSION_BUS_ADDRESS DISPLAY WAYLAND_DISPLAY
export XDG_CONFIG_HOME="$root/config"

# shellcheck source=bench/lib/measure.sh
source "$here/lib/measure.sh"
write_call "$root/call.txt"
# The median of three runs of a command that prints one figure.
median_of_3_printed() {
  local a b c
  a=$("$@"); b=$("$@"); c=$("$@")
  printf '%s\n%s\n%s\n' "$a" "$b" "$c" | sort -n | sed -n 2p
}
row() { printf '%-9s %18s %18s\n' "$@"; }

# One opening of the rail through browser mode; prints seconds.
open_once() {
  local store_args=("$@")
  "$ordovan" --data-dir "$root/data" "${store_args[@]}" serve --port 0 --workspace firm >"$root/serve.out" 2>&1 &
  server_pid=$!
  local address=
  for _ in $(seq 1 200); do
    address="$(grep -o 'http://127.0.0.1:[0-9]*/?token=[A-Za-z0-9_-]*' "$root/serve.out" | head -n 1 || true)"
    [ -n "$address" ] && break
    sleep 0.05
  done
  local base="${address%%/?token=*}" token="${address##*token=}"
  curl -s -o /dev/null -w '%{time_total}\n' -H "X-Ordovan-Token: $token" -H 'Content-Type: application/json' \
    -d '{"workspace": "firm"}' "$base/api/open"
  kill "$server_pid"; wait "$server_pid" 2>/dev/null || true; server_pid=
}

# The PostgreSQL server on a loopback port, as a workstation would reach a server.
port=$((20000 + $$ % 20000))
PG_DURABLE=1 PG_TCP_PORT=$port "$here/../tests/support/pg_cluster.sh" start "$root/pg"
admin="$(cat "$root/pg/address")"
psql -q "$admin" -c "CREATE DATABASE bench" >/dev/null
pg="postgresql://ordovan@127.0.0.1:$port/bench"

mkdir -p "$root/data" "$root/config" "$root/gen-config"
"$build/make_workspace" "$root/data" "$root/gen-config" "$n" >/dev/null
echo "Ordovan store benchmark: $n matters; SQLite file beside PostgreSQL $(psql -tA "$admin" -c 'SHOW server_version') over 127.0.0.1"
row "" "SQLite (s MB)" "PostgreSQL (s MB)"
# A copy migrates, since the desk that migrates opens the database from then on and sets its own
# file aside; the file measured below is the original's.
cp -a "$root/data" "$root/migrated"
row migrate - "$(measure "$ordovan" --data-dir "$root/migrated" store migrate --to "$pg")"

run_both() {
  local what=$1; shift
  row "$what" "$(median_of_3 "$@")" "$(median_of_3 "$@" --store "$pg")"
}
run_both add-call "$ordovan" --data-dir "$root/data" add-call "$root/call.txt" --workspace firm
run_both list "$ordovan" --data-dir "$root/data" list --workspace firm
number="$("$ordovan" --data-dir "$root/data" list --json --workspace firm | python3 -c 'import json, sys; print(json.load(sys.stdin)[0]["no"])')"
run_both show "$ordovan" --data-dir "$root/data" show "$number" --workspace firm
run_both search "$ordovan" --data-dir "$root/data" search quiroga --workspace firm
run_both search "$ordovan" --data-dir "$root/data" search "urgent care" --workspace firm
row open "$(median_of_3_printed open_once)" "$(median_of_3_printed open_once --store "$pg")"
