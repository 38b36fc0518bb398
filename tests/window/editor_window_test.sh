#!/usr/bin/env bash
# The editor driven as a person drives it, in a real window on a private Xvfb server with a
# window manager: toolkit options on the command line are refused; the window carries the
# program's icon (_NET_WM_ICON, read with xprop); a dialog blocks the main
# window without changing how it looks; pick tiles in the palette, paint cells with the left
# and right buttons; rename the map to a name the toolkit could take for markup; a typed number
# that is markup shows literally in the error box; number the cells with "Start!"; save and open
# the map through the file dialogs by typing a name the folder holds (no completion list stays
# behind: the next press acts); Ctrl+O shows the Open dialog; export the SQL script; quit with
# Ctrl+Q. Then the files
# written are checked against what those clicks must have produced. Also saves a screenshot of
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
start_window_manager || fail "no window manager"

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

# --- The command line: an option the toolkit would read is refused before any window shows. -----
printf '* { background: rgb(255, 0, 0); }\n' >"$work/red.qss"
cd "$run_dir"
status=0
"$exe" -reverse -stylesheet "$work/red.qss" >"$work/refused.log" 2>&1 || status=$?
[ "$status" -eq 2 ] && [ "$(cat "$work/refused.log")" = $'MapEditor: unknown option -reverse\nUsage: MapEditor [MAP]' ] ||
    fail "toolkit options: status $status, \"$(cat "$work/refused.log")\""

"$exe" >"$work/editor.log" 2>&1 &
editor_pid=$!

wait_for_main_window || fail "the main window did not show with its first frame"
[ "$main_width" -eq 764 ] || fail "client area $main_width wide, not 764"
[ "$menu_height" -gt 10 ] || fail "no menu bar above the client area (height $main_height)"

# --- The window's icon: the drawn one, built into the editor (no icon theme here holds it), set
# once the first frame is on screen. ----------------------------------------------------------
wait_for 10 window_icon_is "$main" "$(dirname "$editor")/icons" ||
    fail "_NET_WM_ICON is not the program's icon: $(window_icons "$main" | cut -d' ' -f1 | tr '\n' ' ')"

shots=$work/shots
mkdir -p "$shots"
# client_shot NAME: the main window's client area (menu bar included, the frame not).
client_shot() { import -window "$main" "$shots/$1.png"; }
# pixel NAME X Y: the colour at client position (X, Y) of a shot, as "R,G,B".
pixel() {
    convert "$shots/$1.png" -format "%[fx:int(255*p{$2,$(($3 + menu_height))}.r)],%[fx:int(255*p{$2,$(($3 + menu_height))}.g)],%[fx:int(255*p{$2,$(($3 + menu_height))}.b)]" info:
}
# same_crop SHOT1 CROP1 SHOT2 CROP2: the two crops (as convert takes them: WxH+X+Y in shot
# pixels) agree pixel for pixel.
same_crop() {
    convert "$shots/$1.png" -crop "$2" +repage "$shots/crop1.png"
    convert "$shots/$3.png" -crop "$4" +repage "$shots/crop2.png"
    local differing
    differing=$(compare -metric AE "$shots/crop1.png" "$shots/crop2.png" null: 2>&1) || true
    [ "$differing" = 0 ] || { echo "$differing pixels differ: $1 $2, $3 $4" >&2; return 1; }
}
# same_area NAME1 NAME2 X Y W H: the two shots agree in that client rectangle.
same_area() {
    local crop=$5x$6+$3+$(($4 + menu_height))
    same_crop "$1" "$crop" "$2" "$crop"
}

client_shot start

if [ -n "$screenshot" ] || [ -n "${MAPEDITOR_SCREENSHOT_DIR:-}" ]; then
    shot=${screenshot:-$work/screenshot.png}
    mkdir -p "$(dirname "$shot")"
    cp "$shots/start.png" "$shot"
    if [ -n "${MAPEDITOR_SCREENSHOT_DIR:-}" ]; then
        mkdir -p "$MAPEDITOR_SCREENSHOT_DIR"
        cp "$shot" "$MAPEDITOR_SCREENSHOT_DIR/screenshot.png"
    fi
