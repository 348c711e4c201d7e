#!/usr/bin/env bash
# The Debian package as a firm gets it: built with CPack from the build tree, then checked by the
# tools Debian and the desktops use. Each check that lacks its tool is reported as skipped with
# the reason (scripts/bootstrap installs them all); the whole test is skipped (77) only when the
# package itself cannot be built. As root in CI it is installed and removed for real.
#
#   tests/package_check.sh BUILD_DIR
set -uo pipefail
build="$(cd "${1:?usage: package_check.sh BUILD_DIR}" && pwd)"
work="$build/package-check"
id=org.tarrow.ordovan
multiarch="$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || gcc -print-multiarch)"

failed=0
pass() { echo "ok      $1"; }
fail() { echo "FAILED  $1"; failed=1; }
skip() { echo "skipped $1 ($2)"; }
have() { command -v "$1" >/dev/null 2>&1; }

for tool in cpack dpkg-deb dpkg-shlibdeps; do
  have "$tool" || { echo "skipped: $tool is not installed"; exit 77; }
done

rm -rf "$work"
mkdir -p "$work"
if ! (cd "$build" && cpack -G DEB -B "$work" >"$work/cpack.log" 2>&1); then
  cat "$work/cpack.log"
  fail "cpack builds the package"
  exit 1
fi
deb="$work/ordovan_1.0.0_amd64.deb"
if [ -f "$deb" ]; then pass "cpack builds ordovan_1.0.0_amd64.deb"; else fail "no $deb"; exit 1; fi

root="$work/root"
dpkg-deb -x "$deb" "$root"
control="$(dpkg-deb -f "$deb")"

# Dependencies come from the binaries, so GTK and WebKit are among them.
if grep -q '^Depends:.*libwebkit2gtk-4.1' <<<"$control" && grep -q '^Depends:.*libc6' <<<"$control"; then
  pass "dependencies computed from the binaries"
else
  fail "dependencies computed from the binaries: $(grep '^Depends:' <<<"$control")"
fi

