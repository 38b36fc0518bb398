#!/usr/bin/env bash
# Times whole zmap processes on a full 100 x 100 map (every cell numbered, 32-character
# descriptions) and reports the median of repeated runs beside the floor of starting a process
# at all (`true`, timed the same way in the same run).
#
#   bench/measure_zmap.sh [BUILD_DIR]      (default: build; RUNS=20 by default)
#
# The render is also timed inside the process (ZMAP_TIMING=1), which splits it into starting
# QtGui, loading the tiles, making the picture and committing the file, with the time its
# threads spent composing, packing, scaling, compressing and writing, and what they held.
# Then zmap render is measured against the peer's renderer (see the end of this script).
set -euo pipefail

build=${1:-build}
runs=${RUNS:-20}
zmap=$build/src/zmap/zmap
if [[ ! -x $zmap ]]; then
    echo "measure_zmap: no $zmap; build the zmap target first" >&2
    exit 2
fi
zmap=$(cd "$(dirname "$zmap")" && pwd)/zmap
repo=$(cd "$(dirname "$0")/.." && pwd)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# The map file's layout: name field (length byte + 32), width, height (int32 LE), 10,000 cell
# records of 32 bytes and 10,000 text fields of 33 bytes, both column-major.
perl -e '
    my $name = "Bench";
    my $out = pack("C a32 l< l<", length $name, $name, 100, 100);
    for my $c (1 .. 100) {
        for my $r (1 .. 100) {
            my $tile = 1 + ($c * 7 + $r * 3) % 98;
            $tile += 1 if $tile >= 49;       # no water: every cell is a location
            $out .= pack("l< l< C x23", ($r - 1) * 100 + $c, $tile, $tile == 86 ? 0 : 1);
        }
    }
    for my $c (1 .. 100) {
        for my $r (1 .. 100) {
            $out .= pack("C a32", 32, sprintf("%-32.32s", "Location $c-$r of the bench map"));
        }
    }
    print $out;
' > full.map
[[ $(stat -c %s full.map) == 650041 ]] || { echo "measure_zmap: bad map size" >&2; exit 2; }

# Median of the numbers on standard input.
median() { sort -n | awk '{ v[NR] = $1 } END { m = int((NR + 1) / 2); print v[m] }'; }

# Microseconds of each of $runs runs of the command, one per line.
time_runs() {
    local i start end
    for ((i = 0; i < runs; ++i)); do
        start=$EPOCHREALTIME
        "$@" > /dev/null
        end=$EPOCHREALTIME
        echo $(( (${end/./} - ${start/./}) ))
    done
}

ms() { awk -v us="$1" 'BEGIN { printf "%.1f", us / 1000 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", a / b }'; }

check_status() { "$zmap" check full.map; [[ $? -le 1 ]]; }

floor=$(time_runs /bin/true | median)
sql=$(time_runs "$zmap" sql full.map -o full.txt | median)
# The same with the script on a memory file system, where flushing it to disk costs nothing.
shm=
if [[ -d /dev/shm && -w /dev/shm ]]; then
    shm=$(mktemp -d /dev/shm/measure_zmap.XXXXXX)
    trap 'rm -rf "$work" "$shm"' EXIT
    sql_shm=$(time_runs "$zmap" sql full.map -o "$shm/full.txt" | median)
fi
floor2=$(time_runs /bin/true | median)
render=$(time_runs "$zmap" render full.map full.png --grid --pass --id --number --desc | median)
check=$(time_runs check_status | median)
info=$(time_runs "$zmap" info full.map | median)
tmx_export=$(time_runs "$zmap" tmx export full.map full.tmx | median)
tmx_import=$(time_runs "$zmap" tmx import full.tmx back.map | median)
tmx_peak=$(/usr/bin/time -f %M "$zmap" tmx import full.tmx back.map 2>&1 >/dev/null | tail -n 1)

# The render's own split, medians over the same number of runs.
for ((i = 0; i < runs; ++i)); do
    ZMAP_TIMING=1 "$zmap" render full.map full.png --grid --pass --id --number --desc 2>&1 >/dev/null
done > timing.txt
part() { sed -n "s/.* $1 \([0-9.]*\) .*/\1/p" timing.txt | median; }

size=$(identify -format '%wx%h' full.png 2>/dev/null || echo "?")
echo "zmap on a full 100 x 100 map, median of $runs runs (floor: \`true\`, $(ms "$floor") ms" \
     "and $(ms "$floor2") ms)"
printf '%-58s %9s %7s %8s\n' command median ratio target
printf '%-58s %9s %7s %8s\n' "zmap sql full.map -o full.txt ($(stat -c %s full.txt) bytes)" \
    "$(ms "$sql") ms" "$(ratio "$sql" "$floor")x" "12 ms"
if [[ -n $shm ]]; then
    printf '%-58s %9s %7s %8s\n' "zmap sql full.map -o /dev/shm/... (no disk flush)" \
        "$(ms "$sql_shm") ms" "$(ratio "$sql_shm" "$floor")x" "12 ms"
