#!/usr/bin/env bash
# Completes zelvane command lines with the bash completion file and checks
# the candidates it offers. The commands and their options come from the
# program's own --help, so they are checked against that program.
# Usage: check-completion.sh COMPLETION_FILE ZELVANE
set -uo pipefail
completion=$1
zelvane=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
# shellcheck source=/dev/null
source "$completion"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/images" && touch "$work/image.bin" "$work/machine.json"
cd "$work" || exit 1

failures=0
# complete "WORDS..." EXPECTED: the candidates for the last word, sorted and
# joined by blanks, must be EXPECTED.
complete_case() {
  local line=$1 want=$2
  read -r -a COMP_WORDS <<<"$line"
  [[ $line == *" " ]] && COMP_WORDS+=("")
  COMP_WORDS[0]=$zelvane
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _zelvane
  local got
  got=$(printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d' | sort | tr '\n' ' ' | sed 's/ $//')
  if [ "$got" != "$want" ]; then
    echo "FAIL: '$line' completes to '$got', expected '$want'" >&2
    failures=$((failures + 1))
  fi
}

commands=$("$zelvane" --help | sed -n '/^commands:/,/^$/s/^  \([a-z][a-z0-9-]*\).*/\1/p' | sort | tr '\n' ' ' | sed 's/ $//')
complete_case "zelvane " "$commands"
complete_case "zelvane --machine demo " "$commands"
complete_case "zelvane --json --machine machine.json " "$commands"
complete_case "zelvane de" "decrypt-log details"
complete_case "zelvane --" "--help --json --machine"
complete_case "zelvane --machine " "demo image.bin images machine.json"
complete_case "zelvane --machine ma" "machine.json"
complete_case "zelvane firmware 0 --" "--download-dir --file --json --yes"
complete_case "zelvane firmware 0 --file im" "image.bin images"
complete_case "zelvane firmware 0 --download-dir " "images"
complete_case "zelvane details 0 --s" "--smart"
complete_case "zelvane --machine demo alerts --" "--json --remaining-life --temperature"
complete_case "zelvane service " "off on status"
complete_case "zelvane optimize " "advance basic restore"
complete_case "zelvane optimize --" "--json --list"
complete_case "zelvane schedule 0 --days " ""
complete_case "zelvane list " ""

[ "$failures" -eq 0 ]
