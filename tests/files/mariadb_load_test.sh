#!/usr/bin/env bash
# Loads SQL location scripts into a private MariaDB server and checks that the table holds
# exactly the rows of the exported documents.
#
# Usage: mariadb_load_test.sh FIXTURE_EXPORT SCHEMA
#   FIXTURE_EXPORT  the program that writes a test map's script and its expected rows
#   SCHEMA          the CREATE TABLE of `zandrel_locations`
#
# The server is this test's own: a fresh data directory in a new temporary directory, a unix
# socket there, no TCP at all. It is stopped at the end and killed on any way out.
set -euo pipefail

export_fixture=$1
schema=$2
startup_timeout=${MARIADB_STARTUP_TIMEOUT:-60}

# Each run works in a fresh directory with a short name (a socket path must stay short).
# A run killed outright leaves its directory and perhaps its server behind; the next run ends
# such a server and removes the directory, but never touches one whose run is still going.
tmp_root=${TMPDIR:-/tmp}
for old in "$tmp_root"/mapeditor-mariadb.*; do
    [ -d "$old" ] && [ -f "$old/owner.pid" ] || continue
    owner=$(cat "$old/owner.pid")
    kill -0 "$owner" 2>/dev/null && continue
    if [ -f "$old/mysqld.pid" ]; then
        old_server=$(cat "$old/mysqld.pid")
        # Only a server started on that very directory, not whatever now has its number.
        if tr '\0' ' ' <"/proc/$old_server/cmdline" 2>/dev/null | grep -qF -- "--datadir=$old/data"; then
            kill -KILL "$old_server" 2>/dev/null || true
        fi
    fi
    rm -rf "$old"
done

work=$(mktemp -d "$tmp_root/mapeditor-mariadb.XXXXXX")
echo $$ >"$work/owner.pid"
server_pid=
cleanup() {
    if [ -n "$server_pid" ] && kill -0 "$server_pid" 2>/dev/null; then
        kill -TERM "$server_pid" 2>/dev/null || true
        for _ in $(seq 50); do
            kill -0 "$server_pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -KILL "$server_pid" 2>/dev/null || true
        wait "$server_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

fail() {
    echo "FAIL: $*" >&2
    if [ -f "$work/server.log" ]; then
        echo "--- server log (last lines) ---" >&2
        tail -n 20 "$work/server.log" >&2
    fi
    exit 1
}

# As root the server refuses to run unless told to run as root.
as_user=()
if [ "$(id -u)" -eq 0 ]; then
    as_user=(--user=root)
fi

mariadb-install-db --no-defaults --datadir="$work/data" "${as_user[@]}" \
    --auth-root-authentication-method=normal --skip-test-db --skip-name-resolve \
    >"$work/install.log" 2>&1 || { cat "$work/install.log" >&2; fail "mariadb-install-db failed"; }

socket=$work/mysqld.sock
# Durability is of no use to a throw-away server; without it 10,000 single-row commits load
# in a moment.
mariadbd --no-defaults --datadir="$work/data" "${as_user[@]}" \
    --socket="$socket" --skip-networking --pid-file="$work/mysqld.pid" \
    --log-error="$work/server.log" --skip-log-bin \
    --innodb-flush-log-at-trx-commit=0 --innodb-doublewrite=0 \
    --innodb-buffer-pool-size=32M --innodb-log-file-size=16M \
    >/dev/null 2>&1 &
server_pid=$!

client=(mariadb --no-defaults --socket="$socket" --user=root)
deadline=$((SECONDS + startup_timeout))
until "${client[@]}" -e 'SELECT 1' >/dev/null 2>&1; do
    kill -0 "$server_pid" 2>/dev/null || fail "the server ended during start-up"
    [ "$SECONDS" -lt "$deadline" ] || fail "the server was not ready after ${startup_timeout} s"
    sleep 0.2
done

[ "$("${client[@]}" -N -B -e 'SELECT @@skip_networking')" = 1 ] || fail "the server listens on TCP"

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
kill -TERM "$server_pid"
for _ in $(seq "$((startup_timeout * 10))"); do
    kill -0 "$server_pid" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$server_pid" 2>/dev/null && fail "the server did not stop"
wait "$server_pid" 2>/dev/null || true
server_pid=
echo "PASS"
