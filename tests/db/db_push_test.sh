#!/usr/bin/env bash
# "zmap db push" and "zmap db diff" against a private MariaDB server: the table a push leaves
# against the one the mariadb client makes of the script, the refusals, a crash in the middle
# of the transaction, the connection's conventions and the password.
#
# Usage: db_push_test.sh ZMAP FIXTURE_EXPORT TTY_RUN SCHEMA
set -euo pipefail
source "$(dirname "$0")/db_test_lib.sh" "$@"

# TLS: a CA and a server certificate for localhost and 127.0.0.1, so that a client can verify
# the server over the socket and over TCP.
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=zmap-test-ca \
    -keyout "$work/ca.key" -out "$work/ca.pem" 2>/dev/null
openssl req -newkey rsa:2048 -nodes -subj /CN=localhost \
    -addext subjectAltName=DNS:localhost,IP:127.0.0.1 \
    -keyout "$work/server.key" -out "$work/server.csr" 2>/dev/null
openssl x509 -req -in "$work/server.csr" -CA "$work/ca.pem" -CAkey "$work/ca.key" \
    -CAcreateserial -days 2 -copy_extensions copy -out "$work/server.pem" 2>/dev/null
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=other-ca \
    -keyout "$work/other.key" -out "$work/other.pem" 2>/dev/null

# Every commit reaches the disk before it is reported, so a killed server keeps what was
# committed and nothing else.
# The server's temporary files (information_schema's tables among them) stay in the run's
# directory, where no other program's clean-up of /tmp reaches them.
mkdir "$work/tmp"
server_options=(--innodb-flush-log-at-trx-commit=1 --tmpdir="$work/tmp" --ssl-ca="$work/ca.pem"
    --ssl-cert="$work/server.pem" --ssl-key="$work/server.key")
mariadb_tcp=1 # also on 127.0.0.1, at a free port
mariadb_server_start "${server_options[@]}"

for db in game client; do
    sql -e "CREATE DATABASE $db"
    sql "$db" <"$schema"
done

# The same map through the client and through push: the same table, byte for byte.
sql client <"$work/mixed.txt"
table_rows client >"$work/client.rows"
push "$work/mixed.map" >"$work/out" || fail "push into the empty table: $(cat "$work/out")"
expect_output "$work/out" "116 added, 0 changed, 0 removed, 0 left as they were" "first push"
table_rows game >"$work/game.rows"
expect_same "$work/client.rows" "$work/game.rows" "push and the client give different tables"
expect_same "$work/mixed.rows" "$work/game.rows" "the table differs from the document"
echo "push gives the table the client makes of the script"

# A second push of the same map writes nothing.
written() { sql -e "SHOW GLOBAL STATUS WHERE Variable_name IN ('Innodb_rows_inserted', 'Innodb_rows_deleted', 'Innodb_rows_updated')" | tr '\n' ' '; }
before=$(written)
push "$work/mixed.map" >"$work/out"
expect_output "$work/out" "0 added, 0 changed, 0 removed, 116 left as they were" "second push"
[ "$(written)" = "$before" ] || fail "a push that changes nothing wrote rows"
"$zmap" db diff --defaults-file "$work/zmap.cnf" "$work/mixed.map" >"$work/out" \
    || fail "db diff of an equal table exits with $?"
echo "a second push writes nothing"

# The server's SQL mode plays no part: with backslashes taken as they are, double quotes
# naming columns and || joining texts for every new session, the quotes and backslashes of
# the descriptions still arrive as they are, and diff then finds nothing to change.
sql -e "CREATE DATABASE modes"
sql modes <"$schema"
modes=$(sql -e "SELECT @@GLOBAL.sql_mode")
sql -e "SET GLOBAL sql_mode = 'ANSI,NO_BACKSLASH_ESCAPES,STRICT_ALL_TABLES'"
push --database=modes "$work/mixed.map" >"$work/out" 2>&1 || fail "push in another SQL mode: $(cat "$work/out")"
"$zmap" db diff --defaults-file="$work/zmap.cnf" --database=modes "$work/mixed.map" >"$work/out" 2>&1 \
    || fail "db diff in another SQL mode: $(cat "$work/out")"
sql -e "SET GLOBAL sql_mode = '$modes'"
table_rows modes >"$work/modes.rows"
expect_same "$work/mixed.rows" "$work/modes.rows" "the SQL mode changed what push wrote"
sql -e "DROP DATABASE modes"
echo "the server's SQL mode changes nothing push writes"

