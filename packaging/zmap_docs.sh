#!/usr/bin/env bash
# Writes what documents zmap outside itself, from zmap's own help texts, so that a command or
# option added to zmap reaches the manual page and the completion without a list kept by hand:
#
#   zmap_docs.sh ZMAP commands       the command names, one a line
#   zmap_docs.sh ZMAP man STATIC     help2man's include file: STATIC, then a section COMMANDS
#                                    with every command's help text
#   zmap_docs.sh ZMAP completion     the bash completion of commands, options and arguments
#
# Commands are read from the "Commands:" list of 'zmap --help' (the lower-case words that begin
# each entry), their options and arguments from the Usage block of 'zmap COMMAND --help' and
# from help lines that begin with an option.
set -euo pipefail

zmap=$1
mode=$2

command_names() {
    "$zmap" --help | awk '
        /^Commands:/ { listing = 1; next }
        listing && /^$/ { exit }
        listing && /^  [a-z]/ {
            sub(/^  /, "")
            split($0, columns, /   */)
            n = split(columns[1], words, " ")
            name = ""
            for (i = 1; i <= n && words[i] ~ /^[a-z][a-z0-9-]*$/; i++)
                name = name (name == "" ? "" : " ") words[i]
            print name
        }'
}

# The arguments of one command as lines "option NAME VALUE", "flag NAME" and "argument NAME",
# read from its help text. The Usage block may name several commands, one a line ("zmap db push
# MAP ...", "       zmap db diff MAP ..."), each line perhaps continued on the next: the line of
# this command counts, or the first when none names it. There, options are in brackets
# ("[--tiles DIR]", "[--json]", "[-o FILE]", "[--x=VALUE]", "[-p|--password]") and the other
# words are positional arguments, also in brackets where optional ("[COMMAND...]"). Below the
# block, a line that begins with options lists them, separated by two spaces
# ("  --host=HOST  --port=PORT", "  -p, --password   ask for it").
command_arguments() {
    local name=$1
    # shellcheck disable=SC2086 # a name of several words is several arguments
    "$zmap" $name --help | awk -v name="$name" '
        function option(text,    parts, names, n, i, value) {
            gsub(/, /, "|", text)
            sub(/=/, " ", text)
            split(text, parts, " ")
            value = parts[2]
            n = split(parts[1], names, "|")
            for (i = 1; i <= n; i++) {
                if (names[i] in seen) continue
                seen[names[i]] = 1
                if (value == "") print "flag", names[i]
                else print "option", names[i], value
            }
        }
        /^Usage:/ { usage = 1; sub(/^Usage:/, "") }
        usage && /^$/ { usage = 0; done = 1 }
        usage {
            if ($0 ~ /^ *zmap /) { sub(/^ *zmap +/, ""); forms[++nforms] = $0 }
            else forms[nforms] = forms[nforms] " " $0
            next
        }
        done && /^ +-/ { listed[++nlisted] = $0 }
        END {
            line = forms[1]
            for (i = 1; i <= nforms; i++)
                if (index(forms[i] " ", name " ") == 1) { line = forms[i]; break }
            line = substr(line, length(name) + 1)
            while (match(line, /\[[^]]*\]|[^ []+/)) {
                word = substr(line, RSTART, RLENGTH)
                line = substr(line, RSTART + RLENGTH)
                if (word ~ /^\[/) {
                    word = substr(word, 2, length(word) - 2)
                    if (word ~ /^-/) option(word)
                    else print "argument", word
                } else if (word ~ /^-/) {
                    option(word)
                } else if (word != "...") {
                    print "argument", word
                }
            }
            for (i = 1; i <= nlisted; i++) {
                sub(/^ +/, "", listed[i])
                n = split(listed[i], chunks, /   */)
                for (j = 1; j <= n && chunks[j] ~ /^-/; j++) option(chunks[j])
            }
        }'
}

# roff for one line of text: backslashes kept, a leading dot or quote made literal, the dashes
# of options written as minus signs.
roff_line() {
    sed -e 's/\\/\\e/g' -e "s/^\([.']\)/\\\\\&\1/" \
        -e ':a' -e 's/\(^\|[][ |(]\|\\-\)-/\1\\-/' -e 'ta'
}

# The COMMANDS section: each command's help text; commands that share one text (as "db push"
# and "db diff" may) share its section.
man_include() {
    cat "$1"
    printf '[COMMANDS]\n'
    local name help previous= names=()
    while IFS= read -r name; do
        # shellcheck disable=SC2086
        help=$("$zmap" $name --help)
        if [ "$help" = "$previous" ]; then
            names+=("$name")
            continue
        fi
        [ -z "$previous" ] || man_section "$previous" "${names[@]}"
        previous=$help
        names=("$name")
    done < <(command_names)
    [ -z "$previous" ] || man_section "$previous" "${names[@]}"
}

# man_section HELP NAME...: one subsection with the help text in roff. Lines that begin at the
# left margin are filled by the formatter; the Usage block and indented lines (option lists,
# examples) keep their lines, and one wider than the page is broken before it would pass
# column 73 (80 less the section's indent), its rest hanging under the column where its text
# begins: after the option, or after the command's name in a Usage line.
man_section() {
    local help=$1 title= name
    shift
    for name in "$@"; do
        title+=${title:+, }"zmap $name"
    done
    printf '.SS "%s"\n' "$title"
    printf '%s\n' "$help" | awk -v width=73 '
        BEGIN { first = 1 }
        function mode(m) {
            if (m == current) return
            if (current == "nf") print "\001fi"
            if (m == "nf") print "\001nf"
            current = m
        }
        function indent(line) { match(line, /^ */); return RLENGTH }
        # A kept entry: its first line and the lines that continue it, joined and broken
        # again to the width, each new line hanging under the column where the first
        # continuation began, or else after the option or the first bracket.
        function flush(    line, h, cut, i) {
            if (entry == "") return
            line = entry
            h = hang
            if (h < 0) {
                if (usage && index(line, "[") > 0) h = index(line, "[") - 1
                else if (match(line, /^ *[^ ]+( [^ ]+)*  +/)) h = RLENGTH
                else h = indent(line) + 4
            }
            while (length(line) > width) {
                cut = 0
                for (i = width + 1; i > h + 1; i--)
                    # A Usage line breaks only between its words and brackets.
                    if (substr(line, i, 1) == " " && (!usage || substr(line, i + 1, 1) == "[")) {
                        cut = i
                        break
                    }
                if (cut == 0) break
                print substr(line, 1, cut - 1)
                line = sprintf("%" h "s", "") substr(line, cut + 1)
            }
            print line
            entry = ""
        }
        function keep(line) {
            if (entry != "" && (usage ? line !~ /^ +zmap / : indent(line) > indent(entry))) {
                if (hang < 0) hang = indent(line)
                sub(/^ +/, "", line)
                entry = entry " " line
                return
            }
            flush()
            entry = line
            hang = -1
        }
        /^$/ { flush(); if (started) { mode(""); print "\001PP" } usage = 0; first = 1; next }
        {
            started = 1
            if (first) usage = $0 ~ /^Usage:/
            first = 0
            if (usage || /^ /) { mode("nf"); keep($0) }
            else { flush(); mode(""); print }
        }
        END { flush(); mode(""); print "\001PP" }' |
        roff_line | sed -e 's/^\x01nf$/.nf/' -e 's/^\x01fi$/.fi/' -e 's/^\x01PP$/.PP/'
}

# A completion kind for a value or an argument named in a Usage block.
kind_of() {
    case $1 in
    COMMAND | COMMAND...) printf 'command' ;;
    *'|'*) printf 'words:%s' "$1" ;;
    DIR | *_DIR) printf 'dir' ;;
    MAP) printf 'ext:map' ;;
    WORLD) printf 'ext:world' ;;
    *.[a-z]*) printf 'ext:%s' "${1##*.}" ;;
    FILE | *_FILE | PATH) printf 'file' ;;
    *) printf 'none' ;;
    esac
}

