#!/usr/bin/env bash
# The store at 1,000 / 10,000 / 100,000 matters: generated firm workspaces (bench/tools/
# make_workspace), then what a firm does with them, each command a fresh process:
#   add-call     one call added (median of 3)
#   list         `ordovan list`, beside sqlite3 running the same listing query on the same file
#   pull-100     `ordovan pull` of 100 calls waiting on a local ordovan-line
#   pull-empty   `ordovan pull` again, the inbox now empty (median of 3), to set beside list
#   export-all   `ordovan export --all` (only up to EXPORT_MAX matters; default 10,000), with the
#                count of matters the bundle's manifest lists (every one: the generated matters
#                belong to the workspace's own firm profile)
#   open, select, status   the rail in headless Chromium against `ordovan serve` on the connected
#                workspace (bench/rail_bench.mjs; medians in ms; only with RAIL=1, the default)
#   version      `ordovan --version` beside `ordovan-line --version`
#   hostile      bench/hostile_transcripts_bench (CPU ms per call, the typical call beside them)
# Usage: bench/scale.sh [BUILD_DIR=build] [SIZES="1000 10000 100000"]
# Generated workspaces are kept in $SCALE_CACHE (default /tmp/ordovan-scale) and reused by later
# runs (SCALE_REGENERATE=1 makes them again; one made before its matters belonged to the
# workspace's firm is made again); every run works on a copy of them, written to the disk before
# anything is timed.
# Figures: wall seconds and peak resident MB, from /usr/bin/time.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:-build}" && pwd)"
sizes="${2:-1000 10000 100000}"
export_max="${EXPORT_MAX:-10000}"
cache="${SCALE_CACHE:-/tmp/ordovan-scale}"
rail="${RAIL:-1}"
ordovan="$build/ordovan"
root="$(mktemp -d)"
line_pid=
cleanup() {
  if [ -n "$line_pid" ]; then kill "$line_pid" 2>/dev/null || true; wait "$line_pid" 2>/dev/null || true; fi
  rm -rf "$root"
}
trap cleanup EXIT
export TZ=UTC
# The signing secret goes to the file vault in the copy's own configuration folder.
unset DBUS_SESSION_BUS_ADDRESS DISPLAY WAYLAND_DISPLAY

# shellcheck source=bench/lib/measure.sh
. "$here/lib/measure.sh"
write_call "$root/call.txt"

row() { printf '%-9s %-12s %16s %16s\n' "$@"; }

# The generated workspace of n matters, made once.
generated() {
  local n=$1 dir="$cache/$1" made_as="matters of the workspace's own firm"
  if [ "${SCALE_REGENERATE:-0}" = 1 ] || [ "$(cat "$dir/done" 2>/dev/null)" != "$made_as" ]; then
    rm -rf "$dir"
    mkdir -p "$dir/data" "$dir/config" "$dir/home"
    local start made
    start=$(date +%s.%N)
    "$build/make_workspace" "$dir/data" "$dir/config" "$n"
    made=$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { print b - a }')
    row "$n" generate "$(printf '%.1f' "$made")" - >&2
    echo "$made_as" >"$dir/done"
  fi
  # A workspace cached by an older build is brought to this build's schema here, once, so that no
  # measured run pays for the migration.
  HOME="$dir/home" XDG_CONFIG_HOME="$dir/config" XDG_DATA_HOME="$dir/data" \
    "$ordovan" --data-dir "$dir/data" list --workspace firm >/dev/null
  echo "$dir"
}

# The intake line: a local ordovan-line with one firm and 100 posted calls, each a different caller.
line_dir="$root/line"
mkdir -p "$line_dir"
cat >"$line_dir/firms.json" <<'FIRMS'
{"firms": [{"key": "bench-firm", "secret": "bench-signing-secret-0123456789", "token": "bench-post-token"}]}
FIRMS
# The line refuses a firms.json that other users can read (it holds the signing secrets).
chmod 600 "$line_dir/firms.json"
"$build/ordovan-line" --config "$line_dir/firms.json" --db "$line_dir/line.sqlite3" --port 0 \
  >"$line_dir/out" 2>"$line_dir/log" &
