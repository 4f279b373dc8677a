#!/usr/bin/env bash
# Sets everything up, builds, and writes the Debian package
# build/package/ssdzelvane_<version>_<arch>.deb (docs/install.md).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
build_dir="${BUILD_DIR:-build}"
cpack --config "$build_dir/CPackConfig.cmake" -B "$build_dir/package" >/dev/null
ls "$build_dir"/package/ssdzelvane_*.deb
