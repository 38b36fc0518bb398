#!/usr/bin/env bash
# Measures the running editor under a private Xvfb server, driven with xdotool as a person
# would: start-up time to the first composed frame, then with a 100 x 100 map scrolled to its
# middle and all five overlay switches on, the CPU of the idle editor and of the X server over
# 10 s, the view's ticks per second and the editor's resident set. Prints one row per run and
# the median and worst of each column.
#
#   bench/measure_editor.sh [EDITOR]     (default build/src/ui/MapEditor; MEASURE_RUNS=5)
#
# MEASURE_SCREENSHOT=FILE saves the window as it was measured, in the first run.
#
# MEASURE_STARTUP_AGAINST=OTHER measures start-up alone, of EDITOR and of the editor OTHER (a
# build of its own beside its own tile set, such as the same build with a change left out), in
# alternating runs, MEASURE_RUNS of each (default 9): one row per pair, the medians and the ratio
# of EDITOR's median to OTHER's.
#
# The editor runs in its own directory, where the tile set was generated. Its measurement hooks
# are environment variables: MAPEDITOR_STARTUP_STATS (the launch time) and MAPEDITOR_TICK_STATS.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
editor=$(realpath "${1:-$root/build/src/ui/MapEditor}")
runs=${MEASURE_RUNS:-5}
idle_seconds=10

work=$(mktemp -d "${TMPDIR:-/tmp}/measure_editor.XXXXXX")
source "$root/tests/window/x_session.sh"
trap 'stop_x_session; rm -rf "$work"' EXIT
fail() {
    echo "measure_editor: $*" >&2
    exit 1
}

[ -x "$editor" ] || fail "no editor at $editor (build it first)"
[ -f "$(dirname "$editor")/config.ini" ] || fail "no tile set beside $editor"
start_xvfb || fail "no X server"
clk_tck=$(getconf CLK_TCK)

cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
percent() { awk -v t="$1" -v hz="$clk_tck" -v s="$idle_seconds" 'BEGIN {printf "%.2f", 100 * t / hz / s}'; }

# A fresh 100 x 100 map through File > New map, its name telling that it was made.
new_big_map() {
    menu_file Down Return || return 1
    wait_for 10 find_window '^Create new map$' || return 1
    window_geometry "$window" dialog
    local field
    for field in "16 Bench100" "40 100" "64 100"; do
        set -- $field
        xdotool mousemove $((dialog_x + 8 + 88 + 44)) $((dialog_y + 8 + $1 + 10)) click 1
        xdotool key ctrl+a type "$2"
    done
    xdotool mousemove $((dialog_x + 8 + 96)) $((dialog_y + 104 + 12)) click 1
    wait_for 10 find_window '^MapEditor for Zandrel \(Bench100\.map\)$'
}

# Drags a scroll bar's slider from its start to the middle of its trough.
drag() {
    xdotool mousemove "$((main_x + $1))" "$((main_y + menu_height + $2))" mousedown 1
    xdotool mousemove "$((main_x + $3))" "$((main_y + menu_height + $4))" mouseup 1
}

# The grid switch is on when the view's top-left pixel column is the grid's yellow.
grid_shown() {
    import -window root -depth 8 -crop "1x1+$main_x+$((main_y + menu_height + 20))" txt:- 2>/dev/null |
        grep -q '(255,255,0)'
}

# startup_of EDITOR: one start-up of EDITOR in its own directory, in ms to the first composed
# frame; the editor is ended as soon as the figure is there.
startup_of() {
    local log
    log=$(mktemp "$work/startup.XXXXXX")
    cd "$(dirname "$1")"
    MAPEDITOR_STARTUP_STATS=$(date +%s%N) "$1" 2>"$log" &
    editor_pid=$!
    cd "$root"
    wait_for 30 grep -qs '^startup_ms ' "$log" || fail "no start-up figure from $1"
    kill "$editor_pid"
    wait "$editor_pid" 2>/dev/null || true
    awk '/^startup_ms / {print $2}' "$log"
}

