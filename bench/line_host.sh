#!/usr/bin/env bash
# What a host that runs only the intake line installs: a bare Debian 12 (a debootstrap bookworm
# tree from the mirror this machine's apt uses), this build's apt repository (scripts/package's
# build/package/repo) added as a signed source, then `apt-get install ordovan-line`; then, for
# comparison in the same tree, `apt-get install ordovan`. Prints how many packages each brought
# in, beside the bare tree's own count; the tree is removed afterwards, whatever happened.
#
#   sudo bench/line_host.sh [REPO_DIR]   (default: build/package/repo; run scripts/package first)
#
# Needs root (debootstrap, chroot) and the network to Debian's mirror; not part of CI. The tree
# goes under ${TMPDIR:-/tmp} (about 1 GB with the application).
set -euo pipefail
root_dir="$(cd "$(dirname "$0")/.." && pwd)"
repo="$(cd "${1:-$root_dir/build/package/repo}" && pwd)"
[ "$(id -u)" = 0 ] || { echo "line_host.sh needs root (debootstrap and chroot)" >&2; exit 1; }
[ -f "$repo/dists/stable/InRelease" ] || { echo "No signed repository in $repo (run scripts/package)" >&2; exit 1; }
command -v debootstrap >/dev/null || { echo "debootstrap is not installed" >&2; exit 1; }

# The mirror apt is set up with here, in either format (sources.list lines or deb822 stanzas).
apt_sources() {
  { cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null || true; } |
    awk '$1 == "deb" { u = ($2 ~ /^\[/) ? $3 : $2; s = ($2 ~ /^\[/) ? $4 : $3; print u, s }'
  { cat /etc/apt/sources.list.d/*.sources 2>/dev/null || true; } |
    awk 'tolower($1) == "uris:" { u = $2 } tolower($1) == "suites:" { for (i = 2; i <= NF; i++) print u, $i }'
}
mirror="$(apt_sources | awk '$2 == "bookworm" { print $1; exit }')"
[ -n "$mirror" ] || { echo "No Debian bookworm mirror in /etc/apt/sources.list{,.d}" >&2; exit 1; }

tree="$(mktemp -d "${TMPDIR:-/tmp}/ordovan-line-host.XXXXXX")"
chmod 755 "$tree"
log="$(mktemp)"
cleanup() {
  local status=$?
  trap - EXIT INT TERM HUP
  umount "$tree/proc" 2>/dev/null || true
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

echo "== debootstrap bookworm from $mirror"
debootstrap --merged-usr bookworm "$tree" "$mirror" >"$log" 2>&1 || { tail -n 30 "$log" >&2; exit 1; }
echo "deb $mirror bookworm main" >"$tree/etc/apt/sources.list"
cp /etc/resolv.conf "$tree/etc/resolv.conf"
printf '#!/bin/sh\nexit 101\n' >"$tree/usr/sbin/policy-rc.d"
chmod 755 "$tree/usr/sbin/policy-rc.d"
mount -t proc proc "$tree/proc"

# The repository as a firm adds it: a copy inside the tree, its key under /etc/apt/keyrings.
cp -a "$repo" "$tree/srv/ordovan-repo"
mkdir -p "$tree/etc/apt/keyrings"
cp "$repo/ordovan-archive-keyring.gpg" "$tree/etc/apt/keyrings/ordovan.gpg"
echo "deb [signed-by=/etc/apt/keyrings/ordovan.gpg] file:/srv/ordovan-repo stable main" \
  >"$tree/etc/apt/sources.list.d/ordovan.list"

in_tree() {
  chroot "$tree" /usr/bin/env -i HOME=/root LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin "$@"
}
installed() { in_tree dpkg-query -W -f='${Status}\n' | grep -c 'install ok installed'; }

in_tree apt-get -q update >"$log" 2>&1 || { tail -n 30 "$log" >&2; exit 1; }
bare="$(installed)"
echo "== apt-get install ordovan-line  ($bare packages in the bare tree)"
in_tree apt-get -q -y install ordovan-line >"$log" 2>&1 || { tail -n 30 "$log" >&2; exit 1; }
with_line="$(installed)"
in_tree ordovan-line --version
echo "== apt-get install ordovan"
in_tree apt-get -q -y install ordovan >"$log" 2>&1 || { tail -n 30 "$log" >&2; exit 1; }
with_app="$(installed)"
in_tree ordovan --version

echo
echo "On a bare Debian 12 ($bare packages), from $repo:"
echo "  apt-get install ordovan-line:    $((with_line - bare)) packages (ordovan-line among them)"
echo "  then apt-get install ordovan:    $((with_app - with_line)) more"