line_pid=$!
for _ in $(seq 100); do [ -s "$line_dir/out" ] && break; sleep 0.1; done
line_url="$(head -n1 "$line_dir/out")"
[ -n "$line_url" ] || { cat "$line_dir/log" >&2; exit 1; }
python3 - "$line_url" <<'POST'
import json, sys, urllib.request
first = ["Maria", "James", "Aaliyah", "Wei", "Daniel", "Priya", "Marcus", "Sofia", "Ethan", "Nadia"]
last = ["Hernandez", "Okafor", "Lindqvist", "Nguyen", "Brennan", "Patel", "Delgado", "Whitfield", "Kowalski", "Abernathy"]
for i in range(100):
    name = f"{first[i % 10]} {last[i // 10]}"
    lines = [
        ("agent", "Thank you for calling. Can I have your full name, please?"),
        ("caller", f"It's {name}."),
        ("agent", "What is the best number to reach you?"),
        ("caller", f"You can reach me at (305) 555-{1000 + i:04d}, that's my cell."),
        ("agent", "Can you tell me briefly what happened?"),
        ("caller", "A truck from Blue Heron Trucking, Inc. rear-ended me on Route 9 last Tuesday."),
        ("agent", "Were you hurt?"),
        ("caller", "My neck and back. I went to urgent care the next morning."),
    ]
    body = {"started_at": f"2026-12-{1 + i % 14:02d}T{10 + i % 8:02d}:{i % 60:02d}:00Z",
            "caller_number": f"(305) 555-{1000 + i:04d}",
            "transcript": [{"role": r, "message": m} for r, m in lines]}
    req = urllib.request.Request(sys.argv[1] + "/api/intake?firm=bench-firm", data=json.dumps(body).encode(),
                                 headers={"Authorization": "Bearer bench-post-token", "Content-Type": "application/json"})
    urllib.request.urlopen(req).read()
POST

row matters step seconds "peak MB"
for n in $sizes; do
  src="$(generated "$n")"
  w="$root/w-$n"
  cp -a "$src" "$w"
  # The copy reaches the disk before anything is timed: otherwise the first commands wait behind
  # its write-back.
  sync
  export HOME="$w/home" XDG_CONFIG_HOME="$w/config" XDG_DATA_HOME="$w/data"
  run=("$ordovan" --data-dir "$w/data")
  db="$w/data/ordovan-firm.sqlite3"

  read -r s m < <(median_of_3 "${run[@]}" add-call "$root/call.txt" --workspace firm)
  row "$n" add-call "$s" "$m"
  read -r s m < <(median_of_3 "${run[@]}" list --workspace firm)
  row "$n" list "$s" "$m"
  read -r s m < <(median_of_3 sqlite3 "$db" "SELECT id, no, title, status, area, created_at, updated_at, open_flags, urgent, first_call_start, synthetic FROM matters ORDER BY id")
  row "$n" "  sqlite3" "$s" "$m"

  printf '%s' "bench-signing-secret-0123456789" | "${run[@]}" firm --firm-key bench-firm --secret-stdin >/dev/null
  export ORDOVAN_APP_URL="$line_url"
  before=$(sqlite3 "$db" "SELECT count(*) FROM matters")
  read -r s m < <(measure "${run[@]}" pull --workspace firm)
  pulled=$(($(sqlite3 "$db" "SELECT count(*) FROM matters") - before))
  row "$n" pull-100 "$s" "$m"
  read -r s m < <(median_of_3 "${run[@]}" pull --workspace firm)
  row "$n" pull-empty "$s" "$m"
  [ "$pulled" -ge 100 ] || echo "warning: the pull stored $pulled of the 100 calls" >&2

  if [ "$n" -le "$export_max" ]; then
    read -r s m < <(measure "${run[@]}" export --all --out "$root/out-$n" --workspace firm)
    row "$n" export-all "$s" "$m"
    held=$(sqlite3 "$db" "SELECT count(*) FROM matters")
    bundled=$(unzip -p "$(head -n1 "$root/out")" manifest.json | python3 -c 'import json, sys; print(len(json.load(sys.stdin)["matters"]))')
    row "$n" "  matters" "$bundled" "of $held"
    [ "$bundled" = "$held" ] || echo "warning: the bundle holds $bundled of the $held matters" >&2
    rm -rf "$root/out-$n"
  fi
  if [ "$rail" = 1 ]; then
    # The connected workspace, as a firm opens it: the page pulls (an empty inbox) as it opens.
    figures="$(node "$here/rail_bench.mjs" --ordovan "$ordovan" --root "$w")"
    for k in open select status; do
      ms=$(node -e 'const f = JSON.parse(process.argv[1]); console.log(f[process.argv[2]])' "$figures" "$k")
      row "$n" "$k" "$(awk -v x="$ms" 'BEGIN { printf "%.3f", x / 1000 }')" -
    done
  fi
  unset ORDOVAN_APP_URL
  rm -rf "$w"
done
read -r s m < <(median_of_3 "$ordovan" --version)
row - version "$s" "$m"
read -r s m < <(median_of_3 "$build/ordovan-line" --version)
row - "  line" "$s" "$m"

# The hostile transcripts: CPU time per whole call, the typical call the reference of the same run.
if [ -x "$build/hostile_transcripts_bench" ]; then
  "$build/hostile_transcripts_bench" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true \
    --benchmark_format=csv 2>/dev/null |
    awk -F, 'BEGIN { toMs["ns"] = 1e6; toMs["us"] = 1e3; toMs["ms"] = 1; toMs["s"] = 1e-3 } /_median"/ { gsub(/"/, "", $1); sub(/_median$/, "", $1); printf "%-9s %-40s %10.1f ms CPU\n", "-", $1, $4 / toMs[$5] }'
fi
