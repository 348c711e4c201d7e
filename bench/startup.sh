#!/usr/bin/env bash
# Start-up cost of the command line, reported beside ordovan-line (the small program of the same
# build, the reference) measured in the same run: wall time (hyperfine, or a plain loop when it
# is missing), peak resident memory and the number of shared libraries loaded.
#
#   bench/startup.sh [BUILD_DIR [REFERENCE_BUILD_DIR]]      (default: build)
#
# A second build folder (another checkout's build, for example one from before a change) adds
# its `ordovan --version` to the table, marked REF.
set -euo pipefail
build="$(cd "${1:-build}" && pwd)"
ref="${2:+$(cd "$2" && pwd)}"
runs=30
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT

commands=(
  "$build/ordovan-line --version"
  "$build/ordovan --version"
  "$build/ordovan --data-dir $data list --workspace sample"
)
if [ -n "$ref" ]; then commands+=("$ref/ordovan --version"); fi
# The sample workspace is filled on its first opening; the figures are for the openings after.
"$build/ordovan" --data-dir "$data" list --workspace sample >/dev/null

median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }

# Shared objects mapped once the program is running: run it under the dynamic loader's own list.
libraries() { LD_TRACE_LOADED_OBJECTS=1 "$1" 2>/dev/null | grep -c '=>'; }

printf '%-58s %12s %14s %10s\n' "command" "median ms" "peak RSS MiB" "libraries"
for c in "${commands[@]}"; do
  read -r -a argv <<<"$c"
  if command -v hyperfine >/dev/null 2>&1; then
    ms="$(hyperfine -N --warmup 3 --runs "$runs" --export-json "$data/h.json" "$c" >/dev/null 2>&1 &&
          python3 -c 'import json,sys; print("%.1f" % (json.load(open(sys.argv[1]))["results"][0]["median"] * 1000))' "$data/h.json")"
  else
    ms="$(for _ in $(seq "$runs"); do
            s=$(date +%s%N); "${argv[@]}" >/dev/null; e=$(date +%s%N); echo $(((e - s) / 1000))
          done | median | awk '{printf "%.1f", $1 / 1000}')"
  fi
  rss="$(for _ in $(seq 9); do /usr/bin/time -f '%M' "${argv[@]}" 2>&1 >/dev/null | tail -1; done | median |
         awk '{printf "%.1f", $1 / 1024}')"
  label="${c//$build\//}"; label="${label//$data/DIR}"; [ -z "$ref" ] || label="${label//$ref/REF}"
  printf '%-58s %12s %14s %10s\n' "$label" "$ms" "$rss" "$(libraries "${argv[0]}")"
done
if [ -f "$build/ordovan-window.so" ]; then
  printf '%-58s %12s %14s %10s\n' "(ordovan-window.so, loaded only by the window)" "" "" \
    "$(ldd "$build/ordovan-window.so" | grep -c "=>")"
fi
