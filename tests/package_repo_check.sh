#!/usr/bin/env bash
# A firm's way to install and update: version N of both packages in a signed apt repository made
# by scripts/apt_repo; a root tree adds it as a source and installs both with apt-get; the
# administrator enables the line's unit and the firm works (a workspace with a matter, the line's
# own files); version N+1, packed here from the same build under the next version number, joins
# the repository and `apt-get upgrade` takes the tree to it with the data kept; a purge leaves
# nothing of the unit. A repository signed with a key the source does not name is refused.
#
# The tree is a `dpkg --root` tree: dpkg unpacks into it and runs the maintainer scripts chrooted
# into it, so it holds the few programs those scripts run (sh, perl-base's perl for
# deb-systemd-helper, coreutils) and a status file that records this machine's packages as
# installed, which satisfies the packages' dependencies without copying the libraries in (the
# programs are run from the host, where they are). Needs root (chroot); skipped (77)
# otherwise or when a tool is missing.
#
#   tests/package_repo_check.sh BUILD_DIR
set -uo pipefail
build="$(cd "${1:?usage: package_repo_check.sh BUILD_DIR}" && pwd)"
source_dir="$(cd "$(dirname "$0")/.." && pwd)"
work="$build/package-repo-check"

failed=0
pass() { echo "ok      $1"; }
fail() { echo "FAILED  $1"; failed=1; }
have() { command -v "$1" >/dev/null 2>&1; }

[ "$(id -u)" -eq 0 ] || { echo "skipped: the root tree needs root (chroot)"; exit 77; }
for tool in cpack apt-get apt-ftparchive gpg dpkg-deb chroot; do
  have "$tool" || { echo "skipped: $tool is not installed"; exit 77; }
done

rm -rf "$work"
mkdir -p "$work"
export GNUPGHOME="$work/gnupg"
export LC_ALL=C.UTF-8
next=1.0.0+update1

# Version N as scripts/package packs it, and N+1 from the same build under the next version.
pack() { # OUT [CPACK ARGS...]
  local out="$1"
  shift
  (cd "$build" && cpack -G DEB -B "$out" "$@" >"$out.log" 2>&1) || { cat "$out.log"; return 1; }
}
if pack "$work/n" && pack "$work/n1" -D CPACK_PACKAGE_VERSION="$next"; then
  pass "packs version N and N+1 ($next)"
else
  fail "packs version N and N+1"
  exit 1
fi
version="$(dpkg-deb -f "$work/n/ordovan_"*.deb Version)"

repo="$work/repo"
if "$source_dir/scripts/apt_repo" "$repo" "$work/n/"*.deb >"$work/apt_repo.log" 2>&1 &&
   gpgv --keyring "$repo/ordovan-archive-keyring.gpg" "$repo/dists/stable/Release.gpg" \
     "$repo/dists/stable/Release" 2>/dev/null &&
   gpgv --keyring "$repo/ordovan-archive-keyring.gpg" "$repo/dists/stable/InRelease" 2>/dev/null; then
  pass "scripts/apt_repo makes a repository signed by its keyring"
else
  cat "$work/apt_repo.log"
  fail "scripts/apt_repo makes a repository signed by its keyring"
  exit 1
fi

root="$work/root"
make_root() {
  mkdir -p "$root"/{usr/bin,usr/sbin,usr/lib,usr/lib64,dev,tmp,etc/apt/apt.conf.d,etc/apt/preferences.d}
  mkdir -p "$root"/{etc/apt/sources.list.d,etc/apt/keyrings,var/log/apt,var/cache/apt/archives/partial}
  mkdir -p "$root"/{var/lib/apt/lists/partial,var/lib/dpkg/info,var/lib/dpkg/updates,var/lib/dpkg/triggers}
  chmod 1777 "$root/tmp"
  local d
  for d in bin sbin lib lib64; do ln -s "usr/$d" "$root/$d"; done
  # The scripts write to /dev/null; on a file system mounted nodev a device cannot be opened, and
  # an empty file takes its place.
  if ! mknod -m 666 "$root/dev/null" c 1 3 2>/dev/null || ! : 2>/dev/null >"$root/dev/null"; then
    rm -f "$root/dev/null"
    : >"$root/dev/null"
    chmod 666 "$root/dev/null"
  fi
  local p f
  for p in dash perl-base init-system-helpers coreutils libc6 libcrypt1 libselinux1 libpcre2-8-0 \
    libacl1 libattr1 libgmp10; do
    dpkg -L "$p" | while read -r f; do
      if [ -f "$f" ] || [ -L "$f" ]; then cp -a --parents "$f" "$root" 2>/dev/null; fi
    done
  done
  # No trigger interest is recorded, so no other package's scripts are asked for.
  awk -v RS= -v ORS='\n\n' '!/^Package: ordovan(-line)?\n/' /var/lib/dpkg/status >"$root/var/lib/dpkg/status"
  dpkg-query -W -f='${binary:Package}\n' | while read -r p; do : >"$root/var/lib/dpkg/info/$p.list"; done
  : >"$root/var/lib/dpkg/available"
  # apt reads this configuration alone, not the machine's.
  cat >"$root/etc/apt/apt.conf" <<EOF
Dir "$root/";
APT::Sandbox::User "root";
DPkg::Options { "--root=$root"; };
Acquire::Languages "none";
EOF
  cp "$repo/ordovan-archive-keyring.gpg" "$root/etc/apt/keyrings/ordovan.gpg"
  echo "deb [signed-by=$root/etc/apt/keyrings/ordovan.gpg] file:$repo stable main" >"$root/etc/apt/sources.list"
}
apt() { APT_CONFIG="$root/etc/apt/apt.conf" apt-get -q -y "$@" >>"$work/apt.log" 2>&1; }
installed() { dpkg-query --admindir="$root/var/lib/dpkg" -W -f='${Status} ${Version}\n' "$1" 2>/dev/null; }