fi
printf '%-58s %9s %7s %8s\n' "zmap render ... --grid --pass --id --number --desc ($size)" \
    "$(ms "$render") ms" "$(ratio "$render" "$floor")x" "-"
printf '%-58s %9s %7s %8s\n' "zmap check full.map" "$(ms "$check") ms" \
    "$(ratio "$check" "$floor")x" "-"
printf '%-58s %9s %7s %8s\n' "zmap info full.map" "$(ms "$info") ms" \
    "$(ratio "$info" "$floor")x" "-"
printf '%-58s %9s %7s %8s\n' "zmap tmx export full.map full.tmx ($(stat -c %s full.tmx) bytes)" \
    "$(ms "$tmx_export") ms" "$(ratio "$tmx_export" "$floor")x" "-"
printf '%-58s %9s %7s %8s\n' "zmap tmx import full.tmx back.map (peak $((tmx_peak / 1024)) MiB)" \
    "$(ms "$tmx_import") ms" "$(ratio "$tmx_import" "$floor")x" "-"
echo "render inside (medians): qt $(part qt) ms, tiles $(part tiles) ms," \
     "picture $(part picture) ms, commit $(part commit) ms; PNG $(stat -c %s full.png) bytes"
echo "  summed over its $(sed -n 's/.* on \([0-9]*\) threads.*/\1/p' timing.txt | median) threads:" \
     "compose $(part compose) ms, pack $(part pack) ms, compress $(part compress) ms," \
     "write $(part write) ms"
echo "  held at most: picture bands $(part bands) MiB, text caches $(part texts) MiB," \
     "encoder $(part encoder) MiB"

# zmap render against the peer's renderer (tmxrasterizer of the Debian package tiled) on its map
# of the same size (100 x 100 cells of 52 x 52), run in turn in the same loop so that both see
# the same machine, PEER_RUNS times each (7 by default). Set PEER_DIR to the folder of
# map100.tmx; CORES=0,1 pins both to those processors. Skipped when the peer or its map is
# missing.
peer_dir=${PEER_DIR:-$repo/../shared/peer}
peer_runs=${PEER_RUNS:-7}
pin=()
[[ -n ${CORES:-} ]] && pin=(taskset -c "$CORES")
if ! command -v tmxrasterizer > /dev/null || [[ ! -f $peer_dir/map100.tmx ]]; then
    echo "no tmxrasterizer or no $peer_dir/map100.tmx: the comparison with the peer is skipped"
    exit 0
fi
# The peer runs as every Tiled of the tests does: in the private home of the one helper that
# prepares them, which turns off its news and update look-ups.
mapfile -t tiled_env < <("$repo/tests/support/tiled_home.sh" "$work/tiled-home")

# One run: wall seconds, CPU seconds (user + system) and peak resident KiB.
measure() {
    /usr/bin/time -f '%e %U %S %M' -o "$work/time.txt" "${pin[@]}" "$@" > /dev/null 2>&1
    awk '{ printf "%s %.3f %s\n", $1, $2 + $3, $4 }' "$work/time.txt"
}
column_median() { awk -v c="$1" '{ print $c }' "$2" | median; }

compare() {
    local name=$1 zmap_args=$2 peer_args=$3 i
    : > "$work/a.txt"; : > "$work/b.txt"
    for ((i = 0; i < peer_runs; ++i)); do
        # shellcheck disable=SC2086
        measure "$zmap" render full.map ours.png $zmap_args >> "$work/a.txt"
        # shellcheck disable=SC2086
        measure env -i "${tiled_env[@]}" tmxrasterizer $peer_args "$peer_dir/map100.tmx" peer.png \
            >> "$work/b.txt"
    done
    local aw ac am bw bc bm
    aw=$(column_median 1 "$work/a.txt"); ac=$(column_median 2 "$work/a.txt")
    am=$(column_median 3 "$work/a.txt"); bw=$(column_median 1 "$work/b.txt")
    bc=$(column_median 2 "$work/b.txt"); bm=$(column_median 3 "$work/b.txt")
    printf '%-34s %7.3f s %6.3f s %6.1f MiB | %7.3f s %6.3f s %6.1f MiB | %5.2f %5.2f %5.2f\n' \
        "$name" "$aw" "$ac" "$(awk -v k="$am" 'BEGIN { print k / 1024 }')" \
        "$bw" "$bc" "$(awk -v k="$bm" 'BEGIN { print k / 1024 }')" \
        "$(ratio3 "$aw" "$bw")" "$(ratio3 "$ac" "$bc")" "$(ratio3 "$am" "$bm")"
}
ratio3() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

echo
echo "zmap render against tmxrasterizer, medians of $peer_runs runs each, in turn;" \
     "$(nproc) processors$([[ -n ${CORES:-} ]] && echo ", pinned to $CORES")"
printf '%-34s %-31s | %-31s | %s\n' "" "zmap: wall, CPU, peak" "tmxrasterizer: wall, CPU, peak" \
    "ratios wall CPU peak"
compare "all five switches" "--grid --pass --id --number --desc" ""
compare "no switches" "" ""
compare "--size 1024, no switches" "--size 1024" "--size 1024"