# Into a full table: the full map replaces every row; diff and --dry-run say so first.
set +e
"$zmap" db diff "$work/full.map" --defaults-file="$work/zmap.cnf" >"$work/out"
status=$?
set -e
[ "$status" = 1 ] || fail "db diff with changes exits with $status"
summary=$(tail -n 1 "$work/out")
read -r added _ changed _ removed _ <<<"${summary//,/}"
[ $((added + changed)) = 10000 ] && [ $((changed + removed)) = 116 ] \
    || fail "db diff into the full table: $summary"
[ "$(grep -c '^added ' "$work/out")" = "$added" ] || fail "db diff lists not every added location"
grep -q '^removed 2147483647: 2147483647 "' "$work/out" || fail "db diff names no removed location"
grep -q '^changed 13: description "' "$work/out" || fail "db diff names no changed location"
status=0
push --dry-run "$work/full.map" >/dev/null || status=$?
[ "$status" = 1 ] || fail "push --dry-run with changes exits with $status, not 1"
table_rows game >"$work/again.rows"
expect_same "$work/game.rows" "$work/again.rows" "db diff or --dry-run changed the table"
push "$work/full.map" --allow-removals >"$work/out"
[ "$(cat "$work/out")" = "$summary" ] || fail "push reports $(cat "$work/out"), db diff said $summary"
table_rows game >"$work/game.rows"
expect_same "$work/full.rows" "$work/game.rows" "the full table differs from the document"
echo "push replaces a full table"

# Refusals before anything is written: duplicate IDs, a wrong column list, a table without
# transactions. Each leaves the table as it was.
cp "$work/full.map" "$work/dup.map"
# Cell (2, 1) is record 100: give it the ID 1 of cell (1, 1).
printf '\001\000\000\000' | dd of="$work/dup.map" bs=1 seek=$((41 + 100 * 32)) conv=notrunc 2>/dev/null
refused "duplicate IDs" "duplicate location ID 1 (also at (1, 1))" game "$work/dup.map"
sql -e "CREATE DATABASE narrow; CREATE TABLE narrow.zandrel_locations (id INT PRIMARY KEY,
    description VARCHAR(32), nw INT, n INT, ne INT, w INT, e INT, sw INT, s INT, se INT,
    image VARCHAR(64), fixed_number INT, fixed_flag CHAR(1), passable CHAR(1)) ENGINE=InnoDB;
    INSERT INTO narrow.zandrel_locations VALUES (1, 'x', 0, 0, 0, 0, 0, 0, 0, 0, 'i', 0, 'n', 'y')"
refused "14 columns" "has 14 columns, not the 15" narrow "$work/mixed.map"
sql -e "CREATE DATABASE typed; CREATE TABLE typed.zandrel_locations LIKE game.zandrel_locations;
    ALTER TABLE typed.zandrel_locations MODIFY passable INT NOT NULL;
    INSERT INTO typed.zandrel_locations SELECT id, description, north_west, north, north_east,
        west, east, south_west, south, south_east, image, fixed_number, fixed_flag, 1, fixed_text
        FROM game.zandrel_locations WHERE id < 50"
refused "a number column for a text" "column 14 (\`passable\`, int(11)) must be a text column" typed "$work/mixed.map"
sql -e "CREATE DATABASE short; CREATE TABLE short.zandrel_locations LIKE game.zandrel_locations;
    ALTER TABLE short.zandrel_locations MODIFY description VARCHAR(20) NOT NULL"
refused "a short description column" "is too short for a value of 32 characters" short "$work/mixed.map"
sql -e "CREATE DATABASE plain; CREATE TABLE plain.zandrel_locations LIKE game.zandrel_locations;
    ALTER TABLE plain.zandrel_locations ENGINE=MyISAM;
    INSERT INTO plain.zandrel_locations SELECT * FROM game.zandrel_locations WHERE id < 100"
refused "a table without transactions" "uses the engine MyISAM, which has no transactions" plain "$work/mixed.map"
sql -e "CREATE DATABASE empty"
refused "a missing table" "there is no table \`zandrel_locations\` of database \`empty\`" empty "$work/mixed.map"