if make_root && apt update && apt install ordovan ordovan-line &&
   [ "$(installed ordovan)" = "install ok installed $version" ] &&
   [ "$(installed ordovan-line)" = "install ok installed $version" ] &&
   [ -x "$root/usr/bin/ordovan-line" ] && [ -f "$root/usr/lib/systemd/system/ordovan-line.service" ]; then
  pass "apt-get installs version $version of both from the repository"
else
  tail -n 30 "$work/apt.log"
  fail "apt-get installs version $version of both from the repository"
  exit 1
fi

# The firm at work: the administrator's line configuration, the line's calls, and a clerk's
# workspace with one matter in it.
data="$root/home/clerk/.local/share/ordovan"
mkdir -p "$root/etc/ordovan-line" "$root/var/lib/private/ordovan-line"
echo '{"firms": []}' >"$root/etc/ordovan-line/firms.json"
echo 'calls kept by the line' >"$root/var/lib/private/ordovan-line/line.sqlite3"
"$root/usr/bin/ordovan" --data-dir "$data" --now 2026-06-12T12:00:00Z add-call \
  "$source_dir/tests/fixtures/transcripts/call.srt" --at 2026-06-12T09:30 --workspace firm >/dev/null
matters="$("$root/usr/bin/ordovan" --data-dir "$data" list --workspace firm)"
kept() { (cd "$root" && sha256sum etc/ordovan-line/firms.json var/lib/private/ordovan-line/line.sqlite3); }
before="$(kept)"
[ -n "$matters" ] || fail "the workspace has a matter before the upgrade"

# Enabled as an administrator does: the links the unit's [Install] section names.
wants="$root/etc/systemd/system/multi-user.target.wants/ordovan-line.service"
if have systemctl; then
  systemctl --root="$root" --quiet enable ordovan-line.service 2>>"$work/apt.log"
else
  LC_ALL=C chroot "$root" deb-systemd-helper enable ordovan-line.service
fi
[ -L "$wants" ] || fail "the unit is enabled in the tree"
# The postinst ran deb-systemd-helper in the tree: its state names the links a purge removes.
state="$root/var/lib/systemd/deb-systemd-helper-enabled/ordovan-line.service.dsh-also"
if grep -q 'multi-user.target.wants/ordovan-line.service' "$state" 2>/dev/null; then
  pass "the postinst records the unit's links for a purge"
else
  fail "the postinst records the unit's links for a purge: $(cat "$state" 2>&1)"
fi

# A repository whose signature is not the source's key is refused, and nothing changes.
cp -a "$repo" "$work/forged"
GNUPGHOME="$work/gnupg-forged" "$source_dir/scripts/apt_repo" "$work/forged" "$work/n1/"*.deb >/dev/null 2>&1
sed -i "s#file:$repo #file:$work/forged #" "$root/etc/apt/sources.list"
if ! apt update && grep -q 'NO_PUBKEY\|not signed\|is not signed\|EXPKEYSIG\|BADSIG' "$work/apt.log" &&
   [ "$(installed ordovan-line)" = "install ok installed $version" ]; then
  pass "a repository signed with another key is refused"
else
  fail "a repository signed with another key is refused: $(tail -n 5 "$work/apt.log")"
fi
sed -i "s#file:$work/forged #file:$repo #" "$root/etc/apt/sources.list"

# N+1 joins the repository beside N; the tree upgrades.
if "$source_dir/scripts/apt_repo" "$repo" "$work/n1/"*.deb >>"$work/apt_repo.log" 2>&1 &&
   apt update && apt upgrade &&
   [ "$(installed ordovan)" = "install ok installed $next" ] &&
   [ "$(installed ordovan-line)" = "install ok installed $next" ]; then
  pass "apt-get upgrade takes both to $next"
else
  tail -n 30 "$work/apt.log"
  fail "apt-get upgrade takes both to $next"
fi
if [ "$(kept)" = "$before" ] &&
   [ "$("$root/usr/bin/ordovan" --data-dir "$data" list --workspace firm)" = "$matters" ]; then
  pass "the upgrade keeps the workspace and the line's files"
else
  fail "the upgrade keeps the workspace and the line's files"
fi
[ -L "$wants" ] && pass "the upgrade keeps the unit enabled" || fail "the upgrade keeps the unit enabled"

# Removed, the unit is masked; purged, nothing of it is left, and the firm's data stays.
masked="$root/etc/systemd/system/ordovan-line.service"
if apt remove ordovan-line && [ ! -e "$root/usr/bin/ordovan-line" ] &&
   [ "$(readlink "$masked")" = /dev/null ] && apt purge ordovan-line &&
   [ -z "$(installed ordovan-line | grep -v '^unknown ok not-installed')" ]; then
  left="$(cd "$root" && find etc/systemd var/lib/systemd -name '*ordovan-line*' 2>/dev/null)"
  if [ -z "$left" ]; then
    pass "a purge leaves nothing of the unit"
  else
    fail "a purge leaves: $left"
  fi
else
  tail -n 20 "$work/apt.log"
  fail "apt-get remove (the unit masked) and purge ordovan-line"
fi
[ "$(kept)" = "$before" ] || fail "a purge keeps the line's configuration and calls"

exit "$failed"
