# Driving the editor in a private X session; sourced by the real-window test and the editor
# measurement. Callers set `work` (a private directory) before calling start_xvfb (and
# start_window_manager where the test needs one), and call stop_x_session on exit.

xvfb_pid=
wm_pid=
editor_pid=

# wait_for, from the helpers every folder shares; beside this file when a test copies both.
if [ -f "$(dirname "${BASH_SOURCE[0]}")/wait_for.sh" ]; then
    source "$(dirname "${BASH_SOURCE[0]}")/wait_for.sh"
else
    source "$(dirname "${BASH_SOURCE[0]}")/../support/wait_for.sh"
fi

# x_session_failed MESSAGE: MESSAGE on stderr, then what Xvfb and the window manager have
# written, each line prefixed with its writer.
x_session_failed() {
    echo "$1" >&2
    local name
    for name in xvfb openbox; do
        if [ -s "$work/$name.log" ]; then sed "s/^/$name: /" "$work/$name.log" >&2; fi
    done
}

# A display of our own: Xvfb picks a free number and reports it once it accepts clients.
# Sets DISPLAY and makes Qt use it. -noreset: by default the server resets each time its last
# client leaves, and a reset closes every connection still in its setup. The probes that wait
# for Xvfb and openbox (and a caller's xdotool probes while the editor starts) connect and leave
# one after another, each leaving an empty server, so the window manager or editor connecting
# meanwhile could be dropped by a reset ("Failed to open the display"). Without resets the
# server keeps every connection it accepts.
start_xvfb() {
    Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 1024x768x24 3>"$work/display" 2>"$work/xvfb.log" &
    xvfb_pid=$!
    wait_for -p "$xvfb_pid" 20 test -s "$work/display" || { x_session_failed "Xvfb did not start"; return 1; }
    DISPLAY=:$(head -n 1 "$work/display")
    export DISPLAY
    unset WAYLAND_DISPLAY
    export QT_QPA_PLATFORM=xcb
    wait_for -p "$xvfb_pid" 10 xdpyinfo >/dev/null 2>&1 ||
        { x_session_failed "Xvfb does not answer on $DISPLAY"; return 1; }
}

# A window manager of our own on the private display (openbox, without a session manager):
# frames, focus and stacking as a user's desktop has them. Waits until it manages the screen.
start_window_manager() {
    XDG_CONFIG_HOME="$work/xdg" XDG_CACHE_HOME="$work/xdg" openbox --sm-disable >"$work/openbox.log" 2>&1 &
    wm_pid=$!
    wait_for -p "$wm_pid" 20 bash -c 'xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"' ||
        { x_session_failed "openbox did not start"; return 1; }
}

# end_process PID: ends a process this shell started and reaps it. SIGTERM is sent again every
# 100 ms while it runs: a server that is just going to sleep can miss one (Xvfb then sleeps
# until its next timer, minutes away); after 10 s SIGKILL.
end_process() {
    local tries=0
    while kill "$1" 2>/dev/null; do
        if [ $tries -eq 100 ]; then
            kill -KILL "$1" 2>/dev/null || true
            break
        fi
        sleep 0.1
        tries=$((tries + 1))
    done
    wait "$1" 2>/dev/null || true
}

# stop_x_session: ends the editor, the window manager and Xvfb, each before what it uses, so
# none of them meets a display that has gone.
stop_x_session() {
    local pid
    for pid in "$editor_pid" "$wm_pid" "$xvfb_pid"; do
        if [ -n "$pid" ]; then end_process "$pid"; fi
    done
}

# find_window REGEX: sets `window` to the first visible window whose name matches.
find_window() {
    window=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1) && [ -n "$window" ]
}

# window_geometry WINDOW PREFIX: sets PREFIX_x, PREFIX_y (the client area's top-left corner on
# the screen), PREFIX_width and PREFIX_height. Read with xwininfo: xdotool counts a window
# manager's frame offset twice.
window_geometry() {
    local info
    info=$(xwininfo -id "$1")
    printf -v "$2_x" %s "$(awk '/Absolute upper-left X/ {print $4}' <<<"$info")"
    printf -v "$2_y" %s "$(awk '/Absolute upper-left Y/ {print $4}' <<<"$info")"
    printf -v "$2_width" %s "$(awk '/^ *Width:/ {print $2}' <<<"$info")"
    printf -v "$2_height" %s "$(awk '/^ *Height:/ {print $2}' <<<"$info")"
}

# wait_for_main_window: waits for the editor's first frame (its first tick replaces the title
# given at creation) and sets `main`, its geometry (main_x, ...) and `menu_height`: the client
# area starts below the menu bar.
wait_for_main_window() {
    wait_for 30 find_window '^MapEditor for Zandrel \(.*\.map\)$' || return 1
    main=$window
    window_geometry "$main" main
    menu_height=$((main_height - 543))
}