# The ID column is the table's first, on which the primary key is, whatever its name: push
# finds, locks and reads back the rows by it, in a range of IDs too.
sql -e "CREATE DATABASE named; CREATE TABLE named.zandrel_locations LIKE game.zandrel_locations;
    ALTER TABLE named.zandrel_locations CHANGE id loc INT NOT NULL"
cp "$work/full.map" "$work/one.map"
# Cell (2, 1), record 100, gets another first letter of its description.
printf 'Z' | dd of="$work/one.map" bs=1 seek=$((320041 + 100 * 33 + 1)) conv=notrunc 2>/dev/null
for map in full one full; do
    run push --database=named "$work/$map.map" --ids 1-2147483647
    [ "$status" = 0 ] || fail "push of $map.map into a table whose ID column is \`loc\`: $(cat "$work/err")"
done
expect_output "$work/out" "0 added, 1 changed, 0 removed, 9999 left as they were" "a push by the ID column \`loc\`"
table_all game >"$work/game.all"
table_all named >"$work/named.all"
expect_same "$work/game.all" "$work/named.all" "a push by the ID column \`loc\` wrote another table"
echo "push finds the rows by the table's first column, whatever its name"

# A server killed in the middle of the transaction: a second session holds the gap where push
# inserts its new location 2147483647 (push locks the rows it changes and removes before
# writing, but not the gaps of the rows it adds), so push has deleted the removed rows,
# updated the changed ones and waits inside its INSERT; then the server dies.
table_rows game >"$work/before.rows"
sql game -e "START TRANSACTION; SELECT id FROM zandrel_locations WHERE id = 2147483647 FOR UPDATE; SELECT SLEEP(120)" >/dev/null 2>&1 &
holder=$!
# Push starts only once the lock is held, that is once the holder has reached its sleep.
holding_gap() {
    kill -0 "$holder" 2>/dev/null || fail "the second session ended before taking its lock"
    [ "$(sql -e "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE INFO = 'SELECT SLEEP(120)'")" = 1 ]
}
wait_for 60 holding_gap || fail "the second session never took its lock"
push "$work/mixed.map" --allow-removals >"$work/out" 2>"$work/err" &
pusher=$!
# INNODB_TRX is read at most every 0.2 s: read more often, the server never refreshes it.
insert_waits() {
    kill -0 "$pusher" 2>/dev/null || fail "push ended before the crash: $(cat "$work/out" "$work/err")"
    [ "$(sql -e "SELECT COUNT(*) FROM information_schema.INNODB_TRX WHERE trx_state = 'LOCK WAIT'
        AND trx_query LIKE 'INSERT%' AND trx_rows_modified > 0")" = 1 ]
}
wait_for -i 0.2 60 insert_waits || fail "push never waited inside its INSERT"
kill_server_reaping
[ "$status" = 2 ] || fail "push through a crashed server exits with $status"
no_empty_error "$work/err" "push through a crashed server"
grep -qE '^zmap: .+ \(error 2[0-9]{3}\)$' "$work/err" || fail "push through a crashed server: $(cat "$work/err")"
mariadb_server_start "${server_options[@]}"
table_rows game >"$work/after.rows"
expect_same "$work/before.rows" "$work/after.rows" "a crash in the middle of push changed the table"
echo "a crash in the middle of push leaves the table as it was"

# Each failure names what happened, with the server's or the connector's number: a row lock
# that another session holds while push reads its plan (a lock wait timeout of 3 s), and the
# server killed while push waits for that lock.
sql game -e "START TRANSACTION; SELECT id FROM zandrel_locations WHERE id = 13 FOR UPDATE; SELECT SLEEP(300)" >/dev/null 2>&1 &
holder=$!
holding() { [ "$(sql -e "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE INFO = 'SELECT SLEEP(300)'")" = 1 ]; }
wait_for 60 holding || fail "the second session never took its lock"
sql -e "SET GLOBAL innodb_lock_wait_timeout = 3"
run push "$work/full.map" --allow-removals
[ "$status" = 2 ] || fail "push past a held row lock: status $status: $(cat "$work/err")"
expect_output "$work/err" "zmap: Lock wait timeout exceeded; try restarting transaction (error 1205)" \
    "push past a held row lock"