if [ -n "${MEASURE_STARTUP_AGAINST:-}" ]; then
    other=$(realpath "$MEASURE_STARTUP_AGAINST")
    [ -x "$other" ] || fail "no editor at $other"
    [ -f "$(dirname "$other")/config.ini" ] || fail "no tile set beside $other"
    runs=${MEASURE_RUNS:-9}
    pairs=()
    for run in $(seq 1 "$runs"); do
        # Each pair starts with the other editor half the time, so neither always runs first.
        if ((run % 2)); then
            a=$(startup_of "$editor")
            b=$(startup_of "$other")
        else
            b=$(startup_of "$other")
            a=$(startup_of "$editor")
        fi
        pairs+=("$run $a $b")
    done
    printf '%s\n' "${pairs[@]}" | awk -v runs="$runs" '
    function median(col,   n, i, j, t, v) {
        n = 0
        for (i = 1; i <= runs; i++) v[++n] = cell[i, col]
        for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (v[j] < v[i]) { t = v[i]; v[i] = v[j]; v[j] = t }
        return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
    }
    BEGIN { fmt = "%-8s %14s %14s\n"; printf fmt, "run", "startup ms", "other ms" }
    { cell[NR, 2] = $2; cell[NR, 3] = $3; printf fmt, $1, $2, $3 }
    END {
        printf fmt, "median", median(2), median(3)
        printf "\nratio of the medians: %.3f\n", median(2) / median(3)
    }'
    exit 0
fi

rows=()
for run in $(seq 1 "$runs"); do
    log=$work/run$run.log
    cd "$(dirname "$editor")"
    MAPEDITOR_STARTUP_STATS=$(date +%s%N) MAPEDITOR_TICK_STATS=1 "$editor" 2>"$log" &
    editor_pid=$!
    cd "$root"
    wait_for_main_window || fail "run $run: no main window"
    wait_for 10 grep -q '^startup_ms ' "$log" || fail "run $run: no start-up figure"
    startup=$(awk '/^startup_ms / {print $2}' "$log")

    new_big_map || fail "run $run: the new map was not made"
    drag 22 529 268 529 # HorBar to about 45
    drag 529 22 529 260 # VertBar to about 45
    for k in 0 1 2 3 4; do
        click 1 $((624 + 8 + 7)) $((64 + 16 + 16 * k + 8))
    done
    wait_for 5 grid_shown || fail "run $run: the switches did not take"
    sleep 1
    if [ "$run" -eq 1 ] && [ -n "${MEASURE_SCREENSHOT:-}" ]; then
        import -window "$main" "$MEASURE_SCREENSHOT"
    fi

    e0=$(cpu_ticks "$editor_pid")
    x0=$(cpu_ticks "$xvfb_pid")
    sleep "$idle_seconds"
    e1=$(cpu_ticks "$editor_pid")
    x1=$(cpu_ticks "$xvfb_pid")
    rss=$(awk '/^VmRSS:/ {printf "%.1f", $2 / 1024}' "/proc/$editor_pid/status")

    quit_editor || fail "run $run: File > Exit"
    ticks=$(awk '/^ticks_per_second / {print $2}' "$log")
    editor_cpu=$(percent $((e1 - e0)))
    x_cpu=$(percent $((x1 - x0)))
    total_cpu=$(percent $((e1 - e0 + x1 - x0)))
    rows+=("$run $startup $editor_cpu $x_cpu $total_cpu $ticks $rss")
done

printf '%s\n' "${rows[@]}" | awk -v runs="$runs" '
function median(col,   n, i, j, t, v) {
    n = 0
    for (i = 1; i <= runs; i++) v[++n] = cell[i, col]
    for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (v[j] < v[i]) { t = v[i]; v[i] = v[j]; v[j] = t }
    return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
}
function worst(col, high,   i, w) {
    w = cell[1, col]
    for (i = 2; i <= runs; i++) if (high ? cell[i, col] > w : cell[i, col] < w) w = cell[i, col]
    return w
}
BEGIN {
    fmt = "%-8s %12s %12s %10s %12s %10s %9s\n"
    printf fmt, "run", "startup ms", "editor CPU%", "Xvfb CPU%", "total CPU%", "ticks/s", "RSS MiB"
}
{ for (c = 1; c <= 7; c++) cell[NR, c] = $c; printf fmt, $1, $2, $3, $4, $5, $6, $7 }
END {
    printf fmt, "median", median(2), median(3), median(4), median(5), median(6), median(7)
    printf fmt, "worst", worst(2, 1), worst(3, 1), worst(4, 1), worst(5, 1), worst(6, 0), worst(7, 1)
    print ""
    print "targets: total CPU <= 3 % of one core, start-up <= 120 ms, RSS <= 60 MiB;" \
          " 100 x 100 map at about (45, 45), all five switches on, idle for 10 s"
}'
