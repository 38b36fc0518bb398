#!/usr/bin/env bash
# Loads SQL location scripts into a private MariaDB server and checks that the table holds
# exactly the rows of the exported documents.
#
# Usage: mariadb_load_test.sh FIXTURE_EXPORT SCHEMA
#   FIXTURE_EXPORT  the program that writes a test map's script and its expected rows
#   SCHEMA          the CREATE TABLE of `zandrel_locations`
#
# The server is this test's own (tests/support/mariadb_server.sh): a fresh data directory in a
# new temporary directory, a unix socket there, no TCP at all.
set -euo pipefail

export_fixture=$1
schema=$2
source "$(dirname "$0")/../support/mariadb_server.sh"

mariadb_server_setup
work=$mariadb_work
mariadb_server_start
client=("${mariadb_client[@]}")

# Loads the export of fixture $1 into a new database and compares the table with the rows
# the document holds.
check_fixture() {
    local name=$1 db=zandrel_$1
    "$export_fixture" "$name" "$work/$name.txt" "$work/$name.expected" \
        || fail "$name: the export failed"
    "${client[@]}" -e "CREATE DATABASE $db"
    "${client[@]}" "$db" <"$schema" || fail "$name: the schema did not load"
    "${client[@]}" --default-character-set=cp1251 "$db" <"$work/$name.txt" \
        || fail "$name: the script did not load"
    "${client[@]}" --default-character-set=cp1251 -N -B "$db" -e "
        SELECT id, HEX(description), north_west, north, north_east, west, east,
               south_west, south, south_east, image, fixed_number, fixed_flag, passable,
               fixed_text
        FROM zandrel_locations ORDER BY id" >"$work/$name.actual"
    if ! cmp -s "$work/$name.expected" "$work/$name.actual"; then
        diff "$work/$name.expected" "$work/$name.actual" | head -n 20 >&2
        fail "$name: the table differs from the document (< document, > table)"
    fi
    local lines rows
    lines=$(grep -c $'\r$' "$work/$name.txt" || true)
    rows=$("${client[@]}" -N -B "$db" -e 'SELECT COUNT(*) FROM zandrel_locations')
    [ "$rows" = "$lines" ] || fail "$name: $lines lines in the script, $rows rows in the table"
    echo "$name: $rows rows, every value as in the document"
}

check_fixture mixed
check_fixture full
rows=$("${client[@]}" -N -B zandrel_full -e 'SELECT COUNT(*) FROM zandrel_locations')
[ "$rows" = 10000 ] || fail "full: $rows rows instead of 10000"

# A clean stop: the server must shut down by itself within the timeout.
mariadb_server_stop
echo "PASS"