sql -e "SET GLOBAL innodb_lock_wait_timeout = 600"
push "$work/full.map" --allow-removals >"$work/out" 2>"$work/err" &
pusher=$!
plan_waits() {
    kill -0 "$pusher" 2>/dev/null || fail "push did not wait for the lock: $(cat "$work/err")"
    [ "$(sql -e "SELECT COUNT(*) FROM information_schema.INNODB_TRX WHERE trx_state = 'LOCK WAIT'
        AND trx_query LIKE 'SELECT%LOCK IN SHARE MODE'")" = 1 ]
}
wait_for -i 0.2 60 plan_waits || fail "push never waited while reading its plan"
kill_server_reaping
no_empty_error "$work/err" "push through a server killed while it read its plan"
[ "$status" = 2 ] && [ "$(wc -l <"$work/err")" = 1 ] && grep -qE '^zmap: .+ \(error 2[0-9]{3}\)$' "$work/err" \
    || fail "push through a server killed while it read its plan: status $status: $(cat "$work/err")"
mariadb_server_start "${server_options[@]}"
table_rows game >"$work/after.rows"
expect_same "$work/before.rows" "$work/after.rows" "a failed push changed the table"
echo "a lock wait and a killed server are named, with their numbers"

# The connection: the option files of the user ([client] and [zmap] of ~/.my.cnf), the command
# line winning over them, values after a space as after "=".
sql -e "CREATE USER designer@localhost IDENTIFIED BY 'Secr3t-pw'; GRANT ALL ON game.* TO designer@localhost"
cp "$work/zmap.cnf" "$HOME/.my.cnf"
"$zmap" db diff "$work/full.map" >"$work/out" || fail "~/.my.cnf was not read: $(cat "$work/out")"
cat >"$work/wrong.cnf" <<CNF
[client]
socket=$work/no-such.sock
user=nobody-here
[zmap]
database=no_such_db
CNF
"$zmap" db diff "$work/full.map" --defaults-file="$work/wrong.cnf" --socket "$mariadb_socket" \
    --user=root --database game >"$work/out" || fail "the command line did not win: $(cat "$work/out")"
"$zmap" db diff "$work/full.map" --defaults-file="$work/wrong.cnf" >"$work/out" 2>&1 \
    && fail "--defaults-file was not read"
"$zmap" db diff "$work/full.map" --defaults-file="$work/none.cnf" 2>"$work/err" && fail "a missing --defaults-file was passed over"
grep -qF "Cannot open file \"$work/none.cnf\"" "$work/err" || fail "missing --defaults-file: $(cat "$work/err")"
run "$zmap" db diff "$work/full.map" --defaults-file="$work"
[ "$status" = 2 ] || fail "a directory as --defaults-file: status $status"
expect_output "$work/err" "zmap: Cannot open file \"$work\". Is a directory" "a directory as --defaults-file"
head -c 1000 "$work/full.map" >"$work/cut.map"
run "$zmap" db push "$work/cut.map" --defaults-file="$work/zmap.cnf"
[ "$status" = 2 ] || fail "a cut map file: status $status"
expect_output "$work/err" "zmap: $work/cut.map: Stream read error (1,000 bytes; a map file has 650,041)" "a cut map file"
echo "option files and the command line, in the client's order"

# TLS settings of the command line win over those of the files.
for pair in wrong:other right:ca; do
    printf '[client]\nsocket=%s\nuser=root\ndatabase=game\nssl-ca=%s\nssl-verify-server-cert=1\n' \
        "$mariadb_socket" "$work/${pair#*:}.pem" >"$work/tls-${pair%:*}.cnf"
done
"$zmap" db diff "$work/full.map" --defaults-file="$work/tls-wrong.cnf" >/dev/null 2>&1 \
    && fail "a server certificate from another CA was accepted"
"$zmap" db diff "$work/full.map" --defaults-file="$work/tls-right.cnf" >"$work/out" 2>&1 \
    || fail "TLS with the right CA failed: $(cat "$work/out")"
"$zmap" db diff "$work/full.map" --defaults-file="$work/tls-wrong.cnf" --ssl-ca="$work/ca.pem" \
    >"$work/out" 2>&1 || fail "--ssl-ca did not win over the file: $(cat "$work/out")"
"$zmap" db diff "$work/full.map" --defaults-file="$work/tls-right.cnf" --ssl-ca "$work/other.pem" \
    >/dev/null 2>&1 && fail "the file's ssl-ca won over --ssl-ca"
