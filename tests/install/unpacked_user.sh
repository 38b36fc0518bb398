#!/usr/bin/env bash
# The unpacked package as its user sees it, run by package_test.sh as that user with an empty
# HOME, the unpacked bin/ first on PATH and the unpacked share/ first in XDG_DATA_DIRS, as an
# installed package's would be.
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

# --- A workspace that is a file is refused: without a display, on standard error alone. -------
: >"$work/a-file"
status=0
said=$(DISPLAY= MAPEDITOR_WORKSPACE=$work/a-file mapeditor 2>&1 </dev/null) || status=$?
[ "$status" -eq 1 ] && [ "$said" = "mapeditor: the workspace \"$work/a-file\" is not a directory; name another with MAPEDITOR_WORKSPACE" ] ||
    fail "a workspace that is a file: status $status, \"$said\""

# --- zmap from a directory of its own, with the tile set found relative to zmap. ---------------
mkdir "$work/maps"
cd "$work/maps"
zmap new north.map --name North --width 12 --height 11
zmap number north.map --start 100
zmap render north.map north.png --grid --id
file -b north.png | grep 'PNG image data, 624 x 572' >/dev/null || fail "render: $(file -b north.png)"
zmap check north.map >/dev/null || fail "check of a new map found something"
zmap sql north.map
grep -q "^INSERT INTO \`zandrel_locations\` VALUES (100, " North.txt || fail "sql: $(head -n 1 North.txt)"
# The database commands run in zmap-db beside the editor: with no server there, they get as far
# as connecting.
status=0
said=$(zmap db diff north.map --socket "$work/no-server.sock" 2>&1) || status=$?
[ "$status" -eq 2 ] && [[ $said == "zmap: Can't connect to local server through socket"* ]] ||
    fail "zmap db: status $status, \"$said\""

# zmap tiled setup links the unpacked extension where Tiled loads a user's extensions, once.
zmap tiled setup >/dev/null
zmap tiled setup >/dev/null
[ "$(readlink "$HOME/.config/tiled/extensions/mapeditor")" = "$(realpath "$root/usr/share/mapeditor/tiled")" ] ||
    fail "tiled setup: $(ls -l "$HOME/.config/tiled/extensions" 2>&1)"
zmap tiled setup --remove >/dev/null
[ -z "$(ls -A "$HOME/.config/tiled/extensions")" ] || fail "tiled setup --remove left the link"
# The installed extension in Tiled (in a private home with its news and update checks off, ended
# by its time limit): it finds the unpacked zmap on PATH, takes the workspace's land (the link to
# the unpacked tile set) with the config.ini beside its own folder, and reads north.map exactly.
if command -v tiled >/dev/null; then
    mapfile -t tiled_env < <(bash "$work/tiled_home.sh" "$work/tiled-home")
    env -i "${tiled_env[@]}" PATH="$PATH" zmap tiled setup >/dev/null
    env -i "${tiled_env[@]}" PATH="$PATH" MAPEDITOR_WORKSPACE="$workspace" \
        timeout 120 tiled --export-map tmx north.map tiled.tmx \
        >"$work/tiled.log" 2>&1 || fail "Tiled could not read north.map: $(cat "$work/tiled.log")"
    zmap tmx import tiled.tmx tiled.map
    cmp -s north.map tiled.map || fail "north.map read by Tiled came back changed"
fi

