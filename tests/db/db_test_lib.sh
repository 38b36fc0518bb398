# The set-up and helpers of the "zmap db" tests, sourced with the test's arguments
#
#   source db_test_lib.sh ZMAP FIXTURE_EXPORT TTY_RUN SCHEMA
#
# It sets $zmap, $export_fixture, $tty_run and $schema, makes the run's directory $work with
# a private server's data directory (tests/support/mariadb_server.sh; the server is started by
# the test), a $HOME of its own, the maps mixed.map and full.map of the fixture (with their
# scripts .txt and rows .rows) and the option file $work/zmap.cnf of a designer: root on the
# server's socket, database game. push runs "zmap db push" with that file.
zmap=$1
export_fixture=$2
tty_run=$3
schema=$4
source "$(dirname "${BASH_SOURCE[0]}")/../support/mariadb_server.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../support/wait_for.sh"

mariadb_server_setup
work=$mariadb_work
export HOME=$work/home # no option file of the user's takes part
mkdir -p "$HOME"
"$export_fixture" mixed "$work/mixed.txt" "$work/mixed.rows" "$work/mixed.map"
"$export_fixture" full "$work/full.txt" "$work/full.rows" "$work/full.map"
cat >"$work/zmap.cnf" <<CNF
[client]
socket=$mariadb_socket
user=root
[zmap]
database=game
CNF
push() { "$zmap" db push --defaults-file="$work/zmap.cnf" "$@"; }

sql() { "${mariadb_client[@]}" --default-character-set=cp1251 -N -B "$@"; }

# count_writes DB: a table `writes` in DB and triggers on its zandrel_locations that count
# every row inserted, updated and deleted. writes prints the counts of the database game
# ("delete N, insert N, update N") and sets them back to 0; players counts game's players.
count_writes() {
    sql "$1" -e "
    CREATE TABLE writes (kind VARCHAR(6) PRIMARY KEY, n INT NOT NULL) ENGINE=InnoDB;
    INSERT INTO writes VALUES ('insert', 0), ('update', 0), ('delete', 0);
    CREATE TRIGGER counted_insert AFTER INSERT ON zandrel_locations FOR EACH ROW
        UPDATE writes SET n = n + 1 WHERE kind = 'insert';
    CREATE TRIGGER counted_update AFTER UPDATE ON zandrel_locations FOR EACH ROW
        UPDATE writes SET n = n + 1 WHERE kind = 'update';
    CREATE TRIGGER counted_delete AFTER DELETE ON zandrel_locations FOR EACH ROW
        UPDATE writes SET n = n + 1 WHERE kind = 'delete';"
}
writes() { sql game -e "SELECT GROUP_CONCAT(kind, ' ', n ORDER BY kind SEPARATOR ', ') FROM writes; UPDATE writes SET n = 0"; }
players() { sql game -e "SELECT COUNT(*) FROM players"; }

# kill_server_reaping: kills the server under a push ($pusher) and the session that held its
# lock ($holder), then reaps both; $status is the push's exit status.
kill_server_reaping() {
    mariadb_server_kill
    set +e
    wait "$pusher"
    status=$?
    wait "$holder"
    set -e
}

# Every row as text with the descriptions in hex, in ID order.
table_rows() {
    sql "$1" -e "SELECT id, HEX(description), north_west, north, north_east, west, east,
        south_west, south, south_east, image, fixed_number, fixed_flag, passable, fixed_text
        FROM zandrel_locations ORDER BY id"
}
# Every row of any column list, in the order of its first column; batch output escapes tabs,
# line breaks, backslashes and NUL, so equal text means equal bytes.
table_all() { sql "$1" -e "SELECT * FROM zandrel_locations ORDER BY 1" 2>/dev/null || echo "no table"; }
expect_same() { # FILE FILE WHAT
    if ! cmp -s "$1" "$2"; then
        diff "$1" "$2" | head -n 10 >&2
        fail "$3"
    fi
}
expect_output() { # FILE TEXT WHAT
    grep -qxF -- "$2" "$1" || fail "$3: expected \"$2\" in: $(head -c 2000 "$1")"
}

# No error line of zmap's is empty: each names what happened.
no_empty_error() { # FILE WHAT
    if grep -qE '^zmap: *$' "$1"; then
        fail "$2: an empty error line: $(head -c 2000 "$1")"
    fi
}

# Runs a command with its output in $work/out and $work/err and its exit status in $status.
run() {
    set +e
    "$@" >"$work/out" 2>"$work/err"
    status=$?
    set -e
    no_empty_error "$work/err" "$*"
}

# A refusal: status 2, a line on stderr holding MESSAGE-PART, no output, and the table of
# DATABASE as it was. The push uses the option file $work/zmap.cnf and DATABASE.
refused() { # WHAT MESSAGE-PART DATABASE ARGS...
    local what=$1 part=$2 db=$3
    shift 3
    table_all "$db" >"$work/before.rows"
    run "$zmap" db push --defaults-file="$work/zmap.cnf" --database="$db" "$@"
    [ "$status" = 2 ] || fail "$what: exit status $status: $(cat "$work/err")"
    grep -qF -- "$part" "$work/err" || fail "$what: message $(cat "$work/err")"
    [ "$(wc -l <"$work/err")" = 1 ] || fail "$what: more than one line: $(cat "$work/err")"
    [ ! -s "$work/out" ] || fail "$what: output $(cat "$work/out")"
    table_all "$db" >"$work/after.rows"
    expect_same "$work/before.rows" "$work/after.rows" "$what changed the table"
    echo "refused: $what"
}

# The proxy of tests/support/mariadb_proxy.py in MODE before the server's socket; sets
# $proxy_port and $proxy_pid.
proxy_start() { # MODE
    rm -f "$work/proxy.port"
    /usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/../support/mariadb_proxy.py" "$1" \
        "$mariadb_socket" "$work/proxy.port" >/dev/null 2>"$work/proxy.log" &
    proxy_pid=$!
    wait_for 60 test -s "$work/proxy.port" || fail "the proxy did not start (see proxy.log)"
    proxy_port=$(cat "$work/proxy.port")
}
proxy_stop() {
    kill "$proxy_pid" 2>/dev/null || true
    wait "$proxy_pid" 2>/dev/null || true
}
