#!/usr/bin/env bash
# `ordovan backup` and `ordovan restore` beside the databases' own tools, on the same generated
# workspace of N matters (default 10,000) in one run, each command a fresh process:
#   file        backup: `ordovan backup` beside `sqlite3 .backup`;
#               restore: `ordovan restore` into an empty data folder, then with --replace over
#               the workspace it made, each beside `sqlite3 .restore`
#   postgresql  the workspace copied into a database first (`store migrate`, not measured), then
#               backup: `ordovan --store … backup` beside `pg_dump -Fc`;
#               restore: `ordovan restore --to` an empty database beside `pg_restore` into one
# Usage: bench/backup.sh [BUILD_DIR=build] [N=10000]
# Figures: wall seconds and peak resident MB of the measured process (for the references, of the
# client process: the servers' own work is in the wall time only).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:-build}" && pwd)"
n="${2:-10000}"
ordovan="$build/ordovan"
root="$(mktemp -d /tmp/ordovan-bench.XXXXXX)"
chmod 755 "$root"
cleanup() {
  "$here/../tests/support/pg_cluster.sh" stop "$root/pg" || true
  rm -rf "$root"
}
trap cleanup EXIT
export TZ=UTC
unset DBUS_SESSION_BUS_ADDRESS DISPLAY WAYLAND_DISPLAY ORDOVAN_STORE
export XDG_CONFIG_HOME="$root/config"

# shellcheck source=bench/lib/measure.sh
source "$here/lib/measure.sh"
row() { printf '%-22s %16s %16s\n' "$@"; }

port=$((20000 + $$ % 20000))
PG_DURABLE=1 PG_TCP_PORT=$port "$here/../tests/support/pg_cluster.sh" start "$root/pg"
admin="$(cat "$root/pg/address")"
for db in source target reference; do psql -q "$admin" -c "CREATE DATABASE $db" >/dev/null; done
pg="postgresql://ordovan@127.0.0.1:$port"
# The same databases through the cluster's socket, for pg_dump and pg_restore.
socket_db() { sed "s|:///postgres?|:///$1?|" <<<"$admin"; }

mkdir -p "$root/data" "$root/config" "$root/gen-config"
"$build/make_workspace" "$root/data" "$root/gen-config" "$n" >/dev/null
file="$root/data/ordovan-firm.sqlite3"
echo "Ordovan backup benchmark: $n matters ($(du -m "$file" | cut -f1) MB file); PostgreSQL $(psql -tA "$admin" -c 'SHOW server_version') over 127.0.0.1"
row "" "ordovan (s MB)" "reference (s MB)"

row "file backup" \
  "$(measure "$ordovan" --data-dir "$root/data" backup --workspace firm -o "$root/file.backup")" \
  "$(measure sqlite3 "$file" ".backup '$root/file.reference'")"
row "file restore" \
  "$(measure "$ordovan" --data-dir "$root/restored" restore "$root/file.backup")" \
  "$(measure sqlite3 "$root/reference.sqlite3" ".restore '$root/file.reference'")"
# Over the workspace just restored: its file kept beside it, then every table copied in.
row "file restore --replace" \
  "$(measure "$ordovan" --data-dir "$root/restored" restore "$root/file.backup" --replace)" \
  "$(measure sqlite3 "$root/reference.sqlite3" ".restore '$root/file.reference'")"
rm -f "$root"/restored/*.before-restore-*

"$ordovan" --data-dir "$root/data" store migrate --to "$pg/source" >/dev/null
row "postgresql backup" \
  "$(measure "$ordovan" --data-dir "$root/data" --store "$pg/source" backup --workspace firm -o "$root/pg.backup")" \
  "$(measure pg_dump -Fc -f "$root/pg.dump" "$(socket_db source)")"
row "postgresql restore" \
  "$(measure "$ordovan" --data-dir "$root/restored-pg" restore "$root/pg.backup" --to "$pg/target")" \
  "$(measure pg_restore --no-owner -d "$(socket_db reference)" "$root/pg.dump")"
