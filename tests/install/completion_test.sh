#!/usr/bin/env bash
# zmap's bash completion as the build writes it from zmap's help texts, asked as bash asks it:
# commands, a command's options, the values of an option and the kinds of its arguments; and
# the same writer on the help texts of a zmap with a command of two words and a list of options,
# for the completion and the manual page.
#
#   completion_test.sh ZMAP_DOCS_SCRIPT ZMAP COMPLETION
set -euo pipefail

docs=$(realpath "$1")
zmap=$(realpath "$2")
dir=$(mktemp -d "${TMPDIR:-/tmp}/completion_test.XXXXXX")
trap 'rm -rf "$dir"' EXIT
# shellcheck disable=SC1090
source "$3"
mkdir "$dir/work"
cd "$dir/work"
mkdir tiles
touch north.map north.png notes.txt

failures=0
# complete "WORDS...": COMPREPLY for the last word, asked as bash asks.
complete_words() {
    local -a COMP_WORDS
    read -ra COMP_WORDS <<<"$1"
    [[ $1 == *' ' ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _zmap
}
# expect "WORDS..." "COMPLETIONS": the completions of the last word, sorted.
expect() {
    complete_words "$1"
    local got
    got=$(printf '%s\n' "${COMPREPLY[@]}" | sort | xargs)
    if [ "$got" != "$2" ]; then
        echo "FAIL: \"$1\" completes to \"$got\", expected \"$2\"" >&2
        failures=$((failures + 1))
    fi
}
# expect_among "WORDS..." "COMPLETIONS": each of these among the completions of the last word.
expect_among() {
    complete_words "$1"
    local word
    for word in $2; do
        if ! printf '%s\n' "${COMPREPLY[@]}" | grep -qxF -- "$word"; then
            echo "FAIL: \"$1\" does not complete to \"$word\": ${COMPREPLY[*]}" >&2
            failures=$((failures + 1))
        fi
    done
}

# Commands join as zmap gains them; these are there from the start.
expect_among "zmap " "--help --version check help info new number render sql template"
expect "zmap ren" "rename render"
expect "zmap rend" "render"
expect "zmap render " "north.map tiles"
expect "zmap render north.map " "north.png tiles"
expect "zmap render north.map north.png --" "--desc --grid --help --id --number --pass --region --scale --size --tiles"
expect "zmap render --tiles " "tiles"
expect "zmap render --grid --tiles tiles north.map " "north.png tiles"
expect "zmap template north.map " "desert herbage ice sea"
expect "zmap template north.map h" "herbage"
expect "zmap sql north.map -o " "north.map north.png notes.txt tiles"
expect "zmap new north.map --name " ""
expect "zmap info north.map -" "--help --json"
expect "zmap nothing " ""
expect "zmap help t" "template tiled tmx"
expect "zmap tiled " "setup"
expect "zmap tiled setup -" "--help --remove"
expect_among "zmap help " "db help render tmx"
# Every option offered is an option as typed: a word that ends a sentence of a help text,
# taken for an option line, would be offered with its full stop.
for command in "db push" "db diff" "tmx import" render merge; do
    complete_words "zmap $command --"
    for word in "${COMPREPLY[@]}"; do
        if [[ ! $word =~ ^--?[a-z][a-z-]*=?$ ]]; then
            echo "FAIL: \"zmap $command --\" offers \"$word\"" >&2
            failures=$((failures + 1))
        fi
    done
done

# --- A zmap with more: a command of two words whose help it shares with another and lists its
# options below the Usage block.
cat >"$dir/fake-zmap" <<'FAKE'
#!/bin/sh
case "$*" in
--help) printf 'Usage: zmap COMMAND\n\nCommands:\n  info MAP          show it\n  db push MAP       load it\n  db diff MAP       compare it\n\nMore.\n' ;;
"info --help") printf 'Usage: zmap info MAP [--json]\n\nShows it.\n' ;;
"db push --help" | "db diff --help") cat <<'TEXT' ;;
Usage: zmap db push MAP [--dry-run] [CONNECTION]
       zmap db diff MAP [CONNECTION]

Loads it, or compares it. Options:
  --defaults-file=FILE   read only this file
  --host=HOST  --socket=PATH
  -p, --password         ask for it; it is never
                         taken from the command line
TEXT
esac
FAKE
chmod +x "$dir/fake-zmap"
bash "$docs" "$dir/fake-zmap" completion >"$dir/fake-completion"
# shellcheck disable=SC1091
source "$dir/fake-completion"
expect "zmap " "--help --version db info"
expect "zmap db " "diff push"
expect "zmap db push " "north.map tiles"
expect "zmap db push north.map --" "--defaults-file --dry-run --help --host --password --socket"
expect "zmap db diff north.map --" "--defaults-file --help --host --password --socket"
expect "zmap db push --defaults-file " "north.map north.png notes.txt tiles"
expect "zmap db push --host " ""
expect "zmap db diff --host h north.map " ""
expect "zmap info north.map -" "--help --json"
: >"$dir/static.h2m"
bash "$docs" "$dir/fake-zmap" man "$dir/static.h2m" >"$dir/fake.h2m"
for section in 'zmap info' 'zmap db push, zmap db diff'; do
    grep -qxF ".SS \"$section\"" "$dir/fake.h2m" || {
        echo "FAIL: no section \"$section\" in the manual page: $(grep '^.SS' "$dir/fake.h2m")" >&2
        failures=$((failures + 1))
    }
done

[ "$failures" -eq 0 ] || exit 1
echo "completion test passed"
