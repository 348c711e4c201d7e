#!/usr/bin/env bash
# The Debian packages as a firm gets them, ordovan and ordovan-line: built with CPack from the
# build tree, then checked by the tools Debian and the desktops use. Each check that lacks its
# tool is reported as skipped with the reason (scripts/bootstrap installs them all); the whole
# test is skipped (77) only when the packages cannot be built. As root in CI they are installed
# and purged for real.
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
  fail "cpack builds the packages"
  exit 1
fi
deb="$work/ordovan_1.0.0_amd64.deb"
line_deb="$work/ordovan-line_1.0.0_amd64.deb"
if [ -f "$deb" ] && [ -f "$line_deb" ]; then
  pass "cpack builds ordovan_1.0.0_amd64.deb and ordovan-line_1.0.0_amd64.deb"
else
  fail "cpack builds: $(ls "$work"/*.deb 2>/dev/null)"
  exit 1
fi

# Both packages extracted into one tree, as a machine with both installed has them.
root="$work/root"
dpkg-deb -x "$deb" "$root"
dpkg-deb -x "$line_deb" "$root"
control="$(dpkg-deb -f "$deb")"
line_control="$(dpkg-deb -f "$line_deb")"

# Dependencies come from the binaries: the application's include GTK and WebKit; the line's,
# and the libraries its program loads, include none of the desktop's.
desktop_libs='gtk|webkit|secret|soup|gdk|glib|gio'
if grep -q '^Depends:.*libwebkit2gtk-4.1' <<<"$control" && grep -q '^Depends:.*libc6' <<<"$control"; then
  pass "ordovan: dependencies computed from the binaries"
else
  fail "ordovan: dependencies computed from the binaries: $(grep '^Depends:' <<<"$control")"
fi
line_depends="$(grep '^Depends:' <<<"$line_control")"
# Every library the program loads, those its own libraries need included.
needed="$(ldd "$root/usr/bin/ordovan-line" | awk '{ print $1 }')"
if grep -q 'libc6' <<<"$line_depends" && grep -q 'init-system-helpers' <<<"$line_depends" &&
   ! grep -qE "$desktop_libs" <<<"$line_depends" && grep -q '^libc\.so' <<<"$needed" &&
   ! grep -qE "$desktop_libs" <<<"$needed"; then
  pass "ordovan-line: no desktop library among its dependencies or its program's libraries"
else
  fail "ordovan-line: desktop libraries: $line_depends / $(tr '\n' ' ' <<<"$needed")"
fi
if ! grep -q '^Depends:.*ordovan-line' <<<"$control" && ! grep -q '^Depends:.*ordovan\b[^-]' <<<"$line_control"; then
  pass "either package installs without the other"
else
  fail "the packages depend on each other"
fi

