#!/usr/bin/env bash
# Peak memory of the large-file paths: a 200 MB recording added with `ordovan add-call
# --recording` and exported in its matter's bundle, then `ordovan export --all` on generated
# workspaces (bench/tools/make_workspace). Run it against two builds to compare them:
#   bench/recording.sh [BUILD_DIR=build] [SIZES="1000 10000"] [RECORDING_MB=200]
# Figures: wall seconds and peak resident MB, from /usr/bin/time.
set -euo pipefail
build="$(cd "${1:-build}" && pwd)"
sizes="${2:-1000 10000}"
mb="${3:-200}"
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

measure() {
  /usr/bin/time -f '%e %M' -o "$root/time" "$@" >"$root/out" 2>"$root/err" || { cat "$root/err" >&2; return 1; }
  awk '{ printf "%.2f %.1f\n", $1, $2 / 1024 }' "$root/time"
}

printf '%-28s %10s %10s\n' step seconds "peak MB"
# Random bytes: a recording does not compress, so the bundle carries it at full size.
head -c "$((mb * 1024 * 1024))" /dev/urandom >"$root/call.mp3"
data="$root/rec"
read -r s m < <(measure "$ordovan" --data-dir "$data" add-call "$root/call.txt" --recording "$root/call.mp3" --workspace firm)
printf '%-28s %10s %10s\n' "add-call ${mb} MB recording" "$s" "$m"
no=$(awk '{ print $1 }' "$root/out")
read -r s m < <(measure "$ordovan" --data-dir "$data" export "$no" --out "$root/bundle" --workspace firm)
printf '%-28s %10s %10s\n' "export its matter" "$s" "$m"
rm -rf "$data" "$root/bundle" "$root/call.mp3"

for n in $sizes; do
  data="$root/data-$n"
  "$build/make_workspace" "$data" "$data/config" "$n" >/dev/null
  read -r s m < <(measure "$ordovan" --data-dir "$data" export --all --out "$root/out-$n" --workspace firm)
  printf '%-28s %10s %10s\n' "export --all, $n matters" "$s" "$m"
  rm -rf "$data" "$root/out-$n"
done
