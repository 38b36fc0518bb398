#!/usr/bin/env bash
# Times the Tiled extension on a full 100 x 100 map as whole Tiled processes, each figure the
# median of RUNS (default 9) runs, the two sides of each ratio run in turn:
#
#   open:  tiled --export-map tmx from the .map (through the format, which runs zmap tmx export)
#          against the same from the map's TMX export (Tiled's own reader alone)
#   save:  tiled --export-map mapeditor from the TMX (a save through the format, which runs zmap
#          tmx import) against tiled --export-map tmx from the TMX (Tiled's own save as TMX),
#          beside one zmap tmx import of the same TMX
#
#   bench/measure_tiled.sh [BUILD_DIR]      (default: build)
#
# Tiled runs in the private home of tests/support/tiled_home.sh (no news or update look-ups),
# with the build's extension linked there by its zmap tiled setup.
set -euo pipefail

build=${1:-build}
runs=${RUNS:-9}
zmap=$build/src/zmap/zmap
if [[ ! -x $zmap ]] || ! command -v tiled > /dev/null; then
    echo "measure_tiled: needs $zmap (build it first) and tiled (Debian package tiled)" >&2
    exit 2
fi
zmap=$(cd "$(dirname "$zmap")" && pwd)/zmap
repo=$(cd "$(dirname "$0")/.." && pwd)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

mapfile -t tiled_env < <("$repo/tests/support/tiled_home.sh" "$work/tiled-home")
env -i "${tiled_env[@]}" "$zmap" tiled setup > /dev/null

# A full map: every cell a land tile with a picture, numbered, a 32-character description.
"$zmap" new full.map --name Bench --width 100 --height 100
"$zmap" template full.map herbage
"$zmap" number full.map --start 1000
"$zmap" tmx export full.map full.tmx
perl -pi -e 's/(name="description" value=")[^"]*"/$1 . sprintf("%-32.32s", "Location " . ++$n . " of the bench map") . "\""/ge' full.tmx
"$zmap" tmx import full.tmx full.map

median() { sort -n | awk '{ v[NR] = $1 } END { m = int((NR + 1) / 2); print v[m] }'; }
# Microseconds of one run of the command.
one_run() {
    local start end
    start=$EPOCHREALTIME
    "$@" > /dev/null 2>&1
    end=$EPOCHREALTIME
    echo $(( (${end/./} - ${start/./}) ))
}
tiled_run() { one_run env -i "${tiled_env[@]}" tiled --export-map "$@"; }
ms() { awk -v us="$1" 'BEGIN { printf "%.0f ms", us / 1000 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

: > open_map.txt; : > open_tmx.txt; : > save_map.txt; : > save_tmx.txt; : > import.txt
for ((i = 0; i < runs; ++i)); do
    tiled_run tmx full.map out1.tmx >> open_map.txt
    tiled_run tmx full.tmx out2.tmx >> open_tmx.txt
    tiled_run mapeditor full.tmx out.map >> save_map.txt
    tiled_run tmx full.tmx out3.tmx >> save_tmx.txt
    one_run "$zmap" tmx import full.tmx import.map >> import.txt
done
cmp -s out.map full.map || { echo "measure_tiled: the save through the format differs" >&2; exit 1; }

open_map=$(median < open_map.txt); open_tmx=$(median < open_tmx.txt)
save_map=$(median < save_map.txt); save_tmx=$(median < save_tmx.txt)
import=$(median < import.txt)
echo "Tiled and the extension on a full 100 x 100 map, medians of $runs runs in turn"
echo "open: from the .map $(ms "$open_map"), from its TMX $(ms "$open_tmx"):" \
     "ratio $(ratio "$open_map" "$open_tmx") (at most 1.5)"
echo "save: through the format $(ms "$save_map"), as TMX $(ms "$save_tmx"), one zmap tmx import" \
     "$(ms "$import"): ratio $(ratio "$save_map" "$save_tmx")," \
     "bound 1.5 x TMX + import = $(ms "$(awk -v a="$save_tmx" -v b="$import" 'BEGIN { print 1.5 * a + b }')")"
