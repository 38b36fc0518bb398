#!/usr/bin/env bash
# Times "zmap db push" of a full 100 x 100 map (every cell numbered, 32-character descriptions)
# against what it replaces: piping the SQL script into the mariadb client inside one
# transaction, after deleting the old rows. All on the same private server (durable: every
# commit synced), in one run: the client and a push that rewrites every row alternate between
# two maps that differ in every row (the same IDs), and a push that changes one location
# alternates between two maps that differ in one description; reports the median of each.
# Then the game's load (bench/db_game_load.cpp: six sessions of 100 move/drop/move
# transactions a second, on players and items whose foreign keys refer to the locations)
# runs beside PUSHES pushes that each rewrite every row (one each PUSH_INTERVAL = 0.4 s), and
# as long again without them, and it reports the deadlock victims among the game's
# transactions per 10,000 and the longest transaction.
#
#   bench/measure_db_push.sh [BUILD_DIR]      (default: build; RUNS=7, PUSHES=30 by default)
set -euo pipefail

build=$(realpath "${1:-build}")
runs=${RUNS:-7}
zmap=$build/src/zmap/zmap
fixture=$build/tests/files/files_sql_fixture_export
load=$build/bench/db_game_load
pushes=${PUSHES:-30}
for program in "$zmap" "$fixture" "$load"; do
    [[ -x $program ]] || { echo "measure_db_push: no $program; build first" >&2; exit 2; }
done
source "$(dirname "$0")/../tests/support/mariadb_server.sh"

mariadb_server_setup
work=$mariadb_work
mkdir "$work/tmp"
mariadb_server_start --innodb-flush-log-at-trx-commit=1 --innodb-buffer-pool-size=128M \
    --tmpdir="$work/tmp"
"${mariadb_client[@]}" -e "CREATE DATABASE game"
"${mariadb_client[@]}" game <"$(dirname "$0")/../tests/files/data/zandrel_locations.sql"
printf '[client]\nsocket=%s\nuser=root\ndatabase=game\n' "$mariadb_socket" >"$work/zmap.cnf"

"$fixture" full "$work/a.txt" "$work/a.rows" "$work/a.map"
cp "$work/a.map" "$work/b.map"
"$zmap" template "$work/b.map" herbage # other tiles and descriptions in every row
"$zmap" sql "$work/b.map" -o "$work/b.txt"
cp "$work/a.map" "$work/one.map"
# Cell (2, 1), record 100, gets another first letter of its description.
printf 'Z' | dd of="$work/one.map" bs=1 seek=$((320041 + 100 * 33 + 1)) conv=notrunc 2>/dev/null

now() { date +%s%N; }
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
client_ms=()
push_ms=()
one_ms=()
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
    # From the table of map a: one location changed, then changed back.
    "$zmap" db push --defaults-file="$work/zmap.cnf" "$work/a.map" >/dev/null
    for map in one a; do
        start=$(now)
        "$zmap" db push --defaults-file="$work/zmap.cnf" "$work/$map.map" >/dev/null
        one_ms+=($((($(now) - start) / 1000)))
    done
done
client=$(printf '%s\n' "${client_ms[@]}" | median)
push=$(printf '%s\n' "${push_ms[@]}" | median)
one=$(printf '%s\n' "${one_ms[@]}" | median)
rows=$("${mariadb_client[@]}" -N -B game -e 'SELECT COUNT(*) FROM zandrel_locations')
echo "rows in the table: $rows; runs of each: ${#push_ms[@]}"
echo "client, script in one transaction: median $((client / 1000)).$(printf '%03d' $((client % 1000))) ms (all: ${client_ms[*]} us)"
echo "zmap db push, every row changed:   median $((push / 1000)).$(printf '%03d' $((push % 1000))) ms (all: ${push_ms[*]} us)"
echo "zmap db push, one location changed: median $((one / 1000)).$(printf '%03d' $((one % 1000))) ms (all: ${one_ms[*]} us)"
awk -v p="$push" -v c="$client" 'BEGIN { printf "push of every row / client: %.2f\n", p / c }'
awk -v o="$one" -v p="$push" 'BEGIN { printf "push of one location / push of every row: %.2f\n", o / p }'

# The game beside pushes. Each line of db_game_load: transactions N deadlock-victims D ...
"${mariadb_client[@]}" game -e "
    CREATE TABLE players (n INT PRIMARY KEY AUTO_INCREMENT, loc INT NOT NULL,
        FOREIGN KEY (loc) REFERENCES zandrel_locations (id) ON DELETE CASCADE) ENGINE=InnoDB;
    CREATE TABLE items (n INT PRIMARY KEY AUTO_INCREMENT, place INT NULL,
        FOREIGN KEY (place) REFERENCES zandrel_locations (id) ON DELETE SET NULL) ENGINE=InnoDB;
    INSERT INTO players (loc) SELECT id FROM zandrel_locations ORDER BY id LIMIT 1000;
    INSERT INTO items (place) SELECT id FROM zandrel_locations ORDER BY id DESC LIMIT 2000"
game_load() { # WHAT: runs the load until the command after it ends
    local what=$1
    shift
    rm -f "$work/stop"
    "$load" "$mariadb_socket" game 6 100 "$work/stop" >"$work/load.out" &
    local pid=$!
    "$@"
    touch "$work/stop"
    wait "$pid"
    read -r _ transactions _ victims _ timeouts _ others _ longest <"$work/load.out"
    # With PUSHES=0 the load may end before a transaction does: no share of victims then.
    awk -v w="$what" -v t="$transactions" -v v="$victims" -v l="$timeouts" -v o="$others" -v m="$longest" 'BEGIN {
        share = t > 0 ? sprintf("%.1f per 10,000", v * 10000 / t) : "no transactions to share"
        printf "game %s: %d transactions, %d deadlock victims (%s), %d lock wait timeouts, %d other errors, longest %.1f ms\n",
            w, t, v, share, l, o, m }'
}
push_in_turn() { # a push of every row each PUSH_INTERVAL seconds (0.4 by default)
    local k
    for k in $(seq "$pushes"); do
        "$zmap" db push --defaults-file="$work/zmap.cnf" "$work/$([ $((k % 2)) = 1 ] && echo b || echo a).map" >/dev/null
        sleep "${PUSH_INTERVAL:-0.4}"
    done
}
start=$(now)
game_load "beside $pushes pushes of every row" push_in_turn
seconds=$(awk -v ns=$(($(now) - start)) 'BEGIN { printf "%.1f", ns / 1e9 }')
game_load "alone for as long (${seconds} s)" sleep "$seconds"
mariadb_server_stop
