#!/usr/bin/env bash
# Builds the Debian package from a build folder, checks its control fields
# and its file list, unpacks it into a temporary root and runs the programs,
# the manual pages and the completion from there, as a user of the installed
# package would. Nothing is installed on this machine.
# Usage: check-package.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
src=$(cd "$1" && pwd)
build=$(cd "$2" && pwd)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# --- the package ---------------------------------------------------------
if ! cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log" >&2
  echo "FAIL: cpack could not build the package" >&2
  exit 1
fi
debs=("$work"/out/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "FAIL: expected one .deb, got: ${debs[*]}" >&2; exit 1; }
deb=${debs[0]}
echo "package: $(basename "$deb")"

version=$(sed -n 's/^project(SSDZelvane VERSION \([0-9.]*\).*/\1/p' "$src/CMakeLists.txt")
arch=$(dpkg --print-architecture)
[ "$(basename "$deb")" = "ssdzelvane_${version}_${arch}.deb" ] || fail "file name $(basename "$deb")"
[ "$(dpkg-deb -f "$deb" Package)" = ssdzelvane ] || fail "Package: $(dpkg-deb -f "$deb" Package)"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "Version: $(dpkg-deb -f "$deb" Version)"
# The changelog's latest entry is this version.
changelog_version=$(sed -n '1s/^ssdzelvane (\([^)]*\)).*/\1/p' "$src/packaging/debian/changelog")
[ "$changelog_version" = "$version" ] || fail "packaging/debian/changelog begins with $changelog_version, the project is $version"
# The dependencies are the libraries the programs link, as dpkg-shlibdeps
# found them: the C library, SQLite, libcurl and Qt's widgets at least.
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libc6 libsqlite3-0 libcurl4 libqt6widgets6 libstdc++6; do
  [[ ", $depends," == *", $lib "* || ", $depends," == *", $lib,"* ]] || fail "Depends lacks $lib: $depends"
