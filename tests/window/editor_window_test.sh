#!/usr/bin/env bash
# The editor driven as a person drives it, in a real window on a private Xvfb server: pick a
# tile in the palette, paint cells with the left and right buttons, number them with "Start!",
# save the map through the save dialog, export the SQL script, quit with File > Exit; then check
# the files written against what those clicks must have produced. Also saves a screenshot of
# the window at start-up.
#
#   editor_window_test.sh EDITOR [SCREENSHOT]
#
# EDITOR is the built MapEditor; its directory holds config.ini and land/ when the tile set has
# been generated, otherwise a small set is painted here. SCREENSHOT (default: none) is where the
# start-up screenshot goes; MAPEDITOR_SCREENSHOT_DIR, when set, gets a copy as screenshot.png.
set -euo pipefail

editor=$(realpath "$1")
screenshot=${2:-}
exe_dir=$(dirname "$editor")

work=$(mktemp -d "${TMPDIR:-/tmp}/editor_window_test.XXXXXX")
source "$(dirname "$0")/x_session.sh"
trap 'stop_x_session; rm -rf "$work"' EXIT

fail() {
    echo "FAIL: $*" >&2
    [ -s "$work/editor.log" ] && sed 's/^/editor: /' "$work/editor.log" >&2
    exit 1
}

start_xvfb || fail "no X server"

# --- The editor's directories: config.ini beside the executable, land/ under the working dir. ---
run_dir=$work/run
mkdir -p "$run_dir"
if [ -f "$exe_dir/config.ini" ] && [ -d "$exe_dir/land" ]; then
    ln -s "$exe_dir/land" "$run_dir/land"
    exe=$editor
else
    # No generated tile set: eleven solid tiles, and the executable copied beside its config.
    mkdir -p "$run_dir/land"
    for n in $(seq 0 10); do
        convert -size 52x52 "xc:rgb($((n * 20)),$((200 - n * 15)),90)" "$run_dir/land/$n.png"
    done
    printf '[gfx]\ntiles=10\n' >"$run_dir/config.ini"
    cp "$editor" "$run_dir/MapEditor"
    exe=$run_dir/MapEditor
fi

cd "$run_dir"
"$exe" >"$work/editor.log" 2>&1 &
editor_pid=$!

wait_for_main_window || fail "the main window did not show with its first frame"
[ "$main_width" -eq 764 ] || fail "client area $main_width wide, not 764"
[ "$menu_height" -gt 10 ] || fail "no menu bar above the client area (height $main_height)"

if [ -n "$screenshot" ] || [ -n "${MAPEDITOR_SCREENSHOT_DIR:-}" ]; then
    shot=${screenshot:-$work/screenshot.png}
    mkdir -p "$(dirname "$shot")"
    import -window "$main" "$shot"
    if [ -n "${MAPEDITOR_SCREENSHOT_DIR:-}" ]; then
        mkdir -p "$MAPEDITOR_SCREENSHOT_DIR"
        cp "$shot" "$MAPEDITOR_SCREENSHOT_DIR/screenshot.png"
    fi
fi

# --- Painting. The palette's third slot is tile 3. ---------------------------------------------
click 1 $((544 + 27)) $((2 * 52 + 26))
click 1 26 26           # cell (1, 1), water: tile 3
click 1 $((4 * 52 + 26)) 26 # cell (5, 1), water: tile 3
click 3 $((3 * 52 + 26)) $((3 * 52 + 26)) # cell (4, 4): right button clears the tile to 0
click 1 $((624 + 8 + 60)) $((312 + 56 + 12)) # "Start!" with the start value 1

# --- Saving through the save dialog, typing the name without its extension. -----------------
menu_file Down Down Down Down Return || fail "File menu"
wait_for 10 find_window '^Save As$' || fail "the save dialog did not open"
xdotool type --delay 5 "$run_dir/painted"
xdotool key Return
map_file=$run_dir/painted.map
map_written() { [ -f "$map_file" ] && [ "$(stat -c %s "$map_file")" -eq 650041 ]; }
wait_for 15 map_written || fail "painted.map was not written"

# --- The SQL script, named after the map, in the working directory. ---------------------------
menu_file Down Down Return || fail "File menu"
sql_file=$run_dir/Untitled.txt
sql_written() { [ -f "$sql_file" ] && [ "$(grep -c . "$sql_file")" -eq 38 ]; }
wait_for 15 sql_written || fail "Untitled.txt was not written with 38 lines"

# --- File > Exit ends the program. -------------------------------------------------------------
quit_editor || fail "File > Exit"

# --- What the clicks must have produced. -------------------------------------------------------
# cell_fields COL ROW: "loc_id land_tile" of the cell's record in the map file.
cell_fields() {
    local offset=$((41 + (($1 - 1) * 100 + ($2 - 1)) * 32))
    od -An -t d4 -j "$offset" -N 8 "$map_file" | awk '{print $1, $2}'
}
expect_cell() {
    local got
    got=$(cell_fields "$1" "$2")
    [ "$got" = "$3" ] || fail "cell ($1, $2) holds \"$got\", expected \"$3\""
}
[ "$(head -c 9 "$map_file" | od -An -c | tr -d ' ')" = '\bUntitled' ] || fail "map name"
expect_cell 1 1 "1 3"   # painted, then numbered first
expect_cell 5 1 "2 3"
expect_cell 2 1 "0 49"  # water keeps ID 0
expect_cell 3 3 "3 45"
expect_cell 4 4 "10 0"  # cleared tile, still numbered
expect_cell 8 8 "38 47"

expect_line() {
    grep -qxF "$1"$'\r' "$sql_file" || fail "no line $1 in the script: $(head -n 3 "$sql_file")"
}
expect_line "INSERT INTO \`zandrel_locations\` VALUES (1, '', 0, 0, 0, 0, 0, 0, 0, 0, 'images/land/3.png', 0, 'n', 'n','');"
expect_line "INSERT INTO \`zandrel_locations\` VALUES (3, 'Wilderness', 0, 0, 0, 0, 4, 0, 9, 10, 'images/land/45.png', 0, 'n', 'y','');"
expect_line "INSERT INTO \`zandrel_locations\` VALUES (10, 'Wilderness', 3, 4, 5, 9, 11, 15, 16, 17, 'images/land/0.png', 0, 'n', 'y','');"

echo "editor window test passed"
