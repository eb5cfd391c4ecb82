#!/usr/bin/env bash
# The bash completion of k7rev: subcommands (exactly those of `k7rev --help`), options of a
# subcommand, show files and folders for file arguments, folders for a folder, any file for an
# output file, on/off for a state, and arguments counted past options that take a value.
#   CompletionTest.sh K7REV COMPLETION-SCRIPT
set -uo pipefail
k7rev=$(realpath "$1")
PATH="$(cd "$(dirname "$k7rev")" && pwd):$PATH"
source "$(realpath "$2")"
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
cd "$folder" || exit 1
touch ACT1.SES act2.ses ACT1.PRE notes.txt
mkdir Shows

failures=0
# expect "WORDS..." -- the command line, the last word being completed
expect()
{
    local want=$1
    shift
    COMP_WORDS=("$@")
    COMP_CWORD=$(($# - 1))
    COMPREPLY=()
    _k7rev
    local got
    got=$( ((${#COMPREPLY[@]})) && printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ')
    want=$(tr ' ' '\n' <<<"$want" | sed '/^$/d' | sort | tr '\n' ' ')
    if [[ $got != "$want" ]]; then
        echo "FAIL: ${*:2}<TAB>: got '$got', want '$want'"
        failures=$((failures + 1))
    fi
}

commands=$("$k7rev" --help | sed -n '/^Subcommands:/,$p' | awk 'NR > 1 && /^  / {print $1}' | tr '\n' ' ')
[[ $commands == *"info "*"export "*"cg "* ]] || { echo "FAIL: unexpected help: $commands"; exit 1; }
expect "$commands" k7rev ''
expect "resave recall rename renumber relative" k7rev re
expect "--help --version" k7rev --
expect "--help --html --csv --out" k7rev export --
expect "-h --help --index --dry-run -y --yes --messages --text --background" k7rev colour -
expect "ACT1.SES act2.ses ACT1.PRE Shows" k7rev info ''
expect "ACT1.SES ACT1.PRE" k7rev check AC
expect "ACT1.SES act2.ses ACT1.PRE Shows notes.txt" k7rev export --out ''
expect "ACT1.SES act2.ses ACT1.PRE Shows" k7rev export --out x.html ''
expect "ACT1.SES act2.ses ACT1.PRE Shows" k7rev diff ACT1.SES ''
expect "Shows" k7rev demo ''
expect "on off" k7rev relative --index ACT1.SES 2 ''
expect "" k7rev rename ACT1.SES 2.50 ''
exit $((failures > 0))
