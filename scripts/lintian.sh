#!/usr/bin/env bash
# Builds the Debian package and checks it with lintian, Debian's package
# checker (installed when missing). Ends with a failure on any error or
# warning; the tags that are intended are overridden, each with its reason,
# in packaging/debian/lintian-overrides, which the package carries.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v lintian >/dev/null; then
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -q
  "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends lintian
fi
deb=$(scripts/package.sh | tail -n 1)
echo "== lintian $deb"
lintian --fail-on error,warning --display-info --show-overrides "$deb"
echo "lintian: no error, no warning"