completion() {
    local names=() name what arg value arguments options
    mapfile -t names < <(command_names)
    cat <<'HEAD'
# bash completion for zmap, written at build time from zmap's own help texts.

# _zmap_command_arguments NAME: sets `arguments` (the kind of each positional argument) and `options` (each
# option, with =KIND when it takes a value) for the command NAME; fails for no command.
_zmap_command_arguments() {
    case $1 in
HEAD
    for name in "${names[@]}"; do
        arguments=() options=()
        while read -r what arg value; do
            case $what in
            argument) arguments+=("$(kind_of "$arg")") ;;
            flag) options+=("$arg") ;;
            option) options+=("$arg=$(kind_of "$value")") ;;
            esac
        done < <(command_arguments "$name")
        printf "    '%s') arguments='%s' options='%s' ;;\n" \
            "$name" "${arguments[*]}" "${options[*]}"
    done
    printf '    *) return 1 ;;\n    esac\n}\n\n'
    printf '_zmap_names=('
    printf " '%s'" "${names[@]}"
    printf ')\n'
    cat <<'BODY'

# _zmap_offer KIND WORD: the completions of WORD as an argument of that kind.
_zmap_offer() {
    case $1 in
    dir)
        compopt -o filenames 2>/dev/null || true
        mapfile -t COMPREPLY < <(compgen -d -- "$2")
        ;;
    file)
        compopt -o filenames 2>/dev/null || true
        mapfile -t COMPREPLY < <(compgen -f -- "$2")
        ;;
    ext:*)
        compopt -o filenames 2>/dev/null || true
        mapfile -t COMPREPLY < <(compgen -d -- "$2"; compgen -f -X "!*.${1#ext:}" -- "$2")
        ;;
    command)
        mapfile -t COMPREPLY < <(compgen -W "${_zmap_names[*]%% *}" -- "$2" | sort -u)
        ;;
    words:*)
        local words=${1#words:}
        mapfile -t COMPREPLY < <(compgen -W "${words//|/ }" -- "$2")
        ;;
    esac
}