expected=(
  usr/bin/ordovan usr/bin/ordovan-line usr/lib/$multiarch/ordovan/ordovan-window.so
  usr/share/applications/$id.desktop usr/share/metainfo/$id.metainfo.xml
  usr/share/icons/hicolor/scalable/apps/$id.svg
  usr/share/man/man1/ordovan.1.gz usr/share/man/man1/ordovan-line.1.gz
  usr/share/bash-completion/completions/ordovan usr/share/bash-completion/completions/ordovan-line
  usr/lib/systemd/system/ordovan-line.service
  usr/lib/systemd/user/ordovan-backup.service usr/lib/systemd/user/ordovan-backup.timer
  usr/share/doc/ordovan/copyright usr/share/doc/ordovan/changelog.gz
  usr/share/doc/ordovan/OFL-1.1.txt usr/share/doc/ordovan/Apache-2.0.txt
)
for size in 16 32 64 128 192 256 512; do expected+=("usr/share/icons/hicolor/${size}x${size}/apps/$id.png"); done
missing=()
for f in "${expected[@]}"; do [ -e "$root/$f" ] || missing+=("$f"); done
if ((${#missing[@]} == 0)); then pass "every file in place"; else fail "missing: ${missing[*]}"; fi

# The installed tree runs, and the executable finds its window module there: with a display
# that cannot be opened it gets as far as asking GTK, then serves browser mode.
if version="$("$root/usr/bin/ordovan" --version)" && [ "$version" = "Ordovan 1.0.0" ]; then
  pass "extracted ordovan --version"
else
  fail "extracted ordovan --version: $version"
fi
if [ "$("$root/usr/bin/ordovan-line" --version)" = "ordovan-line 1.0.0" ]; then
  pass "extracted ordovan-line --version"
else
  fail "extracted ordovan-line --version"
fi
env -u WAYLAND_DISPLAY DISPLAY=:31999 "$root/usr/bin/ordovan" --data-dir "$work/data" window \
  >"$work/window.out" 2>"$work/window.err" &
pid=$!
for _ in $(seq 300); do
  grep -q http "$work/window.out" 2>/dev/null && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
if grep -q 'the display could not be opened' "$work/window.err" && grep -q '^http://127.0.0.1:' "$work/window.out"; then
  pass "extracted ordovan loads its window module"
else
  fail "extracted ordovan loads its window module: $(cat "$work/window.err")"
fi

if have lintian; then
  if lintian --fail-on error --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1; then
    pass "lintian reports no errors"
  else
    cat "$work/lintian.log"
    fail "lintian reports errors"
  fi
  grep -E '^[WE]:' "$work/lintian.log" || true
else
  skip "lintian" "lintian is not installed"
fi

if have desktop-file-validate; then
  if out="$(desktop-file-validate "$root/usr/share/applications/$id.desktop" 2>&1)" && [ -z "$out" ]; then
    pass "desktop-file-validate"
  else
    fail "desktop-file-validate: $out"
  fi
else
  skip "desktop-file-validate" "desktop-file-utils is not installed"
fi
# The entry names what the window reports as its class, so the switcher shows the entry's icon.
if grep -qx "StartupWMClass=$id" "$root/usr/share/applications/$id.desktop" &&
   grep -qx "Icon=$id" "$root/usr/share/applications/$id.desktop" &&
   grep -qx 'Categories=Office;' "$root/usr/share/applications/$id.desktop"; then
  pass "desktop entry: icon, WM class and category"
else
  fail "desktop entry: icon, WM class and category"
fi

if have appstreamcli; then
  if appstreamcli validate --no-net "$root/usr/share/metainfo/$id.metainfo.xml" >"$work/appstream.log" 2>&1; then
    pass "appstreamcli validate --no-net"
  else
    cat "$work/appstream.log"
    fail "appstreamcli validate --no-net"
  fi
else
  skip "appstreamcli validate" "appstream is not installed"
fi

if have systemd-analyze; then
  # Verified against the extracted tree: the unit's ExecStart names the installed binary.
  unit="$work/unit/ordovan-line.service"
  mkdir -p "$work/unit"
  sed "s#/usr/bin/ordovan-line#$root/usr/bin/ordovan-line#" "$root/usr/lib/systemd/system/ordovan-line.service" >"$unit"
  if out="$(SYSTEMD_LOG_LEVEL=warning systemd-analyze verify --man=no "$unit" 2>&1)" &&
     ! grep -v -e 'network-online.target' -e '^$' <<<"$out" | grep -q .; then
    pass "systemd-analyze verify"
  else
    fail "systemd-analyze verify: $out"
  fi
  for setting in DynamicUser=yes StateDirectory=ordovan-line ProtectSystem=strict NoNewPrivileges=yes PrivateTmp=yes; do
    grep -qx "$setting" "$unit" || fail "unit lacks $setting"
  done
  # The backup timer, a user unit, with the service it starts beside it.
  for f in ordovan-backup.service ordovan-backup.timer; do
    sed "s#/usr/bin/ordovan #$root/usr/bin/ordovan #" "$root/usr/lib/systemd/user/$f" >"$work/unit/$f"
  done
  # A user manager's verify wants a runtime folder, which a build has no session to give.
  mkdir -p -m 700 "$work/runtime"
  if out="$(XDG_RUNTIME_DIR="$work/runtime" SYSTEMD_LOG_LEVEL=warning systemd-analyze --user verify --man=no "$work/unit/ordovan-backup.timer" "$work/unit/ordovan-backup.service" 2>&1)" &&
     ! grep -v -e '^$' <<<"$out" | grep -q .; then
    pass "systemd-analyze --user verify ordovan-backup.timer"
  else
    fail "systemd-analyze --user verify ordovan-backup.timer: $out"
  fi
  grep -qx 'ExecStart=/usr/bin/ordovan backup --automatic' "$root/usr/lib/systemd/user/ordovan-backup.service" ||
    fail "ordovan-backup.service does not run ordovan backup --automatic"
else
  skip "systemd-analyze verify" "systemd is not installed"
fi
# Installed disabled: the package enables no unit, for the system or for users.
if find "$root" -name '*.wants' | grep -q .; then
  fail "the package enables a unit: $(find "$root" -name '*.wants')"
else
  pass "the units are installed disabled"
fi

if have man; then
  for page in ordovan ordovan-line; do
    file="$root/usr/share/man/man1/$page.1.gz"
    text="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$file" 2>"$work/man-$page.err")"
    if [ ! -s "$work/man-$page.err" ] && grep -q "^NAME" <<<"$text" && grep -q "^SYNOPSIS" <<<"$text"; then
      pass "man -l renders $page(1)"
    else
      fail "man -l renders $page(1): $(cat "$work/man-$page.err")"
    fi
  done
  # Every command of the real --help has its entry in the page.
  commands="$("$root/usr/bin/ordovan" --help | sed -n 's/^  \([a-z-]*\) .*/\1/p' | grep -v '^$')"
  page="$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$root/usr/share/man/man1/ordovan.1.gz" 2>/dev/null)"
  for c in $commands; do
    grep -qE "^ {7}$c( |$)" <<<"$page" || fail "ordovan(1) lacks the command $c"
  done
else
  skip "man -l" "man-db is not installed"
fi

if [ -f /usr/share/bash-completion/bash_completion ]; then
  # Completes a command name and an option of that command, as bash would on Tab.
  got="$(bash -c '
    source /usr/share/bash-completion/bash_completion
    source "$1/usr/share/bash-completion/completions/ordovan"
    COMP_WORDS=(ordovan ex); COMP_CWORD=1; COMP_LINE="ordovan ex"; COMP_POINT=${#COMP_LINE}
    _ordovan ordovan ex ordovan; echo "${COMPREPLY[*]}"
    COMP_WORDS=(ordovan export --a); COMP_CWORD=2; COMP_LINE="ordovan export --a"; COMP_POINT=${#COMP_LINE}
    _ordovan ordovan --a export; echo "${COMPREPLY[*]}"
  ' _ "$root")"
  if [ "$got" = $'export\n--all' ]; then pass "bash completion"; else fail "bash completion: $got"; fi
else
  skip "bash completion" "bash-completion is not installed"
fi

# The real round trip changes the machine, so it runs only as root in CI.
if [ "$(id -u)" -eq 0 ] && [ -n "${CI:-}" ]; then
  if dpkg -s ordovan >/dev/null 2>&1; then
    skip "dpkg -i / dpkg -r" "ordovan is already installed on this machine"
  else
    mapfile -t files < <(dpkg-deb -c "$deb" | awk '{print $6}' | sed 's#^\./#/#' | grep -v '/$')
    if dpkg -i "$deb" >"$work/dpkg.log" 2>&1 && [ "$(/usr/bin/ordovan --version)" = "Ordovan 1.0.0" ] &&
       [ -f /usr/lib/$multiarch/ordovan/ordovan-window.so ]; then
      pass "dpkg -i installs and ordovan runs"
    else
      cat "$work/dpkg.log"
      fail "dpkg -i installs and ordovan runs"
    fi
    dpkg -r ordovan >>"$work/dpkg.log" 2>&1
    left=()
    for f in "${files[@]}"; do [ -e "$f" ] && left+=("$f"); done
    [ -d /usr/lib/$multiarch/ordovan ] && left+=(/usr/lib/$multiarch/ordovan)
    [ -d /usr/share/doc/ordovan ] && left+=(/usr/share/doc/ordovan)
    if ((${#left[@]} == 0)) && ! dpkg -s ordovan >/dev/null 2>&1; then
      pass "dpkg -r leaves nothing behind"
    else
      fail "dpkg -r leaves behind: ${left[*]} $(dpkg -s ordovan 2>/dev/null | grep Status)"
    fi
  fi
else
  skip "dpkg -i / dpkg -r" "runs only as root with CI set"
fi

exit "$failed"
