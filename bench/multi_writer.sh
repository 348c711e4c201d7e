#!/usr/bin/env bash
# Several writer processes on one workspace: W writers each add N calls with `ordovan add-call`
# (distinct calls), while a reader runs `ordovan list` in a loop. Reports calls stored per second
# and the list latency (median and worst) while they write, for 1 writer (the reference) and for
# W writers, in the same run.
# Usage: bench/multi_writer.sh [ORDOVAN] [WRITERS=8] [CALLS=50]
set -euo pipefail
ordovan="${1:-build/ordovan}"
writers="${2:-8}"
calls="${3:-50}"
ordovan="$(cd "$(dirname "$ordovan")" && pwd)/$(basename "$ordovan")"
root="$(mktemp -d)"
trap 'rm -rf "$root"' EXIT
export TZ=UTC

for i in $(seq 0 $((writers * calls))); do
  printf 'Agent: Thank you for calling, who am I speaking with?\nCaller: This is Caller%s Number%s. My landlord kept my deposit of $%s.\n' \
    "$i" "$i" "$((1000 + i))" >"$root/call$i.txt"
done

now_ms() { date +%s%3N; }

# One round: $1 writers × $2 calls each; prints "calls/s list-median-ms list-worst-ms stored".
round() {
  local w="$1" n="$2" data="$root/data-$1"
  rm -rf "$data"
  "$ordovan" --data-dir "$data" list --workspace firm >/dev/null  # create the workspace first
  : >"$root/lat-$w"
  (
    while [ ! -f "$root/stop-$w" ]; do
      local t0 t1
      t0=$(now_ms)
      "$ordovan" --data-dir "$data" list --workspace firm >/dev/null
      t1=$(now_ms)
      echo $((t1 - t0)) >>"$root/lat-$w"
    done
  ) &
  local reader=$!
  local start end
  start=$(now_ms)
  for k in $(seq 0 $((w - 1))); do
    (for j in $(seq 0 $((n - 1))); do
      "$ordovan" --data-dir "$data" add-call "$root/call$((k * n + j)).txt" --workspace firm >/dev/null
    done) &
  done
  wait $(jobs -p | grep -v "^$reader\$") 2>/dev/null || true
  end=$(now_ms)
  touch "$root/stop-$w"
  wait "$reader" || true
  local stored
  stored=$("$ordovan" --data-dir "$data" list --workspace firm | wc -l)
  local median worst
  median=$(sort -n "$root/lat-$w" | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
  worst=$(sort -n "$root/lat-$w" | tail -1)
  awk -v c="$stored" -v ms="$((end - start))" -v m="$median" -v x="$worst" -v w="$w" \
    'BEGIN {printf "%2d writer(s): %4d calls stored, %6.1f calls/s; list while writing: median %s ms, worst %s ms\n", w, c, c * 1000 / ms, m, x}'
}

round 1 "$calls"
round "$writers" "$calls"
