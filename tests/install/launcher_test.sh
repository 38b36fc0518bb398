#!/usr/bin/env bash
# The launcher mapeditor against an installation of its own making: the installed editor is a
# stand-in that reports the directory it runs in, so every rule of the workspace shows without
# a window: the workspace made when missing and private, land linked to the installed tile set,
# the launcher's own link pointed again when the installation moved, the user's own land left
# alone, each refusal with its message (and in the editor's box when no terminal would show
# it), and a map argument made absolute.
#
#   launcher_test.sh LAUNCHER
#
# Run as root, the cases that need a user without rights run as nobody.
set -euo pipefail

launcher=$(realpath "$1")
base=$(mktemp -d "${TMPDIR:-/tmp}/launcher_test.XXXXXX")
trap 'chmod -R u+rwx "$base" 2>/dev/null; rm -rf "$base"' EXIT
chmod 755 "$base"

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# install_at ROOT: the launcher and a stand-in editor in the layout of the package.
install_at() {
    mkdir -p "$1/usr/bin" "$1/usr/lib/mapeditor" "$1/usr/share/mapeditor/land"
    cp "$launcher" "$1/usr/bin/mapeditor"
    cat >"$1/usr/lib/mapeditor/MapEditor" <<'EDITOR'
#!/bin/sh
if [ -n "${MAPEDITOR_REFUSAL-}" ]; then
    printf '%s' "$MAPEDITOR_REFUSAL" >"$LAUNCHED.refusal"
    exit 1
fi
pwd -P >"$LAUNCHED"
for word in "$@"; do printf '%s\n' "$word"; done >"$LAUNCHED.args"
EDITOR
    chmod 755 "$1/usr/lib/mapeditor/MapEditor"
    : >"$1/usr/share/mapeditor/land/0.png"
    chmod -R a+rX "$1"
}