# A path holding double quotes, backslashes and a line break reaches the connector as it is.
odd_dir="$work/tls \"odd\" \\ dir"$'\n'"of two lines\\"
mkdir "$odd_dir"
cp "$work/ca.pem" "$odd_dir/ca\\\".pem"
"$zmap" db diff "$work/full.map" --defaults-file="$work/tls-wrong.cnf" --ssl-ca="$odd_dir/ca\\\".pem" \
    >"$work/out" 2>&1 || fail "--ssl-ca with quotes, backslashes and a line break: $(cat "$work/out")"
echo "TLS options of the command line win over the files"

# TLS or no connection, over TCP on 127.0.0.1 and over the socket. A server with TLS from the
# test's own CA is accepted; a CA that did not sign its certificate is refused. Then the
# server runs without TLS, and every way of asking for TLS, on the command line or in an
# option file, is refused with one line before any statement, while a push that asks for none
# still works.
tls_diff() { # WHERE OPTION-FILE ARGS...
    local where=$1 file=$2
    shift 2
    local connection=()
    [ "$where" = tcp ] && connection=(--host=127.0.0.1 --port="$mariadb_port")
    run "$zmap" db diff "$work/full.map" --defaults-file="$file" "${connection[@]}" "$@"
}
statements() { sql -e "SHOW GLOBAL STATUS LIKE 'Com_select'" | cut -f 2; }
for where in socket tcp; do
    tls_diff "$where" "$work/zmap.cnf" --ssl-ca="$work/ca.pem" --ssl-verify-server-cert
    [ "$status" = 0 ] || fail "TLS over $where with the test's CA: status $status: $(cat "$work/err")"
    tls_diff "$where" "$work/zmap.cnf" --ssl --ssl-ca="$work/other.pem"
    [ "$status" = 2 ] || fail "TLS over $where with a wrong CA: status $status"
    grep -qF "zmap: TLS/SSL error: self-signed certificate in certificate chain" "$work/err" \
        || fail "TLS over $where with a wrong CA: $(cat "$work/err")"
done
echo "TLS from the test's CA accepted, a wrong CA refused, over TCP and the socket"