# --- The thumbnailer, run as a file manager runs it: its Exec line with %i, %o, %s filled in. --
thumbnailer=$root/usr/share/thumbnailers/invalid.mapeditor.MapEditor.thumbnailer
command -v "$(sed -n 's/^TryExec=//p' "$thumbnailer")" >/dev/null || fail "the thumbnailer's TryExec is not on PATH"
grep -qx 'MimeType=application/x-mapeditor-map;' "$thumbnailer" || fail "the thumbnailer's MimeType"
# thumbnail INPUT OUTPUT SIZE
thumbnail() {
    local words word args=()
    read -r -a words <<<"$(sed -n 's/^Exec=//p' "$thumbnailer")"
    for word in "${words[@]}"; do
        word=${word//%i/$1}
        word=${word//%o/$2}
        args+=("${word//%s/$3}")
    done
    "${args[@]}"
}
example=$root/usr/share/doc/mapeditor/examples/north.map
thumbnail "$example" "$work/thumbnail-out" 128 2>"$work/thumbnail.log" ||
    fail "thumbnail of the example map: $(cat "$work/thumbnail.log")"
file -b "$work/thumbnail-out" | grep '^PNG image data, 128 x 96, ' >/dev/null || fail "thumbnail: $(file -b "$work/thumbnail-out")"
[ "$(identify -format %k "$work/thumbnail-out")" -gt 20 ] || fail "the thumbnail shows no map"
# A .map of another program, which the glob claims too: refused, and no picture.
{
    echo "Archive member included to satisfy reference by file (symbol)"
    for i in $(seq 1 20000); do echo "0x0000000000401000       0x2a main.o"; done
} >"$work/maps/linker.map"
head -c 4000 "$work/maps/linker.map" >"$work/maps/short-linker.map"
for foreign in linker short-linker; do
    status=0
    thumbnail "$work/maps/$foreign.map" "$work/foreign-out" 128 2>"$work/thumbnail.log" || status=$?
    [ "$status" -eq 2 ] && [ ! -e "$work/foreign-out" ] && [ "$(wc -l <"$work/thumbnail.log")" -eq 1 ] ||
        fail "thumbnail of $foreign.map: status $status, $(cat "$work/thumbnail.log")"
done

# --- Maps on the launcher's command line, in a window with a window manager. -------------------
start_window_manager || fail "no window manager"
echo "$wm_pid" >>"$work/pids"
# A relative path, from the directory the launcher starts in: the view shows what zmap draws of
# the same cells, and the window carries the icon of the unpacked icon theme.
mapeditor north.map >"$work/editor.log" 2>&1 &
editor_pid=$!
echo "$editor_pid" >>"$work/pids"
wait_for 30 find_window '^MapEditor for Zandrel \(North\.map\)$' || fail "north.map did not open: $(xdotool search --name . getwindowname %@ 2>&1)"
main=$window
window_geometry "$main" main
menu_height=$((main_height - 543))
zmap render north.map "$work/expected-view.png" --region 1,1,10,10
import -window "$main" "$work/window.png"
convert "$work/window.png" -crop "520x520+0+$menu_height" +repage -alpha off "$work/view.png"
convert "$work/expected-view.png" -alpha off "$work/expected-view.png"
differing=$(compare -metric AE "$work/view.png" "$work/expected-view.png" null: 2>&1) || true
[ "$differing" = 0 ] || fail "the view of north.map: $differing pixels differ from zmap's picture"
wait_for 10 window_icon_is "$main" "$root/usr/share/icons/hicolor" ||
    fail "_NET_WM_ICON is not the installed icon: $(window_icons "$main" | cut -d' ' -f1 | tr '\n' ' ')"
quit_editor || fail "File > Exit after opening north.map"

# A file that is no map: its error in the window's box, over the start-up map.
mapeditor "$work/maps/linker.map" >"$work/editor.log" 2>&1 &
editor_pid=$!
echo "$editor_pid" >>"$work/pids"
wait_for 30 find_window '^MapEditor$' || fail "no error box for linker.map"
box=$window
find_window '^MapEditor for Zandrel \(Untitled\.map\)$' || fail "the start-up map does not stand behind the box"
xdotool windowactivate --sync "$box" key Return
wait_for 10 bash -c "! xdotool search --onlyvisible --name '^MapEditor\$' >/dev/null 2>&1" || fail "the box did not close"
wait_for_main_window || fail "the main window after the error box"
quit_editor || fail "File > Exit after the error box"

# A refusal of the launcher started without a terminal: its message in a box, then status 1.
MAPEDITOR_WORKSPACE=$work/a-file mapeditor </dev/null >"$work/refusal.log" 2>&1 &
launcher_pid=$!
echo "$launcher_pid" >>"$work/pids"
wait_for 30 find_window '^MapEditor$' || fail "the refusal showed in no box: $(cat "$work/refusal.log")"
xdotool windowactivate --sync "$window" key Return
status=0
wait_for 15 bash -c "! kill -0 $launcher_pid 2>/dev/null" || fail "the launcher did not end after the box"
wait "$launcher_pid" || status=$?
[ "$status" -eq 1 ] && grep -qx "mapeditor: the workspace \"$work/a-file\" is not a directory; name another with MAPEDITOR_WORKSPACE" "$work/refusal.log" ||
    fail "the refusal in a box: status $status, $(cat "$work/refusal.log")"

# --- Manual pages at 80 columns, desktop entry, metainfo. --------------------------------------
for page in zmap mapeditor; do
    MANWIDTH=80 man -l -P cat "$root/usr/share/man/man1/$page.1.gz" >"$work/$page.txt" 2>"$work/man.log" ||
        fail "man -l $page: $(cat "$work/man.log")"
    wide=$(awk 'length > 80 { print FNR ": " $0 }' "$work/$page.txt")
    [ -z "$wide" ] || fail "lines of man $page wider than 80 columns:"$'\n'"$wide"
done
grep -q '^COMMANDS' "$work/zmap.txt" && grep -q 'zmap render' "$work/zmap.txt" ||
    fail "zmap's manual page: $(head -n 20 "$work/zmap.txt")"
# The git set-up of zmap merge, as README gives it.
grep -qF 'git config merge.zmap.driver "zmap merge %O %A %B --path %P"' "$work/zmap.txt" &&
    grep -qF "echo '*.map merge=zmap diff=zmap' >> .gitattributes" "$work/zmap.txt" ||
    fail "zmap's manual page lacks the merge driver: $(grep -n 'merge' "$work/zmap.txt")"
# Every command of zmap's overview is a row of its own: its name and arguments alone on a line.
rows=$(zmap --help | sed -n '/^Commands:/,/^$/s/^  \(.*[^ ]\)  .*/\1/p')
[ "$(wc -l <<<"$rows")" -ge 13 ] || fail "zmap --help lists: $rows"
while IFS= read -r row; do
    grep -qxF "       $row" "$work/zmap.txt" || fail "man zmap has no row of its own for \"$row\""
done <<<"$rows"
grep -q '/usr/share/doc/mapeditor/zandrel_locations.sql' "$work/zmap.txt" ||
    fail "man zmap does not name the table's CREATE TABLE"
grep -q 'MAPEDITOR_WORKSPACE' "$work/mapeditor.txt" || fail "mapeditor's manual page"
desktop-file-validate "$root/usr/share/applications/invalid.mapeditor.MapEditor.desktop" ||
    fail "desktop entry"
# Validated as a packager validates it, net checks included: the metainfo names no address, so
# the validator has nothing to look up and no host is asked.
metainfo=$root/usr/share/metainfo/invalid.mapeditor.MapEditor.metainfo.xml
! grep -q '<url\|https\?://' "$metainfo" || fail "the metainfo names an address: $(grep -n 'url\|://' "$metainfo")"
appstreamcli validate "$metainfo" || fail "metainfo"