fi

# click_at BUTTON X Y: a press and release at screen position (X, Y).
click_at() {
    xdotool mousemove "$2" "$3"
    xdotool click "$1"
}
# dialog_button X Y: a left click at (X, Y) within the client area of `dialog`.
dialog_button() { click_at 1 $((dialog_x + $1)) $((dialog_y + $2)); }
# open_dialog MENU_X TITLE KEYS...: opens a dialog from a menu, sets `dialog` and its geometry.
open_dialog() {
    local menu_x=$1 title=$2
    shift 2
    menu "$menu_x" "$@" || return 1
    wait_for 10 find_window "^$title\$" || { echo "\"$title\" did not open" >&2; return 1; }
    dialog=$window
    window_geometry "$dialog" dialog
}
dialog_gone() { ! xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1; }
# preview_shows_slot K NAME: the preview img2 shows the tile of palette slot K in shot NAME.
# The palette frames each tile with a one-pixel line, so the insides are compared.
preview_shows_slot() {
    same_crop "$2" "50x50+633+$((217 + menu_height))" "$2" "50x50+546+$((52 * $1 + 1 + menu_height))"
}
# palette_slot K: a left click on the palette's slot K, which shows tile K + 1.
palette_slot() { click 1 $((544 + 27)) $((52 * $1 + 26)); }
park_pointer() { xdotool mousemove $((main_x + 700)) $((main_y + menu_height + 530)); }

# steady_shot NAME: a shot of the client area that a second one right after repeats pixel for
# pixel, that is the window has drawn what it had to draw.
steady_shot() {
    client_shot "$1"
    client_shot "$1.again"
    compare -metric AE "$shots/$1.png" "$shots/$1.again.png" null: >/dev/null 2>&1
}

# --- A dialog blocks the main window and leaves it looking as it was. --------------------------
# The about box sits over the middle of the main window; left and right of it the main window's
# client area must show exactly what it showed before, not greyed out.
park_pointer
wait_for 10 steady_shot before_dialog || fail "the main window did not stop changing"
open_dialog 94 'About\.\.\.' Down Return || fail "Help > About..."
park_pointer
left_of_dialog=$((dialog_x - main_x - 12))
right_of_dialog=$((dialog_x - main_x + dialog_width + 12))
[ "$left_of_dialog" -gt 100 ] && [ "$right_of_dialog" -lt 700 ] || fail "the about box covers the main window's sides"
looks_as_before() {
    client_shot with_dialog
    same_area before_dialog with_dialog 0 "-$menu_height" "$left_of_dialog" $((543 + menu_height)) &&
        same_area before_dialog with_dialog "$right_of_dialog" "-$menu_height" \
            $((764 - right_of_dialog)) $((543 + menu_height))
}
wait_for 5 looks_as_before || fail "the main window looks different beside the about box"
palette_slot 5 # blocked: tile 1 stays the brush tile
windows_with_dialog=$(visible_windows)
click 1 15 $((-menu_height / 2)) # "File" in the menu bar
# The editor reads its events in order, so the click on File has been dealt with before the one
# on "Close!". Had it opened the menu, the click on "Close!" would only close the menu (a press
# outside a menu goes to no window), and the about box would stay.
dialog_button $((240 + 48)) $((200 + 12)) # "Close!"
wait_for 10 dialog_gone 'About\.\.\.' ||
    fail "\"Close!\" did not close the about box (or the File menu opened while it showed)"
[ "$(visible_windows)" -eq $((windows_with_dialog - 1)) ] ||
    fail "the File menu opened while the about box showed"

# --- Painting. -----------------------------------------------------------------------------------
click 1 26 26                              # cell (1, 1), water: tile 1, still the brush tile
palette_slot 2                             # tile 3
click 1 $((4 * 52 + 26)) 26                # cell (5, 1), water: tile 3
click 3 $((3 * 52 + 26)) $((3 * 52 + 26))  # cell (4, 4): right button clears the tile to 0

