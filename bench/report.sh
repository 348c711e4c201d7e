#!/usr/bin/env bash
# The intake report's benchmark on both stores in one run: a throwaway PostgreSQL cluster is
# started for report_bench's shared store, then removed.
# Usage: bench/report.sh [BUILD_DIR=build] [benchmark options...]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:-build}" && pwd)"
shift || true
state="$(mktemp -d /tmp/ordovan-report-pg.XXXXXX)"
chmod 755 "$state"
cleanup() {
  "$here/../tests/support/pg_cluster.sh" stop "$state/pg" || true
  rm -rf "$state"
}
trap cleanup EXIT
"$here/../tests/support/pg_cluster.sh" start "$state/pg"
ORDOVAN_BENCH_PG="$(cat "$state/pg/address")" "$build/report_bench" "$@"
