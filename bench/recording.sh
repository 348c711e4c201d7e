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

# shellcheck source=bench/lib/measure.sh
. "$(dirname "$0")/lib/measure.sh"
write_call "$root/call.txt"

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
