#!/usr/bin/env bash
# Times whole zmap processes on a full 100 x 100 map (every cell numbered, 32-character
# descriptions) and reports the median of repeated runs beside the floor of starting a process
# at all (`true`, timed the same way in the same run).
#
#   bench/measure_zmap.sh [BUILD_DIR]      (default: build; RUNS=20 by default)
#
# The render is also timed inside the process (ZMAP_TIMING=1), which splits it into starting
# QtGui, loading the tiles, composing the views, encoding the PNG and writing the file.
set -euo pipefail

build=${1:-build}
runs=${RUNS:-20}
zmap=$build/src/zmap/zmap
if [[ ! -x $zmap ]]; then
    echo "measure_zmap: no $zmap; build the zmap target first" >&2
    exit 2
fi
zmap=$(cd "$(dirname "$zmap")" && pwd)/zmap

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

# The render's own split, medians over the same number of runs.
for ((i = 0; i < runs; ++i)); do
    ZMAP_TIMING=1 "$zmap" render full.map full.png --grid --pass --id --number --desc 2>&1 >/dev/null
done > timing.txt
part() { sed -n "s/.* $1 \([0-9.]*\) ms.*/\1/p" timing.txt | median; }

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
    "$(ms "$render") ms" "$(ratio "$render" "$floor")x" "850 ms"
printf '%-58s %9s %7s %8s\n' "zmap check full.map" "$(ms "$check") ms" \
    "$(ratio "$check" "$floor")x" "-"
printf '%-58s %9s %7s %8s\n' "zmap info full.map" "$(ms "$info") ms" \
    "$(ratio "$info" "$floor")x" "-"
echo "render inside (medians): qt $(part qt) ms, tiles $(part tiles) ms," \
     "compose $(part compose) ms, encode $(part encode) ms, write $(part write) ms," \
     "PNG $(stat -c %s full.png) bytes"
