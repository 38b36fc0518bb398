#!/usr/bin/env bash
# The Tiled extension in Tiled's real window (Xvfb, openbox): Tiled's own Save of a .map that
# holds what a .map cannot keep (a layer of its own) saves the map, and the dialog
# "MapEditor map saved" names what was not kept; it is closed with Return as a designer closes
# it, and then the save is done. A save that zmap refuses shows Tiled's error box with zmap's
# message and leaves the .map as it was.
#
#   tiled_dialog_test.sh ZMAP SOURCE_DIR
set -euo pipefail

zmap=$1
source_dir=$2
work=$(mktemp -d)
tiled_pid=
source "$source_dir/tests/window/x_session.sh"
cleanup() {
    if [ -n "$tiled_pid" ]; then end_process "$tiled_pid"; fi
    stop_x_session
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    [ -s "$work/tiled.log" ] && sed 's/^/tiled: /' "$work/tiled.log" >&2
    exit 1
}

start_xvfb
start_window_manager
mapfile -t tiled_env < <("$source_dir/tests/support/tiled_home.sh" "$work/home")
tiled_env+=("DISPLAY=$DISPLAY" "QT_QPA_PLATFORM=xcb" "TMPDIR=$work/home/tmp")
mkdir "$work/home/tmp"
env -i "${tiled_env[@]}" "$zmap" tiled setup > /dev/null

cd "$work"
"$zmap" new north.map --name North --width 12 --height 10
"$zmap" number north.map --start 100
cp north.map before.map
"$zmap" tmx export north.map north.tmx
sed 's/\(name="description" value="\)[^"]*"/\1This description is longer than 32 bytes"/' north.tmx > long.tmx

# The session: saved with a layer of its own; then a description too long for the map.
mkdir -p "$work/home/config/tiled/extensions/zz-session"
cat > "$work/home/config/tiled/extensions/zz-session/session.js" << JS
function mark(text) {
    var file = new TextFile("$work/marker", TextFile.Append);
    file.write(text + "\n");
    file.commit();
}
try {
    var map = tiled.open("$work/north.map");
    map.addLayer(new TileLayer("decor"));
    tiled.activeAsset = map;
    tiled.trigger("Save");
    mark(map.modified ? "still modified" : "saved");
    var layer = map.layerAt(1);
    for (var k = 0; k < layer.objectCount; ++k) {
        if (layer.objectAt(k).x == 0 && layer.objectAt(k).y == 0)
            layer.objectAt(k).setProperty("description", "This description is longer than 32 bytes");
    }
    tiled.trigger("Save");
    mark(map.modified ? "refused" : "saved though refused");
} catch (error) {
    mark("error: " + error);
}
JS
env -i "${tiled_env[@]}" tiled > "$work/tiled.log" 2>&1 &
tiled_pid=$!

wait_for -p "$tiled_pid" 60 find_window '^MapEditor map saved' || fail "no dialog of what was not kept"
text=$(xdotool getwindowname "$window")
xdotool windowactivate --sync "$window" key --clearmodifiers Return 2>/dev/null ||
    xdotool key --window "$window" Return
wait_for -p "$tiled_pid" 30 grep -q . "$work/marker" || fail "the save did not end after the dialog"
[ "$(head -n 1 "$work/marker")" = saved ] || fail "first save: $(cat "$work/marker")"
"$zmap" diff before.map north.map > /dev/null || fail "the saved map differs: $("$zmap" diff before.map north.map)"

wait_for -p "$tiled_pid" 60 find_window '^Error Saving File' || fail "no error box for the refused save"
xdotool windowactivate --sync "$window" key --clearmodifiers Return 2>/dev/null ||
    xdotool key --window "$window" Return
marker_lines_at_least() { [ "$(wc -l < "$work/marker")" -ge "$1" ]; }
wait_for -p "$tiled_pid" 30 marker_lines_at_least 2 || fail "the refused save did not end"
[ "$(sed -n 2p "$work/marker")" = refused ] || fail "second save: $(cat "$work/marker")"
cmp -s before.map north.map || fail "the refused save changed the map"
[ -z "$(ls -A "$work/home/tmp" | grep -v '^qtsingleapp-')" ] || fail "left behind: $(ls "$work/home/tmp")"
echo "ok ($text)"
