#!/usr/bin/env bash
# The unpacked package as its user sees it, run by package_test.sh as that user with an empty
# HOME and the unpacked bin/ first on PATH.
#
#   unpacked_user.sh ROOT WORK
#
# ROOT is the unpacked package, WORK a directory of the user's for the X session and its logs;
# the process ids this script starts are noted in WORK/pids, so the caller can end them.
set -euo pipefail

root=$1
work=$2
source "$work/x_session.sh"
# The session's own runtime directory, as a login would give it, inside WORK.
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
trap 'stop_x_session' EXIT

fail() {
    echo "FAIL: $*" >&2
    [ -s "$work/editor.log" ] && sed 's/^/editor: /' "$work/editor.log" >&2
    exit 1
}

[ -z "$(ls -A "$HOME")" ] || fail "HOME is not empty: $(ls -A "$HOME")"
workspace=$HOME/MapEditor
land=$(realpath "$root/usr/share/mapeditor/land")

# --- The editor, started through the launcher from another directory. --------------------------
start_xvfb || fail "no X server"
echo "$xvfb_pid" >>"$work/pids"
cd "$work"
mapeditor >"$work/editor.log" 2>&1 &
editor_pid=$!
echo "$editor_pid" >>"$work/pids"
wait_for_main_window || fail "the main window did not show with its first frame"
[ -d "$workspace" ] && [ "$(readlink "$workspace/land")" = "$land" ] ||
    fail "the workspace: $(ls -la "$workspace" 2>&1)"
[ "$(readlink "/proc/$editor_pid/cwd")" = "$workspace" ] || fail "the editor does not run in the workspace"

# The shipped tiles on screen: the start-up map has sea at (1, 1) and the coast tile 45 at (3, 3).
import -window "$main" "$work/window.png"
expect_cell() { # COL ROW TILE
    local x=$((($1 - 1) * 52)) y=$((menu_height + ($2 - 1) * 52)) differing
    convert "$work/window.png" -crop "52x52+$x+$y" +repage -alpha off "$work/cell.png"
    convert "$land/$3.png" -alpha off "$work/tile.png"
    differing=$(compare -metric AE "$work/cell.png" "$work/tile.png" null: 2>&1) || true
    [ "$differing" = 0 ] || fail "cell ($1, $2) does not show tile $3: $differing pixels differ"
}
expect_cell 1 1 49
expect_cell 3 3 45

# File > Create SQL-Query writes the start-up map's script into the workspace: the same bytes
# as zmap's script of the map that 'zmap new' makes, which is the start-up map.
menu_file Down Down Return || fail "File menu"
sql_written() { [ -s "$workspace/Untitled.txt" ]; }
wait_for 15 sql_written || fail "Untitled.txt was not written into the workspace"
quit_editor || fail "File > Exit"
zmap new "$work/startup.map"
zmap sql "$work/startup.map" -o "$work/expected.txt"
cmp "$work/expected.txt" "$workspace/Untitled.txt" || fail "the editor's script differs from zmap's"

# --- A workspace that is a file is refused. ---------------------------------------------------
: >"$work/a-file"
status=0
said=$(MAPEDITOR_WORKSPACE=$work/a-file mapeditor 2>&1) || status=$?
[ "$status" -eq 1 ] && [ "$said" = "mapeditor: the workspace \"$work/a-file\" is not a directory; name another with MAPEDITOR_WORKSPACE" ] ||
    fail "a workspace that is a file: status $status, \"$said\""

# --- zmap from a directory of its own, with the tile set found relative to zmap. ---------------
mkdir "$work/maps"
cd "$work/maps"
zmap new north.map --name North --width 12 --height 11
zmap number north.map --start 100
zmap render north.map north.png --grid --id
file -b north.png | grep -q 'PNG image data, 624 x 572' || fail "render: $(file -b north.png)"
zmap check north.map >/dev/null || fail "check of a new map found something"
zmap sql north.map
grep -q "^INSERT INTO \`zandrel_locations\` VALUES (100, " North.txt || fail "sql: $(head -n 1 North.txt)"
# The database commands run in zmap-db beside the editor: with no server there, they get as far
# as connecting.
status=0
said=$(zmap db diff north.map --socket "$work/no-server.sock" 2>&1) || status=$?
[ "$status" -eq 2 ] && [[ $said == "zmap: Can't connect to local server through socket"* ]] ||
    fail "zmap db: status $status, \"$said\""

# --- Manual pages, desktop entry, metainfo. ----------------------------------------------------
for page in zmap mapeditor; do
    MANWIDTH=80 man -l -P cat "$root/usr/share/man/man1/$page.1.gz" >"$work/$page.txt" 2>"$work/man.log" ||
        fail "man -l $page: $(cat "$work/man.log")"
done
grep -q '^COMMANDS' "$work/zmap.txt" && grep -q 'zmap render' "$work/zmap.txt" ||
    fail "zmap's manual page: $(head -n 20 "$work/zmap.txt")"
# The git set-up of zmap merge, as README gives it.
grep -qF 'git config merge.zmap.driver "zmap merge %O %A %B"' "$work/zmap.txt" &&
    grep -qF "echo '*.map merge=zmap diff=zmap' >> .gitattributes" "$work/zmap.txt" ||
    fail "zmap's manual page lacks the merge driver: $(grep -n 'merge' "$work/zmap.txt")"
grep -q 'MAPEDITOR_WORKSPACE' "$work/mapeditor.txt" || fail "mapeditor's manual page"
desktop-file-validate "$root/usr/share/applications/invalid.mapeditor.MapEditor.desktop" ||
    fail "desktop entry"
appstreamcli validate --no-net "$root/usr/share/metainfo/invalid.mapeditor.MapEditor.metainfo.xml" ||
    fail "metainfo"
