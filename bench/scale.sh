#!/usr/bin/env bash
# The store at 1,000 / 10,000 / 100,000 matters: generated firm workspaces (bench/tools/
# make_workspace), then the commands a firm runs against them, each timed with its peak memory:
#   add-call     one call added (median of 3; each a fresh process)
#   list         `ordovan list`, beside sqlite3 running the same listing query on the same file
#   export-all   `ordovan export --all` (only up to EXPORT_MAX matters; default 10,000)
#   version      `ordovan --version` beside `ordovan-line --version`
# Usage: bench/scale.sh [BUILD_DIR=build] [SIZES="1000 10000 100000"]
# Figures: wall seconds and peak resident MB, from /usr/bin/time.
set -euo pipefail
build="$(cd "${1:-build}" && pwd)"
sizes="${2:-1000 10000 100000}"
export_max="${EXPORT_MAX:-10000}"
ordovan="$build/ordovan"
root="$(mktemp -d)"
trap 'rm -rf "$root"' EXIT
export TZ=UTC

cat >"$root/call.txt" <<'CALL'
Agent: Thank you for calling. Who am I speaking with?
Caller: My name is Rosalind Quiroga. My number is 305 555 0199.
Agent: What happened?
Caller: A truck from Quillmoor Logistics rear-ended me on Route 9 last Tuesday.
Agent: Were you hurt?
Caller: My neck and back. I went to the emergency room that night.
CALL

# Runs a command under /usr/bin/time; prints "seconds MB".
measure() {
  /usr/bin/time -f '%e %M' -o "$root/time" "$@" >/dev/null 2>"$root/err" || { cat "$root/err" >&2; return 1; }
  awk '{ printf "%.3f %.1f\n", $1, $2 / 1024 }' "$root/time"
}

median_of_3() {
  local a b c
  a=$(measure "$@"); b=$(measure "$@"); c=$(measure "$@")
  printf '%s\n%s\n%s\n' "$a" "$b" "$c" | sort -n | sed -n 2p
}

printf '%-9s %-12s %16s %16s\n' matters step "seconds" "peak MB"
for n in $sizes; do
  data="$root/data-$n"
  start=$(date +%s.%N)
  "$build/make_workspace" "$data" "$data/config" "$n"
  made=$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { print b - a }')
  printf '%-9s %-12s %16.1f %16s\n' "$n" generate "$made" -
  db="$data/ordovan-firm.sqlite3"

  read -r s m < <(median_of_3 "$ordovan" --data-dir "$data" add-call "$root/call.txt" --workspace firm)
  printf '%-9s %-12s %16s %16s\n' "$n" add-call "$s" "$m"
  read -r s m < <(median_of_3 "$ordovan" --data-dir "$data" list --workspace firm)
  printf '%-9s %-12s %16s %16s\n' "$n" list "$s" "$m"
  read -r s m < <(median_of_3 sqlite3 "$db" "SELECT id, no, title, status, area, created_at, updated_at, open_flags, urgent, first_call_start, synthetic FROM matters ORDER BY id")
  printf '%-9s %-12s %16s %16s\n' "$n" "  sqlite3" "$s" "$m"
  if [ "$n" -le "$export_max" ]; then
    read -r s m < <(measure "$ordovan" --data-dir "$data" export --all --out "$root/out-$n" --workspace firm)
    printf '%-9s %-12s %16s %16s\n' "$n" export-all "$s" "$m"
  fi
  rm -rf "$data" "$root/out-$n"
done
read -r s m < <(median_of_3 "$ordovan" --version)
printf '%-9s %-12s %16s %16s\n' - version "$s" "$m"
read -r s m < <(median_of_3 "$build/ordovan-line" --version)
printf '%-9s %-12s %16s %16s\n' - "  line" "$s" "$m"
