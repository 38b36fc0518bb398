#!/usr/bin/env bash
# Times the commands for maps edited in parallel as whole processes on full 100 x 100 maps,
# each against the command it is held to, the two run in turn RUNS times (9 by default):
#
#   zmap merge BASE OURS THEIRS -o OUT        against  zmap diff BASE OURS          (at most 2 x)
#   zmap merge BASE OURS SEA -o OUT           against  zmap diff BASE OURS          (at most 2 x)
#   zmap diff BASE OURS --png OUT --size 1024 against  zmap render OURS --size 1024 (at most 1.2 x)
#
#   bench/measure_merge.sh [BUILD_DIR]      (default: build)
#
# OURS laid the desert template over the whole map and renumbered it from 1000 (9,216 changed
# cells); THEIRS renamed the map and cut it to 90 rows, so the merge is clean and carries the
# numbering over. SEA laid the sea template over BASE, so merging it with OURS conflicts on
# the tiles of about 8,000 cells, each a line on standard error. The ratio is the median of the run-by-run ratios.
set -euo pipefail

build=${1:-build}
runs=${RUNS:-9}
zmap=$build/src/zmap/zmap
if [[ ! -x $zmap ]]; then
    echo "measure_merge: no $zmap; build the zmap target first" >&2
    exit 2
fi
zmap=$(cd "$(dirname "$zmap")" && pwd)/zmap

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

"$zmap" new base.map --name World --width 100 --height 100
"$zmap" template base.map herbage
cp base.map ours.map
cp base.map theirs.map
"$zmap" template ours.map desert
"$zmap" number ours.map --start 1000
"$zmap" rename theirs.map Welt
"$zmap" resize theirs.map --height 90
cp base.map sea.map
"$zmap" template sea.map sea

median() { sort -n | awk '{ v[NR] = $1 } END { m = int((NR + 1) / 2); print v[m] }'; }

# Microseconds of one run of the command, its output dropped.
once() {
    local start end
    start=$EPOCHREALTIME
    "$@" > /dev/null 2>&1 || [[ $? -le 1 ]]
    end=$EPOCHREALTIME
    echo $(( ${end/./} - ${start/./} ))
}

# compare NAME LIMIT -- A... -- B...: A and B in turn, after one run of each not counted.
compare() {
    local name=$1 limit=$2 a=() b=() i ta tb
    shift 3
    while [[ $1 != -- ]]; do a+=("$1"); shift; done
    shift
    b=("$@")
    once "${a[@]}" > /dev/null
    once "${b[@]}" > /dev/null
    : > a.txt; : > b.txt; : > r.txt
    for ((i = 0; i < runs; ++i)); do
        ta=$(once "${a[@]}")
        tb=$(once "${b[@]}")
        echo "$ta" >> a.txt
        echo "$tb" >> b.txt
        awk -v a="$ta" -v b="$tb" 'BEGIN { printf "%.3f\n", a / b }' >> r.txt
    done
    printf '%-40s %8.1f ms %8.1f ms %7.2f x  (at most %s x)\n' "$name" \
        "$(median < a.txt | awk '{ print $1 / 1000 }')" \
        "$(median < b.txt | awk '{ print $1 / 1000 }')" "$(median < r.txt)" "$limit"
}

echo "full 100 x 100 maps, whole processes, median of $runs runs in turn"
printf '%-40s %11s %11s %9s\n' "" "A" "B" "A / B"
compare "merge of three / diff of two" 2 -- \
    "$zmap" merge base.map ours.map theirs.map -o merged.map -- \
    "$zmap" diff base.map ours.map
compare "merge with conflicts / diff of two" 2 -- \
    "$zmap" merge base.map ours.map sea.map -o merged.map -- \
    "$zmap" diff base.map ours.map
compare "diff --png / render, --size 1024" 1.2 -- \
    "$zmap" diff base.map ours.map --png diff.png --size 1024 -- \
    "$zmap" render ours.map ours.png --size 1024
