# shellcheck shell=bash disable=SC2154
# Sourced by the bench scripts: the call every bench adds and the measuring of one
# command. Needs $root (not set here), a scratch folder the script removes at its end.

# The six-line call added by the benches, written to FILE.
write_call() {
  cat >"$1" <<'CALL'
Agent: Thank you for calling. Who am I speaking with?
Caller: My name is Rosalind Quiroga. My number is 305 555 0199.
Agent: What happened?
Caller: A truck from Quillmoor Logistics rear-ended me on Route 9 last Tuesday.
Agent: Were you hurt?
Caller: My neck and back. I went to the emergency room that night.
CALL
}

# Runs a command under /usr/bin/time and prints "seconds MB" (wall time, peak resident size).
# Its output is kept in $root/out; its errors are shown when it fails.
measure() {
  /usr/bin/time -f '%e %M' -o "$root/time" "$@" >"$root/out" 2>"$root/err" || { cat "$root/err" >&2; return 1; }
  awk '{ printf "%.3f %.1f\n", $1, $2 / 1024 }' "$root/time"
}

# The median of three measures of one command.
median_of_3() {
  local a b c
  a=$(measure "$@")
  b=$(measure "$@")
  c=$(measure "$@")
  printf '%s\n%s\n%s\n' "$a" "$b" "$c" | sort -n | sed -n 2p
}
