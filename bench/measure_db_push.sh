#!/usr/bin/env bash
# Times "zmap db push" of a full 100 x 100 map (every cell numbered, 32-character descriptions)
# against what it replaces: piping the SQL script into the mariadb client inside one
# transaction, after deleting the old rows. Both on the same private server (durable: every
# commit synced), in one run, alternating between two maps so that every run rewrites all
# 10,000 rows; reports the median of each.
#
#   bench/measure_db_push.sh [BUILD_DIR]      (default: build; RUNS=7 by default)
set -euo pipefail

build=$(realpath "${1:-build}")
runs=${RUNS:-7}
zmap=$build/src/zmap/zmap
fixture=$build/tests/files/files_sql_fixture_export
for program in "$zmap" "$fixture"; do
    [[ -x $program ]] || { echo "measure_db_push: no $program; build first" >&2; exit 2; }
done
source "$(dirname "$0")/../tests/support/mariadb_server.sh"

mariadb_server_setup
work=$mariadb_work
mariadb_server_start --innodb-flush-log-at-trx-commit=1 --innodb-buffer-pool-size=128M
"${mariadb_client[@]}" -e "CREATE DATABASE game"
"${mariadb_client[@]}" game <"$(dirname "$0")/../tests/files/data/zandrel_locations.sql"
printf '[client]\nsocket=%s\nuser=root\ndatabase=game\n' "$mariadb_socket" >"$work/zmap.cnf"

"$fixture" full "$work/a.txt" "$work/a.rows" "$work/a.map"
cp "$work/a.map" "$work/b.map"
"$zmap" template "$work/b.map" herbage # other tiles and descriptions in every row
"$zmap" sql "$work/b.map" -o "$work/b.txt"

now() { date +%s%N; }
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
client_ms=()
push_ms=()
for i in $(seq "$runs"); do
    for map in a b; do
        start=$(now)
        { echo 'START TRANSACTION;'; echo 'DELETE FROM zandrel_locations;'; cat "$work/$map.txt"; echo 'COMMIT;'; } |
            "${mariadb_client[@]}" --default-character-set=cp1251 game
        client_ms+=($((($(now) - start) / 1000)))
    done
    for map in a b; do
        start=$(now)
        "$zmap" db push --defaults-file="$work/zmap.cnf" "$work/$map.map" >/dev/null
        push_ms+=($((($(now) - start) / 1000)))
    done
done
client=$(printf '%s\n' "${client_ms[@]}" | median)
push=$(printf '%s\n' "${push_ms[@]}" | median)
rows=$("${mariadb_client[@]}" -N -B game -e 'SELECT COUNT(*) FROM zandrel_locations')
echo "rows in the table: $rows; runs of each: ${#push_ms[@]}"
echo "client, script in one transaction: median $((client / 1000)).$(printf '%03d' $((client % 1000))) ms (all: ${client_ms[*]} us)"
echo "zmap db push:                      median $((push / 1000)).$(printf '%03d' $((push % 1000))) ms (all: ${push_ms[*]} us)"
awk -v p="$push" -v c="$client" 'BEGIN { printf "push / client: %.2f\n", p / c }'
mariadb_server_stop