done
# Only the maintainer scripts that are needed, runnable, valid shell, and
# naming every unit of packaging/systemd/ (they are read here, never run:
# they act on this machine's systemd and /var).
mkdir "$work/control"
dpkg-deb -e "$deb" "$work/control"
units=
for unit in "$src"/packaging/systemd/*.service "$src"/packaging/systemd/*.timer; do
  [ -e "$unit" ] && units="$units $(basename "$unit")"
done
for script in postinst prerm postrm; do
  mode=$(dpkg-deb --ctrl-tarfile "$deb" | tar -tvf - "./$script" 2>/dev/null | awk '{print $1}')
  [ "$mode" = "-rwxr-xr-x" ] || fail "control file $script: mode '$mode'"
  sh -n "$work/control/$script" || fail "control file $script is not valid shell"
done
for unit in $units; do
  grep -q "deb-systemd-invoke stop .*$unit" "$work/control/prerm" || fail "prerm does not stop $unit"
  grep -q "deb-systemd-helper purge .*$unit" "$work/control/postrm" || fail "postrm does not purge $unit"
  case $unit in
    *.service) grep -q "try-restart .*$unit" "$work/control/postinst" || fail "postinst does not restart $unit" ;;
  esac
done
grep -q 'daemon-reload' "$work/control/postinst" || fail "postinst does not reload systemd"
grep -q 'daemon-reload' "$work/control/postrm" || fail "postrm does not reload systemd"

# --- the file list ---------------------------------------------------------
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $1, $2, $6}' | sed 's# \./# /#' | sort -k3 >"$work/listing"
awk '{print $3}' "$work/listing" >"$work/files"
{
  printf '%s\n' /usr/bin/zelvane /usr/bin/SSDZelvane /usr/bin/ssdzelvane-launch
  [ -x "$build/bin/ZelvaneSysTray" ] && echo /usr/bin/ZelvaneSysTray
  echo /usr/share/applications/ssdzelvane.desktop
  echo /usr/share/icons/hicolor/scalable/apps/ssdzelvane.svg
  for size in 16 22 24 32 48 64 128 256; do echo "/usr/share/icons/hicolor/${size}x${size}/apps/ssdzelvane.png"; done
  echo /usr/share/polkit-1/actions/org.ssdzelvane.window.policy
  for page in zelvane SSDZelvane ssdzelvane-launch; do echo "/usr/share/man/man1/$page.1.gz"; done
  [ -x "$build/bin/ZelvaneSysTray" ] && echo /usr/share/man/man1/ZelvaneSysTray.1.gz
  echo /usr/share/bash-completion/completions/zelvane
  for unit in "$src"/packaging/systemd/*.service "$src"/packaging/systemd/*.timer; do
    [ -e "$unit" ] && echo "/usr/lib/systemd/system/$(basename "$unit")"
  done
  for doc in README.md install.md cli.md desktop-program.md monitor.md trace-log.md dvt-criteria.md \
             machine-format.md update-server.md log-decryption.md linux-backend.md tray-program.md \
             translations.md copyright changelog.gz; do
    echo "/usr/share/doc/ssdzelvane/$doc"
  done
  echo /usr/share/lintian/overrides/ssdzelvane
} | sort >"$work/expected"
if ! diff -u "$work/expected" "$work/files" >"$work/diff"; then
  fail "the package's files differ from the expected list (- missing, + unexpected):"
  cat "$work/diff" >&2
fi
# Owned by root, programs 0755, everything else 0644.
while read -r mode owner path _; do
  [ "$owner" = root/root ] || fail "$path is owned by $owner"
  case $path in
    /usr/bin/*) [ "$mode" = -rwxr-xr-x ] || fail "$path has mode $mode" ;;
    *) [ "$mode" = -rw-r--r-- ] || fail "$path has mode $mode" ;;
  esac
done <"$work/listing"

# --- unpacked into a temporary root ------------------------------------------
root=$work/root
dpkg -x "$deb" "$root"
bin=$root/usr/bin
# The programs run as a user who cannot write into the unpacked /usr/bin,
# as an installed program run by a user: when this test runs as root, as
# nobody; otherwise the folder is made read-only.
mkdir -p "$work/home"
chmod 777 "$work/home"
if [ "$(id -u)" -eq 0 ]; then
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
else
  as_user=()
  chmod a-w "$bin"
fi
user_env=(env -i PATH=/usr/bin:/bin HOME="$work/home" XDG_STATE_HOME="$work/home/state" LANG=C.UTF-8)
touch "$work/before"
sleep 1

run() {  # run NAME EXPECTED-STATUS COMMAND...: the output is in $work/NAME.out
  local name=$1 want=$2
  shift 2
  local status=0
  "${as_user[@]}" "${user_env[@]}" "$@" >"$work/$name.out" 2>"$work/$name.err" || status=$?
  if [ "$status" -ne "$want" ]; then
    fail "$name: exit status $status, expected $want"
    cat "$work/$name.out" "$work/$name.err" >&2
  fi
}
run list 0 "$bin/zelvane" --machine demo list
grep -q "QUARN SSD KD765KK 512GB" "$work/list.out" || fail "zelvane --machine demo list did not list the demo drives"
run help 0 "$bin/zelvane" --help
grep -q '^commands:' "$work/help.out" || fail "zelvane --help has no command list"
# The window's verification mode, which needs no display, from the user's folder.
cp "$src/fixtures/dvt/ZelvaneDvtPass.txt" "$work/home/"
pushd "$work/home" >/dev/null
run dvt 0 "$bin/SSDZelvane" --machine demo -dvt 0
popd >/dev/null
grep -q "SSDZelvane: wrote $work/home/state/ssdzelvane/SSDZelvane_dvt.log (/.*usr/bin cannot be written)" "$work/dvt.err" ||
  fail "SSDZelvane -dvt did not say where it wrote: $(cat "$work/dvt.err")"
# The trace log went to the user's state folder, and nothing into /usr.
[ -s "$work/home/state/ssdzelvane/zelvane.log" ] || fail "no trace log in \$XDG_STATE_HOME/ssdzelvane"
written=$(find "$root" -newer "$work/before" -not -type d)
[ -z "$written" ] || fail "the programs wrote into the unpacked package: $written"
[ "$(id -u)" -eq 0 ] || chmod u+w "$bin"

# --- the manual pages --------------------------------------------------------
for page in "$root"/usr/share/man/man1/*.1.gz; do
  name=$(basename "$page" .1.gz)
  MANWIDTH=80 MANPAGER=cat man -l "$page" >"$work/man-$name.txt" 2>"$work/man-$name.err" || fail "man -l $name failed"
  [ -s "$work/man-$name.txt" ] || fail "man -l $name printed nothing"
  # What lintian asks of a page: groff has nothing to say about it.
  warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null || true)
  [ -z "$warnings" ] || fail "groff warns about $name: $warnings"
  grep -q "^NAME" "$work/man-$name.txt" || fail "$name's page has no NAME section"
done
# zelvane's page has a section for each command its help lists.
if [ -f "$work/man-zelvane.txt" ]; then
  for cmd in $(sed -n '/^commands:/,/^$/s/^  \([a-z][a-z0-9-]*\).*/\1/p' "$work/help.out"); do
    grep -q "^$cmd\$" "$work/man-zelvane.txt" || fail "zelvane(1) has no section for the command $cmd"
  done