_zmap() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
    local name= next c i=1 arguments options
    COMPREPLY=()
    # The command: the words after zmap that make up one of its names.
    while ((i < COMP_CWORD)) && ! _zmap_command_arguments "$name"; do
        next=${name:+$name }${COMP_WORDS[i]}
        for c in "${_zmap_names[@]}"; do
            [[ $c == "$next" || $c == "$next "* ]] && break
        done
        [[ $c == "$next" || $c == "$next "* ]] || return 0
        name=$next
        i=$((i + 1))
    done
    if ! _zmap_command_arguments "$name"; then
        local words=()
        if [[ -z $name ]]; then words=(--help --version); fi
        for c in "${_zmap_names[@]}"; do
            if [[ -z $name ]]; then
                words+=("${c%% *}")
            elif [[ $c == "$name "* ]]; then
                c=${c#"$name "}
                words+=("${c%% *}")
            fi
        done
        mapfile -t COMPREPLY < <(compgen -W "${words[*]}" -- "$cur" | sort -u)
        return 0
    fi
    local option
    if ((COMP_CWORD > i)); then
        for option in $options; do
            if [[ $option == "$prev="* ]]; then
                _zmap_offer "${option#*=}" "$cur"
                return 0
            fi
        done
    fi
    if [[ $cur == -* ]]; then
        local words=(--help)
        for option in $options; do words+=("${option%%=*}"); done
        mapfile -t COMPREPLY < <(compgen -W "${words[*]}" -- "$cur")
        return 0
    fi
    # Which positional argument the word is: options and their values do not count.
    local n=0 j word skip=
    for ((j = i; j < COMP_CWORD; j++)); do
        word=${COMP_WORDS[j]}
        if [[ $skip ]]; then
            skip=
        elif [[ $word == -?* ]]; then
            for option in $options; do
                [[ $option == "$word="* ]] && skip=1
            done
        else
            n=$((n + 1))
        fi
    done
    local kinds=($arguments)
    if ((n < ${#kinds[@]})); then _zmap_offer "${kinds[n]}" "$cur"; fi
    return 0
}
complete -F _zmap zmap
BODY
}

case $mode in
commands) command_names ;;
man) man_include "$3" ;;
completion) completion ;;
*)
    echo "zmap_docs.sh: unknown mode '$mode'" >&2
    exit 2
    ;;
esac
