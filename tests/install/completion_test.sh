#!/usr/bin/env bash
# zmap's bash completion as the build writes it from zmap's help texts, asked as bash asks it:
# commands, a command's options, the values of an option and the kinds of its arguments; for
# every command zmap has, the options it offers are those its help text names, each one zmap
# takes, with a value where it wants one; and the same writer on the help texts of a zmap with a
# command of two words and a list of options, for the completion and the manual page.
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
# in_list WORD ITEMS...: whether WORD is one of ITEMS (no pipe: a reader that quits at its first
# match would kill the writer, and pipefail would take that for a miss).
in_list() {
    local word=$1 item
    shift
    for item in "$@"; do
        [ "$item" = "$word" ] && return 0
    done
    return 1
}
# expect_among "WORDS..." "COMPLETIONS": each of these among the completions of the last word.
expect_among() {
    complete_words "$1"
    local word
    for word in $2; do
        if ! in_list "$word" "${COMPREPLY[@]}"; then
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
# Options and commands join as zmap gains them: these lists name those there from the start;
# the equality of each command's options with its help is checked for every command below.
expect_among "zmap render north.map north.png --" "--desc --grid --help --id --number --pass --region --scale --size --tiles"
expect "zmap render --tiles " "tiles"
expect "zmap render --grid --tiles tiles north.map " "north.png tiles"
expect "zmap template north.map " "desert herbage ice sea"
expect "zmap template north.map h" "herbage"
expect "zmap sql north.map -o " "north.map north.png notes.txt tiles"
expect "zmap new north.map --name " ""
expect_among "zmap info north.map -" "--help --json"
expect_among "zmap diff north.map north.map --" "--help --json --png --size --tiles"
expect "zmap diff north.map north.map --png " "north.png tiles"
expect "zmap diff north.map north.map --png o.png --tiles " "tiles"
# git's temporary files are the sides of a merge: any file.
expect "zmap merge " "north.map north.png notes.txt tiles"
expect "zmap merge north.map north.map " "north.map north.png notes.txt tiles"
expect "zmap merge base ours theirs -o " "north.map north.png notes.txt tiles"
# An option's value is its own place: nothing to offer for a region, a size or a number, and
# the word after the value is the next argument.
expect "zmap copy north.map north.map --region " ""
expect "zmap copy --region 1,1,5,5 " "north.map tiles"
expect "zmap copy --region 1,1,5,5 north.map --at " ""
expect "zmap render north.map --size " ""
expect "zmap resize north.map --width " ""
expect "zmap new north.map --start 5 " ""
# The value after "=", which bash makes a word of its own.
expect "zmap render north.map --tiles =" "tiles"
expect "zmap render north.map --tiles = t" "tiles"
expect "zmap render --tiles = tiles north.map " "north.png tiles"
# Options of push that diff, which shares its help text, does not take.
complete_words "zmap db diff north.map --allow"
[ "${#COMPREPLY[@]}" -eq 0 ] || { echo "FAIL: db diff offers ${COMPREPLY[*]}" >&2; failures=$((failures + 1)); }
expect_among "zmap db push north.map --allow" "--allow-cascade --allow-removals"
expect "zmap nothing " ""
expect_among "zmap help t" "template tiled tmx"
expect "zmap tiled " "setup"
expect_among "zmap tiled setup -" "--help --remove"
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

# --- Every command: the options offered are the options its help text names (a help text that
# two commands share names for each only what the other's Usage line does not keep to itself),
# and zmap takes each as offered, with a value exactly where the completion completes one.
# help_options NAME: the options that the help text of command NAME names, one a line.
help_options() {
    # shellcheck disable=SC2086 # a name of several words is several arguments
    "$zmap" $1 --help | awk -v name="$1" '
        function mentions(text, into,    word) {
            # A quoted command line of zmap (\047zmap db diff\047) names its own options.
            gsub(/\047zmap [^\047]*\047/, "", text)
            text = " " text
            while (match(text, /[ [(|,]--?[a-z][a-z0-9-]*/)) {
                word = substr(text, RSTART + 1, RLENGTH - 1)
                into[word] = 1
                text = substr(text, RSTART + RLENGTH)
            }
        }
        /^Usage:/ { usage = 1; sub(/^Usage:/, "") }
        usage && /^$/ { usage = 0; next }
        usage {
            if ($0 ~ /^ *zmap /) { sub(/^ *zmap +/, ""); mine = index($0 " ", name " ") == 1; any = any || mine }
            if (mine) mentions($0, own); else mentions($0, other)
            next
        }
        { mentions($0, text) }
        END {
            for (o in other) if (!(o in own)) foreign[o] = 1
            for (o in own) print o
            for (o in text) if (!(o in foreign)) print o
        }' | sort -u
}
mapfile -t command_names < <(bash "$docs" "$zmap" commands)
[ "${#command_names[@]}" -ge 15 ] || { echo "FAIL: commands: ${command_names[*]}" >&2; exit 1; }
for command in "${command_names[@]}"; do
    complete_words "zmap $command -"
    offered=$(printf "%s\n" "${COMPREPLY[@]}" | { grep -vx -- --help || true; } | sort -u | xargs)
    named=$(help_options "$command" | xargs)
    [ "$offered" = "$named" ] || {
        echo "FAIL: \"zmap $command -\" offers \"$offered\"; its help names \"$named\"" >&2
        failures=$((failures + 1))
    }
    _zmap_command_arguments "$command"
    for option in $options; do
        # shellcheck disable=SC2086
        said=$("$zmap" $command "${option%%=*}" 2>&1 >/dev/null </dev/null) || true
        case $said in
        *"unknown option"*) wrong="is unknown to zmap" ;;
        *"'${option%%=*}' needs a value"*) [[ $option == *=* ]] && wrong= || wrong="wants a value" ;;
        *) [[ $option == *=* ]] && wrong="takes no value" || wrong= ;;
        esac
        [ -z "$wrong" ] || {
            echo "FAIL: zmap $command ${option%%=*}, offered as \"$option\", $wrong: $said" >&2
            failures=$((failures + 1))
        }
    done
done

# --- A zmap with more: a command of two words whose help it shares with another and lists its
# options below the Usage block.
cat >"$dir/fake-zmap" <<'FAKE'
#!/bin/sh
case "$*" in
--help) printf 'Usage: zmap COMMAND\n\nCommands:\n  info MAP          show it\n  db push MAP       load it\n  db diff MAP       compare it\n  world info WORLD  tell of it\n\nMore.\n' ;;
"world info --help") printf 'Usage: zmap world info WORLD REGION_NAME [--json]\n' ;;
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
expect "zmap " "--help --version db info world"
# An argument of a name the writer does not know is a file, unless it names a name.
expect "zmap world info " "north.map north.png notes.txt tiles"
expect "zmap world info north.map " ""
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