# launch ROOT HOME [WORKSPACE [ARGUMENT...]]: runs ROOT's launcher in $base with that home (and
# MAPEDITOR_WORKSPACE, when not empty), without a terminal, with the variables of the array
# `session` besides; sets `status`, `err`, `ran_in` (where the editor ran, empty when it did
# not), `passed` (the editor's arguments, one a line) and `boxed` (the text the editor was
# started to show alone, empty when none).
session=()
launch() {
    local root=$1 home=$2 workspace=${3-}
    shift $(($# < 3 ? $# : 3))
    rm -f "$base/launched" "$base/launched.args" "$base/launched.refusal"
    status=0
    err=$(cd "$base" && env -i PATH="$PATH" HOME="$home" LAUNCHED="$base/launched" "${session[@]}" \
        ${workspace:+MAPEDITOR_WORKSPACE="$workspace"} "$root/usr/bin/mapeditor" "$@" 2>&1 \
        >/dev/null </dev/null) || status=$?
    ran_in=$(cat "$base/launched" 2>/dev/null || true)
    passed=$(cat "$base/launched.args" 2>/dev/null || true)
    boxed=$(cat "$base/launched.refusal" 2>/dev/null || true)
}

expect_started() { # CASE WORKSPACE
    [ "$status" -eq 0 ] || fail "$1: status $status: $err"
    [ "$ran_in" = "$(realpath -m "$2")" ] || fail "$1: the editor ran in \"$ran_in\", not \"$2\""
}
expect_link() { # CASE LINK TARGET
    [ -L "$2" ] && [ "$(readlink "$2")" = "$3" ] ||
        fail "$1: $2 is $(ls -ld "$2" 2>&1), not a link to $3"
}
expect_refused() { # CASE MESSAGE
    [ "$status" -eq 1 ] || fail "$1: status $status, not 1"
    [ -z "$ran_in" ] || fail "$1: the editor was started"
    [ "$err" = "mapeditor: $2" ] || fail "$1: said \"$err\", expected \"mapeditor: $2\""
    # Without a display no box can show: the message goes to standard error alone.
    [ -z "$boxed" ] || [ ${#session[@]} -gt 0 ] || fail "$1: a box was asked for without a display"
}

a=$base/a
b=$base/b
install_at "$a"
install_at "$b"
land_a=$(realpath "$a/usr/share/mapeditor/land")
land_b=$(realpath "$b/usr/share/mapeditor/land")

# --- A first start: ~/MapEditor made, private, with land linked to the tile set. --------------
home=$base/home
mkdir "$home"
launch "$a" "$home"
expect_started "first start" "$home/MapEditor"
expect_link "first start" "$home/MapEditor/land" "$land_a"
[ "$(stat -c %a "$home/MapEditor")" = 700 ] || fail "first start: workspace mode $(stat -c %a "$home/MapEditor")"
launch "$a" "$home"
expect_started "second start" "$home/MapEditor"

# --- The launcher's own link follows the installation that starts it. -------------------------
launch "$b" "$home"
expect_started "other installation" "$home/MapEditor"
expect_link "other installation" "$home/MapEditor/land" "$land_b"
mv "$b" "$base/b-moved"
[ ! -e "$home/MapEditor/land" ] || fail "moved installation: the link does not dangle"
launch "$base/b-moved" "$home"
expect_started "moved installation" "$home/MapEditor"
expect_link "moved installation" "$home/MapEditor/land" "$(realpath "$base/b-moved/usr/share/mapeditor/land")"

# --- MAPEDITOR_WORKSPACE, also relative to the directory the launcher starts in; parents made.
launch "$a" "$home" "$base/named/deeper"
expect_started "named workspace" "$base/named/deeper"
expect_link "named workspace" "$base/named/deeper/land" "$land_a"
launch "$a" "$home" "relative"
expect_started "relative workspace" "$base/relative"

# --- The user's own land is left alone: a directory, or a link to one. -------------------------
mkdir -p "$base/own-dir/land" "$base/own-link" "$base/mine"
launch "$a" "$home" "$base/own-dir"
expect_started "own land directory" "$base/own-dir"
[ -d "$base/own-dir/land" ] && [ ! -L "$base/own-dir/land" ] || fail "own land directory replaced"
ln -s "$base/mine" "$base/own-link/land"
launch "$a" "$home" "$base/own-link"
expect_started "own land link" "$base/own-link"
expect_link "own land link" "$base/own-link/land" "$base/mine"

# --- Refusals. ---------------------------------------------------------------------------------
: >"$base/a-file"
launch "$a" "$home" "$base/a-file"
expect_refused "workspace is a file" \
    "the workspace \"$base/a-file\" is not a directory; name another with MAPEDITOR_WORKSPACE"
ln -s "$base/nowhere" "$base/dangling"
launch "$a" "$home" "$base/dangling"
expect_refused "workspace is a dangling link" \
    "the workspace \"$base/dangling\" is not a directory; name another with MAPEDITOR_WORKSPACE"
mkdir -p "$base/shared"
for mode in 770 707 1777; do
    chmod "$mode" "$base/shared"
    launch "$a" "$home" "$base/shared"
    expect_refused "workspace of mode $mode" "the workspace \"$base/shared\" may be changed by other users; make it yours alone: chmod go-w \"$base/shared\""
done
[ ! -e "$base/shared/land" ] || fail "a land was linked into a shared workspace"
mkdir -p "$base/user-dangling"
ln -s "$base/gone" "$base/user-dangling/land"
launch "$a" "$home" "$base/user-dangling"
expect_refused "the user's dangling land link" "\"$base/user-dangling/land\" is a link to \"$base/gone\", which is no directory; remove it to use the installed tile set, or point it at your own"
mkdir -p "$base/land-file"
: >"$base/land-file/land"
launch "$a" "$home" "$base/land-file"
expect_refused "land is a file" "\"$base/land-file/land\" is no directory; remove it to use the installed tile set"

if [ "$(id -u)" -eq 0 ]; then
    # Another user's workspace, and one its owner may not write.
    mkdir -p "$base/theirs" "$base/locked"
    chown nobody "$base/theirs"
    launch "$a" "$home" "$base/theirs"
    expect_refused "another user's workspace" "the workspace \"$base/theirs\" belongs to another user"
    chown nobody "$base/locked"
    chmod 500 "$base/locked"
    rm -f "$base/launched"
    status=0
    err=$(cd / && setpriv --reuid=nobody --regid=nogroup --clear-groups env -i PATH="$PATH" \
        HOME=/nonexistent LAUNCHED="$base/launched" MAPEDITOR_WORKSPACE="$base/locked" \
        "$a/usr/bin/mapeditor" 2>&1 >/dev/null) || status=$?
    ran_in=
    expect_refused "a workspace its owner cannot write" "the workspace \"$base/locked\" cannot be written"
else
    echo "not root: the cases of another user's workspace and an unwritable one are left out"
fi

# --- A refusal without a terminal shows in the editor's box, with a display to show it on. ----
session=(DISPLAY=:no-such-display)
launch "$a" "$home" "$base/a-file"
expect_refused "workspace is a file, from the menu" \
    "the workspace \"$base/a-file\" is not a directory; name another with MAPEDITOR_WORKSPACE"
[ "$boxed" = "the workspace \"$base/a-file\" is not a directory; name another with MAPEDITOR_WORKSPACE" ] ||
    fail "from the menu: the box was to show \"$boxed\""
# From a terminal the message there is enough.
rm -f "$base/launched.refusal"
script -qec "env -i PATH='$PATH' HOME='$home' LAUNCHED='$base/launched' DISPLAY=:no-such-display \
    MAPEDITOR_WORKSPACE='$base/a-file' '$a/usr/bin/mapeditor'" /dev/null >"$base/terminal.log" 2>&1 || true
grep -q 'is not a directory' "$base/terminal.log" || fail "from a terminal: $(cat "$base/terminal.log")"
[ ! -e "$base/launched.refusal" ] || fail "from a terminal: a box was shown too"
# reason_then_usage: the refused words' error output is the reason, the line the box shows, and
# then the usage.
reason_then_usage() {
    [ "${err%%$'\n'*}" = 'mapeditor: one map file at most, and a name beginning with "-" only after "--"' ] &&
        [[ $err == *$'\n\nUsage: mapeditor [--help] [--version] [[--] MAP]\n'* ]]
}
# Words the launcher refuses, from a file manager that passed two files or an odd name.
for words in "a.map b.map" "-odd.map"; do
    # shellcheck disable=SC2086 # the words of each case
    launch "$a" "$home" "" $words
    [ "$status" -eq 2 ] && [ -z "$ran_in" ] && reason_then_usage &&
        [ "$boxed" = 'one map file at most, and a name beginning with "-" only after "--" (usage: mapeditor [--help] [--version] [[--] MAP])' ] ||
        fail "arguments $words from the menu: status $status, box \"$boxed\""
done
session=()

# --- Arguments: help, version and one map, made absolute before the workspace is entered. -----
"$a/usr/bin/mapeditor" --version | grep -x 'mapeditor (MapEditor) [0-9.]*' >/dev/null || fail "--version"
"$a/usr/bin/mapeditor" --help | grep '^Usage: mapeditor' >/dev/null || fail "--help"
here=$(realpath "$base")
for words in "maps/north.map|$here/maps/north.map" "/abs/south.map|/abs/south.map" \
    "--|-odd.map|$here/-odd.map" "--|--help|$here/--help" "Карта 1.map|$here/Карта 1.map"; do
    IFS='|' read -r -a given <<<"$words"
    expected=${given[-1]}
    unset 'given[-1]'
    launch "$a" "$home" "" "${given[@]}"
    expect_started "map argument ${given[*]}" "$home/MapEditor"
    [ "$passed" = "$(printf -- '--\n%s' "$expected")" ] ||
        fail "map argument ${given[*]}: the editor got \"$passed\", not -- and \"$expected\""
done
launch "$a" "$home" "" --
expect_started "-- alone" "$home/MapEditor"
[ -z "$passed" ] || fail "-- alone: the editor got \"$passed\""
for words in "a.map b.map" "-odd.map" "--geometry 10x10" "-- a.map b.map"; do
    # shellcheck disable=SC2086 # the words of each case
    launch "$a" "$home" "" $words
    [ "$status" -eq 2 ] && [ -z "$ran_in" ] && reason_then_usage && [ -z "$boxed" ] ||
        fail "arguments $words: status $status, \"$err\""
done

[ "$failures" -eq 0 ] || exit 1
echo "launcher test passed"
