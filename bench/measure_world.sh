#!/usr/bin/env bash
# The world commands on a generated world of 100 full regions (100 x 100 cells, 10,000
# locations each: 1,000,000 in all), laid out 10 x 10, region K numbered from K * 10000 + 1.
# Whole processes, timed in alternating runs; reports the median of each and the peak memory
# (maximum resident set size of the process and the helper it runs) of the big ones:
#
# - one changed location pushed with --ids into the 1,000,000-row table, against the same push
#   into a table that holds only that region;
# - push --world of the whole world into an empty table, against the mariadb client loading
#   sql --world in one transaction;
# - render --world --size 4096 of the world, against 100 x render --size 1024 of one region;
# - world check of the world, against 100 x zmap check of one region.
#
# The database figures come from one private, durable server (every commit synced).
#
#   bench/measure_world.sh [BUILD_DIR]      (default: build; RUNS=3 by default)
set -euo pipefail

build=$(realpath "${1:-build}")
runs=${RUNS:-3}
zmap=$build/src/zmap/zmap
fixture=$build/tests/files/files_sql_fixture_export
for program in "$zmap" "$fixture"; do
    [[ -x $program ]] || { echo "measure_world: no $program; build first" >&2; exit 2; }
done
source "$(dirname "$0")/../tests/support/mariadb_server.sh"
mariadb_server_setup
work=$mariadb_work
schema=$(dirname "$0")/../tests/files/data/zandrel_locations.sql

# The world: the full fixture map (every cell numbered 1..10000) shifted to each region's IDs.
"$fixture" full "$work/full.txt" "$work/full.rows" "$work/full.map"
mkdir -p "$work/w"
/usr/bin/python3 - "$work/full.map" "$work/w" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
world = ["[world]", "name = Bench"]
for k in range(100):
    region = bytearray(data)
    for cell in range(10000):
        at = 41 + cell * 32
        (id,) = struct.unpack_from("<i", region, at)
        if id >= 1:
            struct.pack_into("<i", region, at, id + k * 10000)
    open(f"{sys.argv[2]}/r{k}.map", "wb").write(region)
    world += [f"[region r{k}]", f"map = r{k}.map", f"ids = {k * 10000 + 1}-{k * 10000 + 10000}",
              f"at = {k % 10 * 100},{k // 10 * 100}"]
open(f"{sys.argv[2]}/bench.world", "w").write("\n".join(world) + "\n")
PY
world=$work/w/bench.world
one=$work/w/r37.map # a region in the middle of the table
cp "$one" "$work/one.orig"
cp "$one" "$work/one.changed"
# Cell (2, 1), record 100, gets another first letter of its description.
printf 'Z' | dd of="$work/one.changed" bs=1 seek=$((320041 + 100 * 33 + 1)) conv=notrunc 2>/dev/null

now() { date +%s%N; }
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
ms() { echo "$(($1 / 1000000)).$(printf '%03d' $((($1 / 1000) % 1000))) ms"; }
# Runs a command under time(1); sets $took (ns) and $peak (KiB).
timed() {
    local start
    start=$(now)
    /usr/bin/time -f %M -o "$work/peak" "$@" >/dev/null || [ $? = 1 ] # findings of check
    took=$(($(now) - start))
    peak=$(cat "$work/peak")
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

# Pictures and checks first, while no server runs.
render_world=() render_one=() check_world=() check_one=() render_peaks=() check_peaks=()
for i in $(seq "$runs"); do
    timed "$zmap" render --world "$world" "$work/world.png" --size 4096
    render_world+=("$took")
    render_peaks+=("$peak")
    start=$(now)
    for k in $(seq 100); do "$zmap" render "$one" "$work/one.png" --size 1024 >/dev/null; done
    render_one+=($(($(now) - start)))
    timed "$zmap" world check "$world"
    check_world+=("$took")
    check_peaks+=("$peak")
    start=$(now)
    for k in $(seq 100); do "$zmap" check "$one" >/dev/null || true; done
    check_one+=($(($(now) - start)))
done

mariadb_server_start --innodb-flush-log-at-trx-commit=1 --innodb-buffer-pool-size=512M
sql() { "${mariadb_client[@]}" --default-character-set=cp1251 "$@"; }
for db in big small world client; do
    sql -e "CREATE DATABASE $db"
    sql "$db" <"$schema"
done
printf '[client]\nsocket=%s\nuser=root\n' "$mariadb_socket" >"$work/zmap.cnf"
"$zmap" sql --world "$world" -o "$work/world.sql"
{ echo 'START TRANSACTION;'; cat "$work/world.sql"; echo 'COMMIT;'; } | sql big
"$zmap" sql "$one" -o - | sql small

ids_big=() ids_small=() push_world=() client_world=() push_peaks=()
pushed=orig
for i in $(seq "$runs"); do
    # One location changed, then changed back: each push writes one row.
    for version in changed orig; do
        for db in big small; do
            start=$(now)
            "$zmap" db push --defaults-file="$work/zmap.cnf" --database=$db "$work/one.$version" \
                --ids 370001-380000 >"$work/out"
            took=$(($(now) - start))
            grep -q "^0 added, 1 changed, 0 removed" "$work/out" || { cat "$work/out" >&2; exit 1; }
            if [ $db = big ]; then ids_big+=("$took"); else ids_small+=("$took"); fi
        done
    done
    sql world -e "TRUNCATE zandrel_locations"
    timed "$zmap" db push --defaults-file="$work/zmap.cnf" --database=world --world "$world"
    push_world+=("$took")
    push_peaks+=("$peak")
    sql client -e "TRUNCATE zandrel_locations"
    start=$(now)
    { echo 'START TRANSACTION;'; cat "$work/world.sql"; echo 'COMMIT;'; } | sql client
    client_world+=($(($(now) - start)))
done
rows=$(sql -N -B big -e 'SELECT COUNT(*) FROM zandrel_locations')
mariadb_server_stop

m() { printf '%s\n' "$@" | median; }
max() { printf '%s\n' "$@" | sort -n | tail -n 1; }
echo "world: 100 regions of 100 x 100 cells, $rows rows in the big table; runs of each: $runs"
a=$(m "${ids_big[@]}"); b=$(m "${ids_small[@]}")
echo "push --ids of one change, 1,000,000-row table: median $(ms "$a")"
echo "push --ids of one change, the region's table:  median $(ms "$b")"
echo "  ratio (target <= 1.3): $(ratio "$a" "$b")"
a=$(m "${push_world[@]}"); b=$(m "${client_world[@]}")
echo "push --world into an empty table: median $(ms "$a"), peak $(max "${push_peaks[@]}") KiB"
echo "mariadb client, sql --world in one transaction: median $(ms "$b")"
echo "  ratio (target <= 0.3): $(ratio "$a" "$b"); peak target <= 262144 KiB"
a=$(m "${render_world[@]}"); b=$(m "${render_one[@]}")
echo "render --world --size 4096: median $(ms "$a"), peak $(max "${render_peaks[@]}") KiB"
echo "100 x render --size 1024 of one region: median $(ms "$b")"
echo "  ratio (target <= 1.2): $(ratio "$a" "$b"); peak target <= 262144 KiB"
a=$(m "${check_world[@]}"); b=$(m "${check_one[@]}")
echo "world check: median $(ms "$a"), peak $(max "${check_peaks[@]}") KiB"
echo "100 x check of one region: median $(ms "$b")"
echo "  ratio (target <= 1.2): $(ratio "$a" "$b")"
