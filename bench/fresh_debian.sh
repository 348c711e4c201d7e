#!/usr/bin/env bash
# What a new user meets: a bare Debian 12 (a debootstrap bookworm tree, Debian's packages only,
# from the mirror this machine's apt uses), a clean clone of this checkout's commit copied in,
# and the README's two commands run inside it as root, as CI runs them (CI=true):
# `scripts/run --version`, then `scripts/test`. Prints how many packages the first one installed
# and the wall time of each; the tree is removed afterwards, whatever happened.
#
#   sudo [CPUS=LIST] bench/fresh_debian.sh [COMMIT]   (default: HEAD; uncommitted changes are not copied)
#
# CPUS (a taskset list such as 2,3) keeps the two commands on those cores, as on a smaller machine:
# the build and ctest size their parallelism by nproc, which counts only those.
# Needs root (debootstrap, chroot, mounts) and the network to Debian's mirror and the npm
# registry; it downloads a whole system, so it is not part of CI. The tree goes under
# ${TMPDIR:-/tmp} (about 5 GB by the end).
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
commit="$(git -C "$repo" rev-parse --verify "${1:-HEAD}^{commit}")"
[ "$(id -u)" = 0 ] || { echo "fresh_debian.sh needs root (debootstrap, chroot and mounts)" >&2; exit 1; }

export DEBIAN_FRONTEND=noninteractive
if ! command -v debootstrap >/dev/null; then
  apt-get update -q && apt-get install -y -q --no-install-recommends debootstrap
fi

# The mirrors apt is set up with here, in either format (sources.list lines or deb822 stanzas):
# the first that serves bookworm, and the one that serves bookworm-security, if any.
apt_sources() {
  cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
    awk '$1 == "deb" { u = ($2 ~ /^\[/) ? $3 : $2; s = ($2 ~ /^\[/) ? $4 : $3; print u, s }'
  cat /etc/apt/sources.list.d/*.sources 2>/dev/null |
    awk 'tolower($1) == "uris:" { u = $2 } tolower($1) == "suites:" { for (i = 2; i <= NF; i++) print u, $i }'
}
mirror="$(apt_sources | awk '$2 == "bookworm" { print $1; exit }')"
security="$(apt_sources | awk '$2 == "bookworm-security" { print $1; exit }')"
[ -n "$mirror" ] || { echo "No Debian bookworm mirror in /etc/apt/sources.list{,.d}" >&2; exit 1; }

tree="$(mktemp -d "${TMPDIR:-/tmp}/ordovan-fresh-debian.XXXXXX")"
# It becomes the root folder inside: mktemp's 0700 would shut out every user but root (the tests'
# PostgreSQL runs as postgres).
chmod 755 "$tree"
log="$(mktemp)"
mounts=()
step="setting up"
child=""

# Ends whatever still runs inside the tree (a test's PostgreSQL, say), unmounts in reverse order,
# and removes the tree only once nothing is mounted in it: rm must never reach the host's /dev.
cleanup() {
  local status=$? pid m
  trap - EXIT INT TERM HUP
  [ "$status" = 0 ] || echo "fresh_debian.sh: stopped (status $status) during: $step" >&2
  [ -z "$child" ] || kill -9 "$child" 2>/dev/null || true
  for pid in $(ls /proc | grep -E '^[0-9]+$'); do
    [ "$(readlink "/proc/$pid/root" 2>/dev/null)" = "$tree" ] && kill -9 "$pid" 2>/dev/null || true
  done
  for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do
    m="${mounts[i]}"
    umount "$m" 2>/dev/null || umount -l "$m" || true
  done
  rm -f "$log"
  if findmnt -rn -o TARGET | grep -q "^$tree"; then
    echo "Something is still mounted under $tree; the tree is left in place" >&2
  else
    rm -rf --one-file-system "$tree"
  fi
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

mount_in() { # TYPE-OR---bind SOURCE TARGET
  mkdir -p "$tree$3"
  if [ "$1" = --bind ]; then mount --bind "$2" "$tree$3"; else mount -t "$1" "$2" "$tree$3"; fi
  mounts+=("$tree$3")
}

seconds() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { t = b - a; printf "%d min %02d s", t / 60, t % 60 }'; }

step="debootstrap"
echo "== debootstrap bookworm from $mirror into $tree"
t0="$(seconds)"
debootstrap --merged-usr --include=ca-certificates bookworm "$tree" "$mirror" >"$log" 2>&1 &
child=$!
wait "$child" || { tail -n 30 "$log" >&2; exit 1; }
child=""
echo "   $(elapsed "$t0" "$(seconds)")"

{
  echo "deb $mirror bookworm main"
  echo "deb $mirror bookworm-updates main"
  [ -z "$security" ] || echo "deb $security bookworm-security main"
} >"$tree/etc/apt/sources.list"
cp /etc/resolv.conf "$tree/etc/resolv.conf"
# The certificate authorities this machine trusts besides Debian's (a network that inspects TLS
# has its own): without them the npm registry's certificate would not be trusted inside.
if compgen -G '/usr/local/share/ca-certificates/*.crt' >/dev/null; then
  cp /usr/local/share/ca-certificates/*.crt "$tree/usr/local/share/ca-certificates/"
  chroot "$tree" update-ca-certificates >/dev/null
fi
# A chroot has no init to hand services to: packages install their daemons without starting them
# (the tests start their own PostgreSQL cluster).
printf '#!/bin/sh\nexit 101\n' >"$tree/usr/sbin/policy-rc.d"
chmod 755 "$tree/usr/sbin/policy-rc.d"

mount_in proc proc /proc
mount_in sysfs sys /sys
mount_in --bind /dev /dev
mount_in --bind /dev/pts /dev/pts
mount_in tmpfs shm /dev/shm

git clone -q --no-hardlinks "$repo" "$tree/root/ordovan"
git -C "$tree/root/ordovan" checkout -q --detach "$commit"
echo "== clean clone of $(git -C "$repo" log -1 --format='%h %s' "$commit")"

pin=()
[ -z "${CPUS:-}" ] || pin=(taskset -c "$CPUS")
# Long steps run in the background and are waited for: an interrupt ends the wait at once (apt-get
# and dpkg would hold off a foreground one until they are done), and cleanup ends what still runs.
in_tree() {
  "${pin[@]}" chroot "$tree" /usr/bin/env -i HOME=/root LANG=C.UTF-8 TERM=dumb CI=true \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    bash -c 'cd /root/ordovan && "$@"' bash "$@" &
  child=$!
  local rc=0
  wait "$child" || rc=$?
  child=""
  return "$rc"
}
installed() { chroot "$tree" dpkg-query -W -f='${Status}\n' | grep -c 'install ok installed'; }

before="$(installed)"
step="scripts/run --version"
echo "== scripts/run --version  ($before packages installed)"
t0="$(seconds)"
in_tree scripts/run --version
run_time="$(elapsed "$t0" "$(seconds)")"
after="$(installed)"
echo "   $run_time; scripts/bootstrap installed $((after - before)) packages ($after in all)"

step="scripts/test"
echo "== CI=true scripts/test"
t0="$(seconds)"
status=0
in_tree scripts/test || status=$?
test_time="$(elapsed "$t0" "$(seconds)")"
echo "   $test_time, exit status $status"

echo
echo "On a fresh Debian 12 ($("${pin[@]}" nproc) cores), commit $(git -C "$repo" rev-parse --short "$commit"):"
echo "  debootstrap bookworm:     $before packages"
echo "  scripts/run --version:    $run_time, $((after - before)) packages installed"
echo "  CI=true scripts/test:     $test_time, exit status $status"
exit "$status"