# click BUTTON X Y: a pointer movement to the main window's client position (X, Y), then a
# press and release.
click() {
    xdotool mousemove "$((main_x + $2))" "$((main_y + menu_height + $3))"
    xdotool click "$1"
}

visible_windows() { xdotool search --onlyvisible --pid "$editor_pid" 2>/dev/null | wc -l; }
# more_windows_than N: the editor shows more than N windows now (counted at each call, so that
# wait_for can poll it).
more_windows_than() { [ "$(visible_windows)" -gt "$1" ]; }

# active_window_is WINDOW: the window manager has made WINDOW the active window, the one that
# the keyboard reaches. Without a window manager nobody moves the focus after the editor has
# set it, and every window counts as active.
active_window_is() {
    [ -z "${wm_pid:-}" ] || [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]
}
# keys_to WINDOW KEYS...: the keys, once WINDOW is the active window. Right after a dialog opens
# or closes, the window manager may not yet have moved the focus, and keys sent then are lost.
keys_to() {
    local to=$1
    shift
    wait_for 10 active_window_is "$to" ||
        { echo "window $to never became active (active: $(xdotool getactivewindow))" >&2; return 1; }
    xdotool key "$@"
}
# type_to WINDOW TEXT: the text typed, once WINDOW is the active window.
type_to() {
    wait_for 10 active_window_is "$1" ||
        { echo "window $1 never became active (active: $(xdotool getactivewindow))" >&2; return 1; }
    xdotool type --delay 5 "$2"
}

# menu MENU_X KEYS...: opens the menu whose title is MENU_X pixels from the menu bar's left
# edge with the mouse, then picks an item with the keyboard. The main window is active first:
# a click that comes while a dialog is still closing may be lost.
menu() {
    local before
    wait_for 10 active_window_is "$main" ||
        { echo "the main window never became active (active: $(xdotool getactivewindow))" >&2; return 1; }
    before=$(visible_windows)
    xdotool mousemove "$((main_x + $1))" "$((main_y + menu_height / 2))" click 1
    shift
    wait_for 10 more_windows_than "$before" || { echo "the menu did not open" >&2; return 1; }
    xdotool key "$@"
}
menu_file() { menu 15 "$@"; }

# quit_editor: File > Exit, then waits for the program to end; fails unless it ends with 0.
quit_editor() {
    menu_file Up Return || return 1
    wait_for 15 bash -c "! kill -0 $editor_pid 2>/dev/null" || { echo "the editor did not end" >&2; return 1; }
    local status=0
    wait "$editor_pid" || status=$?
    editor_pid=
    [ "$status" -eq 0 ] || { echo "the editor ended with status $status" >&2; return 1; }
}

# window_icons WINDOW: the icons of the window's _NET_WM_ICON, one line each: "WxH" and then
# its pixels as ARGB numbers, each in decimal as the property holds them.
window_icons() {
    xprop -id "$1" -notype -f _NET_WM_ICON 32c ' = $0+\n' _NET_WM_ICON |
        sed -n 's/^_NET_WM_ICON = //p' | tr -d ' ' | tr ',' '\n' | awk '
            left > 0 { line = line " " $1; if (--left == 0) print line; next }
            !width { width = $1; next }
            { line = width "x" $1; left = width * $1; width = 0; if (left == 0) print line }'
}

# png_argb PNG: the picture's pixels as the same ARGB numbers, in one line after "WxH".
png_argb() {
    local size
    size=$(identify -format '%wx%h' "$1")
    convert "$1" -depth 8 rgba:- | od -An -v -tu1 | tr -s ' ' '\n' | sed '/^$/d' |
        awk -v size="$size" '
            { b[n++ % 4] = $1 }
            n % 4 == 0 { line = line " " (((b[3] * 256 + b[0]) * 256 + b[1]) * 256 + b[2]) }
            END { print size line }'
}

# window_icon_is WINDOW DIR: the window's _NET_WM_ICON holds at least one icon, and each is, pixel
# for pixel, the picture of its size in the icon theme folder DIR
# (DIR/WxH/apps/invalid.mapeditor.MapEditor.png). Uses `work`.
window_icon_is() {
    local size
    window_icons "$1" >"$work/icons.shown"
    [ -s "$work/icons.shown" ] || return 1
    for size in $(cut -d' ' -f1 "$work/icons.shown"); do
        [ -f "$2/$size/apps/invalid.mapeditor.MapEditor.png" ] || return 1
        png_argb "$2/$size/apps/invalid.mapeditor.MapEditor.png" >"$work/icon.expected"
        grep -qxFf "$work/icon.expected" "$work/icons.shown" || return 1
    done
}