multiarch_module=usr/lib/$multiarch/ordovan/ordovan-window.so
expected_app=(
  usr/bin/ordovan "$multiarch_module"
  usr/share/applications/$id.desktop usr/share/metainfo/$id.metainfo.xml
  usr/share/icons/hicolor/scalable/apps/$id.svg
  usr/share/man/man1/ordovan.1.gz usr/share/bash-completion/completions/ordovan
  usr/lib/systemd/user/ordovan-backup.service usr/lib/systemd/user/ordovan-backup.timer
  usr/share/doc/ordovan/copyright usr/share/doc/ordovan/changelog.gz
  usr/share/doc/ordovan/OFL-1.1.txt usr/share/doc/ordovan/Apache-2.0.txt
)
for size in 16 32 64 128 192 256 512; do expected_app+=("usr/share/icons/hicolor/${size}x${size}/apps/$id.png"); done
# The application's systemd user units, whatever packaging/ holds besides the line's own.
for unit in "$(dirname "$0")"/../packaging/*.service "$(dirname "$0")"/../packaging/*.timer; do
  [ -f "$unit" ] && [ "$(basename "$unit")" != ordovan-line.service ] &&
    expected_app+=("usr/lib/systemd/user/$(basename "$unit")")
done
expected_line=(
  usr/bin/ordovan-line usr/lib/systemd/system/ordovan-line.service
  usr/share/man/man1/ordovan-line.1.gz usr/share/bash-completion/completions/ordovan-line
  usr/share/doc/ordovan-line/copyright usr/share/doc/ordovan-line/changelog.gz
  usr/share/doc/ordovan-line/Apache-2.0.txt
)
contents() { dpkg-deb -c "$1" | awk '{print $6}' | sed 's#^\./##' | grep -v '/$' | sort; }
for pair in "ordovan:$deb:expected_app" "ordovan-line:$line_deb:expected_line"; do
  IFS=: read -r name file list <<<"$pair"
  declare -n want="$list"
  got="$(contents "$file")"
  missing=()
  for f in "${want[@]}"; do grep -qxF "$f" <<<"$got" || missing+=("$f"); done
  extra="$(comm -13 <(printf '%s\n' "${want[@]}" | sort) <(echo "$got") | tr '\n' ' ')"
  if ((${#missing[@]} == 0)) && [ -z "$extra" ]; then
    pass "$name holds its files and no other"
  else
    fail "$name: missing ${missing[*]}; not expected: $extra"
  fi
  unset -n want
done

# The distribution's hardening on both programs as installed (stripped); the window module is a
# library whose few copies have sizes the compiler cannot know, so it has no fortified call to
# show and is checked for the rest.
if have hardening-check; then
  if hardening-check "$root/usr/bin/ordovan" "$root/usr/bin/ordovan-line" >"$work/hardening.log" 2>&1 &&
     hardening-check --nofortify "$root/$multiarch_module" >>"$work/hardening.log" 2>&1; then
    pass "hardening-check on ordovan, ordovan-line and the window module"
  else
    cat "$work/hardening.log"
    fail "hardening-check"
  fi
else
  skip "hardening-check" "devscripts is not installed"
fi

# Every npm package the build put into the interface, and so into the executable, has its
# notice in the application's copyright file under its own licence.
notices="$build/ui/bundled-packages.txt"
copyright="$root/usr/share/doc/ordovan/copyright"
if [ -s "$notices" ]; then
  unnamed=()
  while read -r name version licence; do
    [ "$licence" = MIT ] && licence=Expat
    # The stanza that names the package carries its licence.
    awk -v RS= -v n="$name" -v l="$licence" 'index($0, n) && $0 ~ ("\nLicense: " l "\n") { found = 1 }
      END { exit !found }' "$copyright" || unnamed+=("$name $version ($licence)")
  done <"$notices"
  if ((${#unnamed[@]} == 0)); then
    pass "copyright names every bundled npm package: $(awk '{print $1}' "$notices" | tr '\n' ' ')"
  else
    fail "copyright lacks: ${unnamed[*]}"
  fi
else
  fail "the interface's build wrote no $notices"
fi
for script in postinst prerm postrm; do
  dpkg-deb --ctrl-tarfile "$line_deb" | tar -xO "./$script" >"$work/$script" 2>/dev/null
  if [ -s "$work/$script" ] && sh -n "$work/$script" && grep -q deb-systemd- "$work/$script"; then
    :
  else
    fail "ordovan-line has no $script that asks deb-systemd-helper or deb-systemd-invoke"
  fi
done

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
  if lintian --fail-on error --tag-display-limit 0 "$deb" "$line_deb" >"$work/lintian.log" 2>&1; then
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
  # What bash offers on Tab after each line, as the installed completion answers it. The keys of
  # --status and --area are the ones the program itself lists when it refuses another.
  keys_of() { "$root/usr/bin/ordovan" --data-dir "$work/keys" search x "--$1" bogus --workspace sample 2>&1 |
    sed -n "s/.*--$1 takes one of \(.*\), not 'bogus'.*/\1/p" | sed 's/, /\n/g' | sort | tr '\n' ' '; }
  completions=(
    "ordovan ex|export"
    "ordovan export --a|--all --as"
    "ordovan store |check migrate password"
    "ordovan store password |"
    "ordovan --data-dir /tmp st|store"
    "ordovan firm --li|--line-url"
    "ordovan firm --workspace |firm sample"
    "ordovan pull --workspace |firm"
    "ordovan letter OV-2026-0019 --kind |engagement non-engagement"
    "ordovan search x --status |$(keys_of status)"
    "ordovan search x --area |$(keys_of area)"
    "ordovan build call.txt --source |upload voice-line"
  )
  completed=1
  for row in "${completions[@]}"; do
    line="${row%%|*}"
    want="$(tr ' ' '\n' <<<"${row#*|}" | grep -v '^$' | sort | tr '\n' ' ')"
    got="$(bash -c '
      source /usr/share/bash-completion/bash_completion
      source "$1/usr/share/bash-completion/completions/ordovan"
      read -r -a COMP_WORDS <<<"$2"
      [[ $2 == *" " ]] && COMP_WORDS+=("")
      COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); COMP_LINE="$2"; COMP_POINT=${#COMP_LINE}
      _ordovan ordovan "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
      printf "%s\n" "${COMPREPLY[@]}"
    ' _ "$root" "$line" | grep -v '^$' | sort | tr '\n' ' ')"
    [ "$got" = "$want" ] || { fail "bash completion of '$line': got '$got', expected '$want'"; completed=0; }
  done
  ((completed)) && pass "bash completion of commands, options and their values"
else
  skip "bash completion" "bash-completion is not installed"
fi

# The real round trip changes the machine, so it runs only as root in CI.
if [ "$(id -u)" -eq 0 ] && [ -n "${CI:-}" ]; then
  if dpkg -s ordovan >/dev/null 2>&1 || dpkg -s ordovan-line >/dev/null 2>&1; then
    skip "dpkg -i / dpkg --purge" "ordovan is already installed on this machine"
  else
    mapfile -t files < <(for d in "$deb" "$line_deb"; do
      dpkg-deb -c "$d" | awk '{print $6}' | sed 's#^\./#/#' | grep -v '/$'; done)
    if dpkg -i "$deb" "$line_deb" >"$work/dpkg.log" 2>&1 && [ "$(/usr/bin/ordovan --version)" = "Ordovan 1.0.0" ] &&
       [ "$(/usr/bin/ordovan-line --version)" = "ordovan-line 1.0.0" ] &&
       [ -f /usr/lib/$multiarch/ordovan/ordovan-window.so ]; then
      pass "dpkg -i installs both and they run"
    else
      cat "$work/dpkg.log"
      fail "dpkg -i installs both and they run"
    fi
    dpkg --purge ordovan ordovan-line >>"$work/dpkg.log" 2>&1
    left=()
    for f in "${files[@]}"; do [ -e "$f" ] && left+=("$f"); done
    for d in /usr/lib/$multiarch/ordovan /usr/share/doc/ordovan /usr/share/doc/ordovan-line; do
      [ -d "$d" ] && left+=("$d")
    done
    if ((${#left[@]} == 0)) && ! dpkg -s ordovan >/dev/null 2>&1 && ! dpkg -s ordovan-line >/dev/null 2>&1; then
      pass "dpkg --purge leaves nothing behind"
    else
      fail "dpkg --purge leaves behind: ${left[*]} $(dpkg -s ordovan ordovan-line 2>/dev/null | grep Status)"
    fi
  fi
else
  skip "dpkg -i / dpkg --purge" "runs only as root with CI set"
fi

exit "$failed"