# TLS asked for in an option file, in every form the client takes, in every group zmap reads:
# "FORM|GROUP|ON A SERVER WITHOUT TLS" (verify: refused before authentication, as the client
# refuses; asked: refused after it; clear: no TLS asked for). CA in a form is the test's CA.
tls_forms=(
    "ssl-verify-server-cert|client|verify" "ssl-verify-server-cert=1|client|verify"
    "ssl-verify-server-cert=on|client|verify" "ssl-verify-server-cert=TRUE|client|verify"
    "ssl_verify_server_cert = True|client|verify" "loose-ssl-verify-server-cert|client|verify"
    "loose_ssl_verify_server_cert=oN # verified|client|verify"
    "ssl-verify-server-cert|client-server|verify" "ssl-verify-server-cert|client-mariadb|verify"
    "ssl-verify-server-cert|zmap|verify" "ssl-verify-server-cert|home|verify"
    "ssl-enforce|client|asked" "ssl-enforce=1|client|asked" "ssl-enforce=on|client-server|asked"
    "ssl_enforce=TRUE|client-mariadb|asked" "loose-ssl-enforce|zmap|asked"
    "ssl-ca=CA|client|asked" "loose-ssl-ca=CA|client|asked" "ssl_ca=\"CA\"|zmap|asked"
    "ssl-cert=$work/server.pem
ssl-key=$work/server.key|client|asked" "ssl-cipher=ECDHE-RSA-AES128-GCM-SHA256|client|asked"
    "tls-version=TLSv1.2|client|asked" "tls_version=TLSv1.2|client-server|asked"
    "loose-tls-version=TLSv1.2|zmap|asked" "ssl-capath=$work|client|plain-only"
    "ssl-crl=$work/ca.pem|client|plain-only" "ssl_crlpath=$work|client|plain-only"
    "ssl-verify-server-cert=0|client|clear" "ssl-verify-server-cert=off|client|clear"
    "ssl-verify-server-cert=FALSE|client|clear" "skip-ssl-verify-server-cert|client|clear"
    "ssl-enforce=0|client|clear" "ssl=0|client|clear" "skip-ssl|client|clear"
    "ssl|client|wanted" "ssl=1|client|wanted"
)
# The option file of a form (in $HOME/.my.cnf for "home"); sets $tls_file, "" for the home.
tls_form_file() { # FORM GROUP EXPECTED
    local form=${1//CA/$work/ca.pem} group=$2 file=$work/form.cnf
    if [ "$group" = home ]; then
        file=$HOME/.my.cnf
        group=client
        [ ! -e "$file" ] || mv "$file" "$work/home.cnf.saved"
    fi
    printf '[client]\nhost=127.0.0.1\nport=%s\nuser=root\ndatabase=game\n[%s]\n%s\n' \
        "$mariadb_port" "$group" "$form" >"$file"
    # The certificate is verified against the test's CA.
    [ "$3" = verify ] && printf '[client]\nssl-ca=%s\n' "$work/ca.pem" >>"$file"
    tls_file=$file
    [ "$group" != home ] || tls_file=
}
# The home's own option file back after a form there.
tls_form_done() {
    [ -n "$tls_file" ] && return 0
    rm -f "$HOME/.my.cnf"
    [ ! -e "$work/home.cnf.saved" ] || mv "$work/home.cnf.saved" "$HOME/.my.cnf"
}
tls_accepts() { sql -e "SHOW GLOBAL STATUS LIKE 'Ssl_accepts'" | cut -f 2; }
# Through TCP to the server with TLS: every form that asks for TLS gets it (the server
# accepted one TLS connection besides the status query's own), as does a bare ssl; the
# others connect in clear. --tls-version on the command line gets TLS of that version.
for entry in "${tls_forms[@]}"; do
    IFS='|' read -r -d '' form group expected <<<"$entry" || true
    expected=${expected%$'\n'}
    [ "$expected" != plain-only ] || continue
    tls_form_file "$form" "$group" "$expected"
    before=$(tls_accepts)
    run "$zmap" db diff "$work/full.map" ${tls_file:+--defaults-file="$tls_file"}
    after=$(tls_accepts)
    tls_form_done
    [ "$status" -le 1 ] || fail "TLS form '$form' in [$group], a server with TLS: status $status: $(cat "$work/err")"
    tls=$([ $((after - before)) = 2 ] && echo yes || echo no)
    want=$([[ $expected == clear ]] && echo no || echo yes)
    [ "$tls" = "$want" ] || fail "TLS form '$form' in [$group], a server with TLS: TLS $tls"
done
run "$zmap" db diff "$work/full.map" --defaults-file="$work/zmap.cnf" --host=127.0.0.1 \
    --port="$mariadb_port" --tls-version=TLSv1.2
[ "$status" -le 1 ] || fail "--tls-version=TLSv1.2, a server with TLS: status $status: $(cat "$work/err")"
run "$zmap" db diff "$work/full.map" --defaults-file="$work/zmap.cnf" --host=127.0.0.1 \
    --port="$mariadb_port" --tls-version=TLSv1.1
[ "$status" = 2 ] && grep -qF "zmap: TLS/SSL error: " "$work/err" \
    || fail "--tls-version=TLSv1.1, which the server does not take, was not used: status $status: $(cat "$work/err")"
echo "TLS in option files in every form and group, and --tls-version, get TLS from a server with it"
mariadb_server_stop
mariadb_server_start --innodb-flush-log-at-trx-commit=1 --tmpdir="$work/tmp"
[ "$(sql -e 'SELECT @@have_ssl')" != YES ] || fail "the server still has TLS"
printf '[client]\nssl-enforce=1\n' >"$work/enforce.cnf"
printf '[client]\nssl-ca=%s\n' "$work/ca.pem" >"$work/ca.cnf"
printf '[client]\nssl-cert=%s\nssl-key=%s\n' "$work/server.pem" "$work/server.key" >"$work/cert.cnf"
for where in socket tcp; do
    for asked in "--ssl" "--ssl-ca=$work/ca.pem" "--tls-version=TLSv1.2" "--ssl-cipher=AES128-SHA" \
        "file:enforce" "file:ca" "file:cert"; do
        file=$work/zmap.cnf
        options=(--socket="$mariadb_socket" --user=root --database=game)
        if [[ $asked == file:* ]]; then
            file=$work/${asked#file:}.cnf
        else
            options+=("$asked")
        fi
        before=$(statements)
        tls_diff "$where" "$file" "${options[@]}"
        [ "$status" = 2 ] || fail "TLS asked for ($asked) over $where, a server without it: status $status"
        expect_output "$work/err" "zmap: TLS was asked for, but the connection ($( [ "$where" = tcp ] &&
            echo "127.0.0.1 via TCP/IP" || echo "Localhost via UNIX socket")) is not encrypted: it was closed before any statement" \
            "TLS asked for ($asked) over $where"
        [ "$(statements)" = "$before" ] || fail "a statement ran before the TLS refusal ($asked, $where)"
    done
    tls_diff "$where" "$work/zmap.cnf"
    [ "$status" = 0 ] || fail "no TLS asked for over $where: status $status: $(cat "$work/err")"
    # The check comes after authentication: a user the server does not know is told so. Only
    # --ssl-verify-server-cert stops before it, so the server never hears of the user.
    denied=$(sql -e "SHOW GLOBAL STATUS LIKE 'Access_denied_errors'" | cut -f 2)
    tls_diff "$where" "$work/zmap.cnf" --user=nobody-here --ssl-ca="$work/ca.pem"
    [ "$status" = 2 ] || fail "a CA alone over $where, a server without TLS: status $status"
    grep -qF "Access denied for user 'nobody-here'" "$work/err" \
        || fail "a CA alone over $where, a server without TLS, refused before authentication: $(cat "$work/err")"
    [ "$(sql -e "SHOW GLOBAL STATUS LIKE 'Access_denied_errors'" | cut -f 2)" = $((denied + 1)) ] \
        || fail "a CA alone over $where: no authentication"
    tls_diff "$where" "$work/zmap.cnf" --user=nobody-here --ssl-verify-server-cert
    [ "$status" = 2 ] || fail "--ssl-verify-server-cert over $where, a server without TLS: status $status"
    expect_output "$work/err" "zmap: TLS/SSL error: SSL is required, but the server does not support it (error 2026)" \
        "--ssl-verify-server-cert over $where, a server without TLS"
    [ "$(sql -e "SHOW GLOBAL STATUS LIKE 'Access_denied_errors'" | cut -f 2)" = $((denied + 1)) ] \
        || fail "--ssl-verify-server-cert over $where: the user was authenticated first"
