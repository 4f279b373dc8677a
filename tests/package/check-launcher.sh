#!/usr/bin/env bash
# Runs the window's launcher with stand-ins for id, pkexec, the window and a
# dialog tool, and checks what it starts and what it tells the user.
# Usage: check-launcher.sh LAUNCHER_TEMPLATE
set -uo pipefail
template=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin" "$work/fake"
launcher=$work/bin/ssdzelvane-launch
sed "s#@ZEL_INSTALL_FULL_BINDIR@#$work/bin#" "$template" >"$launcher"
chmod 755 "$launcher"

# The window records its arguments and the user it runs as, and ends with
# $WINDOW_STATUS.
cat >"$work/bin/SSDZelvane" <<'W'
#!/bin/sh
echo "window $(id -u) $*" >>"$LOG"
exit "${WINDOW_STATUS:-0}"
W
# id -u answers $FAKE_UID; pkexec records its call, then ends with
# $PKEXEC_STATUS or runs the program as root; zenity records its message.
cat >"$work/fake/id" <<'F'
#!/bin/sh
[ "$1" = -u ] && echo "${FAKE_UID:-1000}"
F
cat >"$work/fake/pkexec" <<'F'
#!/bin/sh
echo "pkexec $*" >>"$LOG"
[ -n "${PKEXEC_STATUS:-}" ] && exit "$PKEXEC_STATUS"
FAKE_UID=0 exec "$@"
F
cat >"$work/fake/zenity" <<'F'
#!/bin/sh
for a; do case $a in --text=*) echo "dialog ${a#--text=}" >>"$LOG" ;; esac; done
F
chmod 755 "$work/bin/SSDZelvane" "$work/fake/"*

failures=0
# case NAME STATUS EXPECTED-LOG EXPECTED-STDERR-PART ENV...
check() {
  local name=$1 want_status=$2 want_log=$3 want_err=$4
  shift 4
  : >"$work/log"
  local status=0
  env -i PATH="$work/fake" LOG="$work/log" "$@" "$launcher" --machine demo >"$work/out" 2>"$work/err" || status=$?
  local log
  log=$(cat "$work/log")
  if [ "$status" -ne "$want_status" ]; then
    echo "FAIL: $name: status $status, expected $want_status" >&2
    failures=$((failures + 1))
  fi
  if [ "$log" != "$want_log" ]; then
    printf 'FAIL: %s: the stand-ins saw\n%s\nexpected\n%s\n' "$name" "$log" "$want_log" >&2
    failures=$((failures + 1))
  fi
  if { [ -n "$want_err" ] && ! grep -qF -- "$want_err" "$work/err"; } ||
     { [ -z "$want_err" ] && [ -s "$work/err" ]; }; then
    echo "FAIL: $name: standard error '$(cat "$work/err")', expected '$want_err'" >&2
    failures=$((failures + 1))
  fi
}

w=$work/bin/SSDZelvane
check "root starts the window itself" 0 "window 0 --machine demo" "" FAKE_UID=0
check "a user goes through pkexec" 0 "pkexec $w --machine demo
window 0 --machine demo" "" FAKE_UID=1000
check "the window's status comes back" 2 "pkexec $w --machine demo
window 0 --machine demo" "" FAKE_UID=1000 WINDOW_STATUS=2
check "the password dialog was cancelled" 126 "pkexec $w --machine demo" \
  "ssdzelvane-launch: SSD Zelvane was not started: the administrator's password was not given." PKEXEC_STATUS=126
check "with a display the user also gets a dialog" 126 "pkexec $w --machine demo
dialog SSD Zelvane was not started: the administrator's password was not given." \
  "the administrator's password was not given" PKEXEC_STATUS=126 DISPLAY=:0
check "the user may not act as administrator" 127 "pkexec $w --machine demo" \
  "this user may not run it as administrator, or no authentication agent is running" PKEXEC_STATUS=127
check "the window found no display as root" 3 "pkexec $w --machine demo
window 0 --machine demo" "the administrator's session has no access to this display" WINDOW_STATUS=3
# With a home, the user's download folder goes to the window, its parent
# made by the launcher; an own --download-dir is left as given.
ln -s "$(command -v mkdir)" "$work/fake/mkdir"
check "a user's downloads land in the download folder" 0 "pkexec $w --download-dir $work/home/Downloads/SSD Zelvane --machine demo
window 0 --download-dir $work/home/Downloads/SSD Zelvane --machine demo" "" FAKE_UID=1000 HOME="$work/home"
[ -d "$work/home/Downloads" ] || { echo "FAIL: the download folder's parent was not made" >&2; failures=$((failures + 1)); }
cat >"$work/fake/xdg-user-dir" <<F
#!/bin/sh
echo "$work/home/Fetched"
F
chmod 755 "$work/fake/xdg-user-dir"
mkdir -p "$work/home/Fetched"
check "the desktop's own download folder" 0 "pkexec $w --download-dir $work/home/Fetched/SSD Zelvane --machine demo
window 0 --download-dir $work/home/Fetched/SSD Zelvane --machine demo" "" FAKE_UID=1000 HOME="$work/home"
rm "$work/fake/xdg-user-dir"
rm "$work/fake/pkexec"
check "no pkexec" 127 "" "pkexec is not installed" FAKE_UID=1000
rm "$w"
check "no window program" 127 "" "The window program $w is not installed." FAKE_UID=0

[ "$failures" -eq 0 ]