# --- File's standard keys: Ctrl+O shows the Open dialog, which Escape cancels. ----------------
park_pointer
keys_to "$main" ctrl+o || fail "Ctrl+O"
wait_for 10 find_window '^Open$' || fail "Ctrl+O did not show the Open dialog"
keys_to "$window" Escape || fail "Escape in the Open dialog"
wait_for 10 dialog_gone 'Open' || fail "Escape did not close the Open dialog"

# --- A map name the toolkit would take for its window-modified mark shows whole. ---------------
open_dialog 55 'Map options' Down Return || fail "Map > Map options"
dialog_button $((8 + 96 + 40)) $((8 + 16 + 10)) # mapname_e
keys_to "$dialog" ctrl+a || fail "the map options"
type_to "$dialog" 'Coast [*]' || fail "the map options"
dialog_button $((8 + 100)) $((64 + 12)) # "Change"
wait_for 10 dialog_gone 'Map options' || fail "\"Change\" did not close the map options"
wait_for 10 find_window '^MapEditor for Zandrel \(Coast \[\*\]\.map\)$' ||
    fail "title \"$(xdotool getwindowname "$main")\", not the map name whole"

# --- A typed number that is markup shows literally. ----------------------------------------------
# error_box_width TEXT: types TEXT into calc_id, presses "Start!" and measures the error box.
error_box_width() {
    click 1 $((624 + 8 + 60)) $((312 + 32 + 10))
    keys_to "$main" ctrl+a || return 1
    type_to "$main" "$1" || return 1
    click 1 $((624 + 8 + 60)) $((312 + 56 + 12))
    wait_for 10 find_window '^MapEditor$' || { echo "no error box for $1" >&2; return 1; }
    local box=$window
    window_geometry "$box" box
    import -window "$box" "$shots/box_$2.png"
    keys_to "$box" Return || return 1
    wait_for 10 dialog_gone MapEditor || { echo "the error box did not close" >&2; return 1; }
}
error_box_width '<b>7</b> <i>x' markup || fail "the markup number"
markup_width=$box_width
error_box_width 'abcdefghijklm' plain || fail "the plain number"
# The same number of characters: drawn as markup, the first would lose eleven of them.
[ "$markup_width" -ge $((box_width - 20)) ] ||
    fail "the box for '<b>7</b> <i>x' is $markup_width wide against $box_width: its text was read as markup"

click 1 $((624 + 8 + 60)) $((312 + 32 + 10))
keys_to "$main" ctrl+a || fail "the start value"
type_to "$main" 1 || fail "the start value"
click 1 $((624 + 8 + 60)) $((312 + 56 + 12)) # "Start!" with the start value 1

# --- Saving through the save dialog, typing the name without its extension. -----------------
# file_dialog KEYS TITLE NAME [completes]: the File menu's item reached with KEYS, then NAME
# typed into the name field of its dialog TITLE and Return. With "completes", NAME is one the
# folder holds, and the dialog's completion list must be showing when Return is pressed.
file_dialog() {
    local keys=$1 title=$2 name=$3 completes=${4:-}
    menu_file $keys Return || return 1
    wait_for 10 find_window "^$title\$" || { echo "the $title dialog did not open" >&2; return 1; }
    local file_window=$window
    keys_to "$file_window" ctrl+a || return 1
    type_to "$file_window" "$name" || return 1
    if [ -n "$completes" ]; then
        # The main window, the dialog and the completion list.
        wait_for 5 bash -c "[ \$(xdotool search --onlyvisible --pid $editor_pid | wc -l) -ge 3 ]" ||
            { echo "the $title dialog showed no completion list for $name" >&2; return 1; }
    fi
    keys_to "$file_window" Return || return 1
    wait_for 10 dialog_gone "$title" || { echo "the $title dialog did not close" >&2; return 1; }
}
map_file=$run_dir/painted.map
map_written() { [ -f "$map_file" ] && [ "$(stat -c %s "$map_file")" -eq 650041 ]; }
file_dialog "Down Down Down Down" 'Save As' "$run_dir/painted" || fail "saving"
wait_for 15 map_written || fail "painted.map was not written"
saved_first=$(md5sum <"$map_file")