done
echo "TLS asked for and a server without it: refused over TCP and the socket, after authentication unless the certificate is verified"
# The same forms through TCP to the server without TLS: each that asks for TLS is refused
# before any statement, the verification before authentication, as the client refuses it.
for entry in "${tls_forms[@]}"; do
    IFS='|' read -r -d '' form group expected <<<"$entry" || true
    expected=${expected%$'\n'}
    tls_form_file "$form" "$group" "$expected"
    before=$(statements)
    run "$zmap" db diff "$work/full.map" ${tls_file:+--defaults-file="$tls_file"}
    # The mariadb client takes the verification and the forms that ask for no TLS alike (it
    # reads no [zmap], and knows no ssl-enforce).
    if [ "$group" != zmap ] && [[ $expected == verify || $expected == clear || $expected == wanted ]] &&
        [[ $form != ssl-enforce* ]]; then
        client_status=0
        mariadb ${tls_file:+--defaults-file="$tls_file"} -e "DO 1" >/dev/null 2>"$work/client.err" || client_status=$?
        if [ "$expected" = verify ]; then
            [ "$client_status" != 0 ] && grep -qF "SSL is required, but the server does not support it" "$work/client.err" \
                || fail "the client took '$form' in [$group] otherwise: $(cat "$work/client.err")"
        else
            [ "$client_status" = 0 ] || fail "the client took '$form' in [$group] otherwise: $(cat "$work/client.err")"
        fi
    fi
    tls_form_done
    case $expected in
    verify) message="zmap: TLS/SSL error: SSL is required, but the server does not support it (error 2026)" ;;
    asked | plain-only) message="zmap: TLS was asked for, but the connection (127.0.0.1 via TCP/IP) is not encrypted: it was closed before any statement" ;;
    *) message= ;;
    esac
    if [ -n "$message" ]; then
        [ "$status" = 2 ] || fail "TLS form '$form' in [$group], a server without TLS: status $status"
        expect_output "$work/err" "$message" "TLS form '$form' in [$group], a server without TLS"
        [ "$(statements)" = "$before" ] || fail "a statement ran before the TLS refusal ('$form' in [$group])"
    else
        [ "$status" -le 1 ] || fail "'$form' in [$group], a server without TLS: status $status: $(cat "$work/err")"
    fi
done
echo "TLS in option files in every form and group: refused by a server without TLS"

