#!/usr/bin/env bash
# ordovan-line under load, beside the same for a reference commit built in a folder of its own,
# in one run: the posts per second it accepts from 8 posters at once, and the hand-out of 10,000
# waiting calls to a client that follows the cursor as a pull does (pages while the line says
# more), with the time it takes and the line's peak resident memory.
#
#   bench/line.sh [BUILD_DIR]       (default: build)
#   REF=<commit>                    the reference (default: the merge base with main)
#   POSTS=<n> BACKLOG=<n>           how many posts to time (default 2000) and calls to hand out
#
# The reference is built once into /tmp/ordovan-line-ref/<commit> and kept for the next run.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-build}" && pwd)"
ref="${REF:-$(git -C "$here" merge-base HEAD main)}"
ref="$(git -C "$here" rev-parse --short "$ref")"
posts="${POSTS:-2000}"
backlog="${BACKLOG:-10000}"
refdir="/tmp/ordovan-line-ref/$ref"
root="$(mktemp -d)"
trap 'rm -rf "$root"' EXIT

if [ ! -x "$refdir/build/ordovan-line" ]; then
  echo "Building ordovan-line at $ref in $refdir" >&2
  rm -rf "$refdir" && mkdir -p "$refdir/src"
  git -C "$here" archive "$ref" | tar -x -C "$refdir/src"
  cmake -S "$refdir/src" -B "$refdir/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORDOVAN_BENCH=OFF \
    >"$refdir/cmake.log" 2>&1
  ninja -C "$refdir/build" -j2 ordovan-line >"$refdir/build.log" 2>&1
fi

cat >"$root/firms.json" <<'JSON'
{"firms": [{"key": "bench", "secret": "bench-secret", "token": "bench-token"}]}
JSON
chmod 600 "$root/firms.json"

# Posts with 8 threads, then drains the backlog; prints "posts/s seconds".
cat >"$root/load.py" <<'PY'
import hashlib, hmac, http.client, json, sys, threading, time, urllib.parse
port, posts, backlog = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3])
call = json.dumps({"started_at": "2026-06-12T11:00:00Z", "transcript": [
    {"role": "agent", "message": "Thank you for calling. Who am I speaking with?"},
    {"role": "user", "message": "My name is Rosalind Quiroga. A truck rear-ended me on Route 9."}]})
def poster(n):
    c = http.client.HTTPConnection("127.0.0.1", port)
    for _ in range(n):
        c.request("POST", "/api/intake?firm=bench", call,
                  {"Authorization": "Bearer bench-token", "Content-Type": "application/json"})
        r = c.getresponse(); r.read()
        if r.status != 201: raise SystemExit("post answered %d" % r.status)
def post_all(total):
    threads = [threading.Thread(target=poster, args=(total // 8,)) for _ in range(8)]
    start = time.monotonic()
    for t in threads: t.start()
    for t in threads: t.join()
    return (total // 8 * 8) / (time.monotonic() - start)
rate = post_all(posts)
post_all(max(backlog - posts // 8 * 8, 8))
cursor, got, start = "1970-01-01T00:00:00.000Z", 0, time.monotonic()
c = http.client.HTTPConnection("127.0.0.1", port, timeout=120)
while True:
    pq = "/api/inbox?firm=bench&since=" + urllib.parse.quote(cursor, safe="-_.!~*'()")
    t = str(int(time.time()))
    sig = hmac.new(b"bench-secret", (t + "." + pq).encode(), hashlib.sha256).hexdigest()
    c.request("GET", pq, headers={"X-Ordovan-Signature": "t=%s,v1=%s" % (t, sig)})
    r = c.getresponse(); body = r.read()
    if r.status != 200: raise SystemExit("inbox answered %d" % r.status)
    a = json.loads(body)
    got += len(a["intakes"]); cursor = a["now"]
    if not a.get("more"): break
print("%.0f %.3f %d" % (rate, time.monotonic() - start, got))
PY

run() {
  local binary="$1" db="$root/$2.sqlite3"
  "$binary" --config "$root/firms.json" --db "$db" --port 0 >"$root/addr" 2>/dev/null &
  local pid=$!
  for _ in $(seq 100); do [ -s "$root/addr" ] && break; sleep 0.05; done
  local port
  port="$(sed -E 's/.*:([0-9]+)$/\1/' "$root/addr")"
  local result
  result="$(python3 "$root/load.py" "$port" "$posts" "$backlog")"
  local peak
  peak="$(awk '/VmHWM/ { printf "%.1f", $2 / 1024 }' "/proc/$pid/status")"
  kill "$pid"; wait "$pid" 2>/dev/null || true
  rm -f "$root/addr"
  read -r rate secs got <<<"$result"
  printf '%-10s %12s %16s %14s %12s\n' "$2" "$rate" "$secs" "$got" "$peak"
}

printf '%-10s %12s %16s %14s %12s\n' "build" "posts/s (8)" "hand-out (s)" "calls listed" "peak (MB)"
run "$build/ordovan-line" this
run "$refdir/build/ordovan-line" "ref $ref"