# --- After a file dialog, nothing of it stays and the next press acts. -------------------------
# only_main_window: the editor shows no window but its main window.
only_main_window() { [ "$(visible_windows)" -eq 1 ]; }
preview_now() { client_shot "after_$2" && preview_shows_slot "$1" "after_$2"; }
# press_acts_after SLOT WHAT: right after the WHAT dialog closed, a press on palette slot SLOT
# picks its tile, and no window of the dialog remains.
press_acts_after() {
    palette_slot "$1"
    wait_for 5 preview_now "$1" "$2" || fail "the press on the palette after the $2 dialog was lost"
    only_main_window || fail "a window of the $2 dialog stayed: $(visible_windows) windows"
}
file_dialog "Down Down Down Down" 'Save As' "$run_dir/painted" completes || fail "saving over painted.map"
press_acts_after 3 save # tile 4
click 1 $((5 * 52 + 26)) 26 # cell (6, 1): tile 4, undone by opening the saved map again
wait_for 15 bash -c "[ \"\$(md5sum <'$map_file')\" = '$saved_first' ]" || fail "the second save changed the map"

file_dialog "Down Down Down" 'Open' "$run_dir/painted" completes || fail "opening painted.map"
press_acts_after 4 open # tile 5
click 1 $((6 * 52 + 26)) 26 # cell (7, 1): tile 5

map_file=$run_dir/final.map
file_dialog "Down Down Down Down" 'Save As' "$run_dir/final" || fail "saving final.map"
wait_for 15 map_written || fail "final.map was not written"

# --- The SQL script, named after the map, in the working directory. ---------------------------
menu_file Down Down Return || fail "File menu"
sql_file="$run_dir/Coast [*].txt"
sql_written() { [ -f "$sql_file" ] && [ "$(grep -c . "$sql_file")" -eq 38 ]; }
wait_for 15 sql_written || fail "\"Coast [*].txt\" was not written with 38 lines"

# --- Ctrl+Q, the key of File > Exit, ends the program. -------------------------------------------
keys_to "$main" ctrl+q || fail "Ctrl+Q"
wait_for 15 bash -c "! kill -0 $editor_pid 2>/dev/null" || fail "Ctrl+Q did not end the editor"
status=0
wait "$editor_pid" || status=$?
editor_pid=
[ "$status" -eq 0 ] || fail "the editor ended with status $status after Ctrl+Q"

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
[ "$(head -c 10 "$map_file" | od -An -c | tr -d ' ')" = '\tCoast[*]' ] || fail "map name"
expect_cell 1 1 "1 1"   # painted, then numbered first
expect_cell 5 1 "2 3"
expect_cell 2 1 "0 49"  # water keeps ID 0
expect_cell 3 3 "3 45"
expect_cell 4 4 "10 0"  # cleared tile, still numbered
expect_cell 8 8 "38 47"
expect_cell 6 1 "0 49"  # painted after the first save, gone with the opening of that file
expect_cell 7 1 "0 5"   # painted after the opening, not numbered

expect_line() {
    grep -qxF "$1"$'\r' "$sql_file" || fail "no line $1 in the script: $(head -n 3 "$sql_file")"
}
expect_line "INSERT INTO \`zandrel_locations\` VALUES (1, '', 0, 0, 0, 0, 0, 0, 0, 0, 'images/land/1.png', 0, 'n', 'n','');"
expect_line "INSERT INTO \`zandrel_locations\` VALUES (3, 'Wilderness', 0, 0, 0, 0, 4, 0, 9, 10, 'images/land/45.png', 0, 'n', 'y','');"
expect_line "INSERT INTO \`zandrel_locations\` VALUES (10, 'Wilderness', 3, 4, 5, 9, 11, 15, 16, 17, 'images/land/0.png', 0, 'n', 'y','');"

echo "editor window test passed"
