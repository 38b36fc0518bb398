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
# read from its help text. The Usage block may give several forms, one a line ("zmap db push
# MAP ...", "       zmap db diff MAP ..."; "zmap diff A B [--json]", "       zmap diff A B --png
# OUT.png"), each line perhaps continued on the next. The forms that name this command count,
# or the first when none does: the positional arguments are those of the first of them, the
# options those of all. In a form, options are in brackets ("[--tiles DIR]", "[--json]",
# "[-o FILE]", "[--x=VALUE]", "[-p|--password]", "[--scale F | --size N]"), or bare and then
# followed by their value ("--png OUT.png", "--region C1,R1,C2,R2"); the other words are
# positional arguments, also in brackets where optional ("[COMMAND...]"). Below the block, a
# line that begins with options lists them, separated by two spaces ("  --host=HOST
# --socket=PATH", "  -p, --password   ask for it"): those belong to every command of the text
# except an option that only the form of another command names (push's options in a text that
# push and diff share are not diff's).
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
                if (names[i] in seen || names[i] in foreign) continue
                seen[names[i]] = 1
                if (value == "") print "flag", names[i]
                else print "option", names[i], value
            }
        }
        # The words of one form after the command name: WHAT(WORD) for each, where WHAT is
        # "o" for an option with its value ("--png OUT.png"), "a" for a positional argument.
        function words_of(line, out,    n, word, alternatives, k, m) {
            n = 0
            while (match(line, /\[[^]]*\]|[^ []+/)) {
                word = substr(line, RSTART, RLENGTH)
                line = substr(line, RSTART + RLENGTH)
                if (word ~ /^\[/) {
                    word = substr(word, 2, length(word) - 2)
                    if (word ~ /^-/) {
                        m = split(word, alternatives, / \| /)
                        for (k = 1; k <= m; k++) out[++n] = "o" alternatives[k]
                    } else {
                        out[++n] = "a" word
                    }
                } else if (word ~ /^-/) {
                    # A bare option takes the word after it as its value.
                    if (match(line, /^ +[^ [-][^ ]*/)) {
                        word = word " " substr(line, RSTART, RLENGTH)
                        sub(/ +/, " ", word)
                        line = substr(line, RSTART + RLENGTH)
                    }
                    out[++n] = "o" word
                } else if (word != "...") {
                    out[++n] = "a" word
                }
            }
            return n
        }
        function names_of(text, into,    parts, names, n, i) {
            gsub(/, /, "|", text)
            sub(/=/, " ", text)
            split(text, parts, " ")
            n = split(parts[1], names, "|")
            for (i = 1; i <= n; i++) into[names[i]] = 1
        }
        /^Usage:/ { usage = 1; sub(/^Usage:/, "") }
        usage && /^$/ { usage = 0; done = 1 }
        usage {
            if ($0 ~ /^ *zmap /) { sub(/^ *zmap +/, ""); forms[++nforms] = $0 }
            else forms[nforms] = forms[nforms] " " $0
            next
        }
        done && /^ +--?[A-Za-z]/ { listed[++nlisted] = $0 }
        END {
            for (i = 1; i <= nforms; i++)
                if (index(forms[i] " ", name " ") == 1) { mine[i] = 1; nmine++ }
            if (nmine == 0) mine[1] = 1
            # The options that only the forms of other commands name.
            for (i = 1; i <= nforms; i++) {
                n = words_of(substr(forms[i], index(forms[i] " ", " ")), w)
                for (j = 1; j <= n; j++)
                    if (w[j] ~ /^o/ && (i in mine)) names_of(substr(w[j], 2), own)
                    else if (w[j] ~ /^o/) names_of(substr(w[j], 2), other)
                delete w
            }
            for (o in other) if (!(o in own)) foreign[o] = 1
            first = 1
            for (i = 1; i <= nforms; i++) {
                if (!(i in mine)) continue
                n = words_of(substr(forms[i], length(name) + 1), w)
                for (j = 1; j <= n; j++) {
                    if (w[j] ~ /^o/) option(substr(w[j], 2))
                    else if (first) print "argument", substr(w[j], 2)
                }
                delete w
                first = 0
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

# kind_of WORD [argument]: the completion kind of an option's value or, with "argument", of a
# positional argument named WORD in a Usage block. An argument of another name is taken for a
# file (most of zmap's are), unless its name says it is a name, a connection or a number; a
# value of another name completes to nothing.
kind_of() {
    case $1 in
    COMMAND | COMMAND...) printf 'command' ;;
    *'|'*) printf 'words:%s' "$1" ;;
    DIR | *_DIR) printf 'dir' ;;
    MAP) printf 'ext:map' ;;
    *.[a-z]*) printf 'ext:%s' "${1##*.}" ;;
    # Files of any name: a file to write, one to read, and the three sides of a merge, which
    # git names after its temporary files.
    FILE | *_FILE | PATH | OUT | IN | BASE | OURS | THEIRS) printf 'file' ;;
    NAME | *_NAME | CONNECTION | *[0-9,]* | ?) printf 'none' ;;
    *) [ "${2-}" = argument ] && printf 'file' || printf 'none' ;;
    esac
}

completion() {
    local names=() name what arg value arguments options listing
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
        # A help text the reader cannot take fails the build, not the completion.
        listing=$(command_arguments "$name")
        while read -r what arg value; do
            case $what in
            argument) arguments+=("$(kind_of "$arg" argument)") ;;
            flag) options+=("$arg") ;;
            option) options+=("$arg=$(kind_of "$value")") ;;
            esac
        done <<<"$listing"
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
    # The value of an option: the word after it, or after its "=" (which bash makes a word of
    # its own), completed as the value's kind; one that is no file or choice gets nothing.
    local option given=
    if [[ $cur == = ]]; then
        given=$prev
        cur=
    elif [[ $prev == = ]] && ((COMP_CWORD - 2 >= i)); then
        given=${COMP_WORDS[COMP_CWORD - 2]}
    elif ((COMP_CWORD > i)); then
        given=$prev
    fi
    for option in $options; do
        if [[ -n $given && $option == "$given="* ]]; then
            _zmap_offer "${option#*=}" "$cur"
            return 0
        fi
    done
    if [[ $cur == -* ]]; then
        local words=(--help)
        for option in $options; do words+=("${option%%=*}"); done
        mapfile -t COMPREPLY < <(compgen -W "${words[*]}" -- "$cur")
        return 0
    fi
    # Which positional argument the word is: options and their values do not count.
    local n=0 j word skip=0
    for ((j = i; j < COMP_CWORD; j++)); do
        word=${COMP_WORDS[j]}
        if ((skip > 0)); then
            skip=$((skip - 1))
        elif [[ $word == -?* ]]; then
            for option in $options; do
                if [[ $option == "$word="* ]]; then
                    skip=1
                    [[ ${COMP_WORDS[j + 1]-} == = ]] && skip=2
                fi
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
