#!/usr/bin/env bash
# Renders every screenshot of the window in each of its six languages, to
# look for clipped or overlapping text after a translation or a layout
# change: OUT/1028, OUT/1033, OUT/1041, OUT/1042, OUT/1049 and OUT/2052, one
# folder per language, each holding what `SSDZelvane --screenshots` saves.
# Usage: scripts/screenshots-languages.sh OUT [BUILD_DIR]
# Runs on copies of the demo machine whose "uiLanguage" is set; writes
# nothing outside OUT.
set -euo pipefail

out=${1:?usage: scripts/screenshots-languages.sh OUT [BUILD_DIR]}
build=${2:-build}
here=$(cd "$(dirname "$0")/.." && pwd)
program="$build/bin/SSDZelvane"
[ -x "$program" ] || { echo "no $program: build SSDZelvane first" >&2; exit 2; }

mkdir -p "$out"
for language in 1028 1033 1041 1042 1049 2052; do
  machine="$out/demo-$language.json"
  # The machine file with its first key the language.
  sed '0,/{/s//{"uiLanguage": '"$language"',/' "$here/fixtures/demo.json" > "$machine"
  "$program" --machine "$machine" --screenshots "$out/$language" > /dev/null
  rm -f "$machine"
  echo "$out/$language"
done