# The password: never taken as an argument value, asked on the terminal without echo, and
# nowhere in the argument list or the output.
password=Secr3t-pw
for form in "--password=$password" "-p$password"; do
    set +e
    "$zmap" db diff "$work/full.map" "$form" >"$work/out" 2>&1
    status=$?
    set -e
    [ "$status" = 2 ] || fail "a password as an argument value gave exit status $status"
    grep -q "never taken from the command line" "$work/out" || fail "no refusal: $(cat "$work/out")"
    grep -qF "$password" "$work/out" && fail "the refusal shows the password"
done
rm "$HOME/.my.cnf"
set +e
TTY_PASSWORD=$password "$tty_run" "$work/cmdline" "$zmap" db diff "$work/full.map" -p \
    --socket="$mariadb_socket" --user designer --database=game >"$work/out" 2>&1
status=$?
set -e
[ "$status" = 0 ] || fail "push with the password typed on the terminal: status $status: $(cat "$work/out")"
grep -q "Enter password: " "$work/out" || fail "no prompt: $(cat "$work/out")"
grep -qF "$password" "$work/out" && fail "the password was echoed or printed"
grep -qaF "$password" "$work/cmdline" && fail "the password is in the argument list"
grep -qa -- "--user" "$work/cmdline" || fail "the argument list was not captured"
TTY_PASSWORD=wrong-one "$tty_run" "$work/cmdline" "$zmap" db diff "$work/full.map" -p \
    --socket="$mariadb_socket" --user designer --database=game >"$work/out" 2>&1 \
    && fail "a wrong password was accepted"
grep -q "Access denied for user 'designer'" "$work/out" || fail "wrong password: $(cat "$work/out")"
printf '[client]\nsocket=%s\nuser=designer\npassword=%s\ndatabase=game\n' "$mariadb_socket" "$password" >"$work/secret.cnf"
chmod 600 "$work/secret.cnf"
"$zmap" db push --defaults-file="$work/secret.cnf" "$work/mixed.map" --allow-removals >"$work/out" 2>&1 || fail "password from an option file: $(cat "$work/out")"
grep -qF "$password" "$work/out" && fail "the password from the option file was printed"
echo "the password stays off the command line and out of the output"

# Ctrl-D at the prompt stops without connecting; MYSQL_PWD is taken by the connector as it is
# by every client.
connections() { sql -e "SHOW GLOBAL STATUS LIKE 'Connections'" | cut -f 2; }
before=$(connections)
set +e
TTY_EOF=1 "$tty_run" "$work/cmdline" "$zmap" db diff "$work/full.map" -p \
    --socket="$mariadb_socket" --user designer --database=game >"$work/out" 2>&1
status=$?
set -e
[ "$status" = 2 ] || fail "Ctrl-D at the prompt: status $status: $(cat "$work/out")"
grep -qF "zmap: no password was entered (the prompt ended without a line); nothing was done" "$work/out" \
    || fail "Ctrl-D at the prompt: $(cat "$work/out")"
[ "$(connections)" = $((before + 1)) ] || fail "Ctrl-D at the prompt connected"
MYSQL_PWD=$password run "$zmap" db diff "$work/full.map" --socket="$mariadb_socket" --user designer \
    --database=game
[ "$status" -le 1 ] || fail "MYSQL_PWD: status $status: $(cat "$work/err")"
echo "Ctrl-D at the prompt stops; MYSQL_PWD is taken"

# A signal that ends the command at the prompt (Ctrl-C, Ctrl-\, a closed terminal, kill)
# leaves the terminal echoing again; the command still dies of the signal.
declare -A signal_status=([INT]=130 [QUIT]=131 [HUP]=129 [TERM]=143)
for signal in INT QUIT HUP TERM; do
    set +e
    (ulimit -c 0 && TTY_SIGNAL=$signal "$tty_run" "$work/cmdline" "$zmap" db diff "$work/full.map" -p \
        --socket="$mariadb_socket" --user designer --database=game) >"$work/out" 2>&1
    status=$?
    set -e
    [ "$status" = "${signal_status[$signal]}" ] || fail "SIG$signal at the prompt: status $status: $(cat "$work/out")"
    expect_output "$work/out" "echo at the prompt: off" "SIG$signal at the prompt"
    expect_output "$work/out" "echo after the command: on" "SIG$signal at the prompt"
done
echo "a signal at the password prompt gives the terminal its echo back"

mariadb_server_stop
echo PASS