fi

# --- the menu entry, the polkit action and the launcher ---------------------
desktop=$root/usr/share/applications/ssdzelvane.desktop
grep -qx 'Exec=ssdzelvane-launch' "$desktop" || fail "the menu entry does not run ssdzelvane-launch"
grep -qx 'Icon=ssdzelvane' "$desktop" || fail "the menu entry's icon is not ssdzelvane"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$desktop" || fail "desktop-file-validate rejects the menu entry"
fi
policy=$root/usr/share/polkit-1/actions/org.ssdzelvane.window.policy
grep -q '<annotate key="org.freedesktop.policykit.exec.path">/usr/bin/SSDZelvane</annotate>' "$policy" ||
  fail "the polkit action does not name /usr/bin/SSDZelvane"
grep -q '<annotate key="org.freedesktop.policykit.exec.allow_gui">true</annotate>' "$policy" ||
  fail "the polkit action does not allow the window a display"
grep -qx 'window="/usr/bin/SSDZelvane"' "$bin/ssdzelvane-launch" || fail "the launcher does not start /usr/bin/SSDZelvane"
for icon in "$root"/usr/share/icons/hicolor/*x*/apps/ssdzelvane.png; do
  size=$(basename "$(dirname "$(dirname "$icon")")")
  # A PNG's width and height are the big-endian words at bytes 16 and 20.
  got=$(od -An -tu1 -j16 -N8 "$icon" | awk '{printf "%dx%d", $3 * 256 + $4, $7 * 256 + $8}')
  [ "$got" = "$size" ] || fail "$icon is $got"
done

# --- the completion ----------------------------------------------------------
"$src/tests/package/check-completion.sh" "$root/usr/share/bash-completion/completions/zelvane" "$bin/zelvane" ||
  fail "the bash completion"

# --- lintian, Debian's package checker, when it is installed -----------------
if command -v lintian >/dev/null; then
  if ! lintian --fail-on error,warning "$deb" >"$work/lintian.out" 2>&1; then
    fail "lintian reports errors or warnings:"
    grep -v 'root privileges is not recommended' "$work/lintian.out" >&2
  fi
else
  echo "lintian is not installed: the package is not checked with it"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) of the package failed" >&2
  exit 1
fi
echo "the package passed its checks"
