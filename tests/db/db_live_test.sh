#!/usr/bin/env bash
# "zmap db push" into a table that a live game's database surrounds, on a private MariaDB
# server: only what changed is written (triggers count it), the rows of other tables that
# refer to a location are reported and kept unless the user consents, removals need consent,
# the table's keys are checked, a lost COMMIT is settled through a socket proxy, and the
# smaller refusals.
#
# Usage: db_live_test.sh ZMAP FIXTURE_EXPORT TTY_RUN SCHEMA
set -euo pipefail
source "$(dirname "$0")/db_test_lib.sh" "$@"
# Every commit reaches the disk before it is reported, as on a game's server. The server's
# temporary files (information_schema's tables among them) stay in the run's directory, where
# no other program's clean-up of /tmp reaches them.
mkdir "$work/tmp"
mariadb_server_start --innodb-flush-log-at-trx-commit=1 --tmpdir="$work/tmp"


cp "$work/full.map" "$work/other.map"
"$zmap" template "$work/other.map" herbage # other tiles and descriptions in every row
# One description of the full map changed: cell (2, 1) is record 100.
cp "$work/full.map" "$work/one.map"
printf 'Z' | dd of="$work/one.map" bs=1 seek=$((320041 + 100 * 33 + 1)) conv=notrunc 2>/dev/null
one_id=$(od -An -tu4 -j $((41 + 100 * 32)) -N4 "$work/one.map" | tr -d ' ')
# The full map with every ID 0, as a map that lost its numbering.
/usr/bin/python3 -c '
import sys
data = bytearray(open(sys.argv[1], "rb").read())
for cell in range(10000):
    data[41 + cell * 32 : 45 + cell * 32] = bytes(4)
open(sys.argv[2], "wb").write(data)' "$work/full.map" "$work/unnumbered.map"

sql -e "CREATE DATABASE game"
sql game <"$schema"
push "$work/full.map" >"$work/out" || fail "the first push: $(cat "$work/out")"

# The game around the table: players whose rows go with their location, quests that keep
# theirs, items that lose their place, and triggers that count every row written.
sql game -e "
    CREATE TABLE players (n INT PRIMARY KEY AUTO_INCREMENT, loc INT NOT NULL,
        FOREIGN KEY (loc) REFERENCES zandrel_locations (id) ON DELETE CASCADE) ENGINE=InnoDB;
    INSERT INTO players (loc) SELECT id FROM zandrel_locations ORDER BY id LIMIT 50;"
count_writes game

# One changed description: one UPDATE, nothing else written, every player kept.
push "$work/one.map" >"$work/out" || fail "push of one change: $(cat "$work/out")"
expect_output "$work/out" "0 added, 1 changed, 0 removed, 9999 left as they were" "push of one change"
[ "$(writes)" = "delete 0, insert 0, update 1" ] || fail "one change wrote: $(writes)"
[ "$(players)" = 50 ] || fail "a push of one change lost players: $(players) left"
[ "$(sql game -e "SELECT LEFT(description, 1) FROM zandrel_locations WHERE id = $one_id")" = Z ] \
    || fail "the changed description was not written"
# Every description and tile changed: every row updated in place, still every player kept.
push "$work/other.map" >"$work/out" || fail "push of every row: $(cat "$work/out")"
expect_output "$work/out" "0 added, 10000 changed, 0 removed, 0 left as they were" "push of every row"
[ "$(writes)" = "delete 0, insert 0, update 10000" ] || fail "a push of every row wrote: $(writes)"
[ "$(players)" = 50 ] || fail "a push of every row lost players: $(players) left"
push "$work/full.map" >/dev/null
writes >/dev/null
echo "only the changed rows are written; the players that refer to them are kept"

# Removals need consent: a map that lost its numbering, or another map, is refused before
# anything is written, naming how many and the first IDs.
refused "a map without IDs" "push would remove 10000 locations (1, 2, 3, 4, 5, 6, 7, 8, 9, 10, ...): give --allow-removals to remove them; nothing was written" game "$work/unnumbered.map"
refused "removals" "push would remove 9885 locations (12, 53, 54, 80, 109, 121, 122, 123, 124, 125, ...): give --allow-removals" game "$work/mixed.map"
[ "$(writes)" = "delete 0, insert 0, update 0" ] || fail "a refused push wrote: $(writes)"

# Rows that refer to removed locations: diff and --dry-run name them; CASCADE and SET NULL need
# --allow-cascade, RESTRICT and NO ACTION refuse from the plan. The player at ID 12 (removed by
# the mixed map, as are 53, 54 and 80) goes with it.
sql game -e "
    CREATE TABLE items (n INT PRIMARY KEY AUTO_INCREMENT, place INT NULL,
        FOREIGN KEY (place) REFERENCES zandrel_locations (id) ON DELETE SET NULL) ENGINE=InnoDB;
    INSERT INTO items (place) VALUES (53), (53), (54), (1);
    CREATE TABLE quests (n INT PRIMARY KEY AUTO_INCREMENT, start INT NOT NULL,
        FOREIGN KEY (start) REFERENCES zandrel_locations (id)) ENGINE=InnoDB;
    INSERT INTO quests (start) VALUES (80), (1);
    CREATE TABLE trades (n INT PRIMARY KEY AUTO_INCREMENT, at INT NOT NULL,
        FOREIGN KEY (at) REFERENCES zandrel_locations (id) ON DELETE NO ACTION) ENGINE=InnoDB;
    INSERT INTO trades (at) VALUES (80), (80), (1)"
run "$zmap" db diff "$work/mixed.map" --defaults-file="$work/zmap.cnf"
[ "$status" = 1 ] || fail "db diff with references: status $status: $(cat "$work/err")"
# Each reference under its removed location.
references() { awk '/^removed /{ id = $2 } /^  /{ print id $0 }' "$work/out"; }
cat >"$work/expected" <<'TEXT'
12:  referred to by 1 row of `game`.`players` (`loc`): ON DELETE CASCADE deletes them
53:  referred to by 2 rows of `game`.`items` (`place`): ON DELETE SET NULL sets their `place` to NULL
54:  referred to by 1 row of `game`.`items` (`place`): ON DELETE SET NULL sets their `place` to NULL
80:  referred to by 1 row of `game`.`quests` (`start`): ON DELETE RESTRICT refuses the removal
80:  referred to by 2 rows of `game`.`trades` (`at`): ON DELETE NO ACTION refuses the removal
TEXT
references >"$work/found"
expect_same "$work/expected" "$work/found" "db diff lists other references"
run "$zmap" db push --dry-run "$work/mixed.map" --defaults-file="$work/zmap.cnf"
[ "$status" = 1 ] || fail "push --dry-run with references: status $status"
references >"$work/found"
expect_same "$work/expected" "$work/found" "push --dry-run lists other references"
refused "a removal that a RESTRICT key refuses" "push would remove locations that other tables refer to with keys that refuse it: 1 row of \`game\`.\`quests\` (\`start\`, ON DELETE RESTRICT), 2 rows of \`game\`.\`trades\` (\`at\`, ON DELETE NO ACTION); nothing was written" game "$work/mixed.map" --allow-removals --allow-cascade
sql game -e "DELETE FROM quests WHERE start = 80; DELETE FROM trades WHERE at = 80"
refused "a cascade without consent" "push would make the server delete or change rows of other tables: 1 row of \`game\`.\`players\` (\`loc\`, ON DELETE CASCADE), 3 rows of \`game\`.\`items\` (\`place\`, ON DELETE SET NULL); give --allow-cascade to allow it; nothing was written" game "$work/mixed.map" --allow-removals
[ "$(players)" = 50 ] || fail "a refused push lost players"
push "$work/mixed.map" --allow-removals --allow-cascade >"$work/out" || fail "push with --allow-cascade: $(cat "$work/out")"
expect_output "$work/out" "1 added, 115 changed, 9885 removed, 0 left as they were" "push with --allow-cascade"
[ "$(players)" = 49 ] || fail "--allow-cascade left $(players) players, not 49"
[ "$(sql game -e "SELECT GROUP_CONCAT(IFNULL(place, 'NULL') ORDER BY n) FROM items")" = "NULL,NULL,NULL,1" ] \
    || fail "the items' places after the cascade"
[ "$(writes)" = "delete 9885, insert 1, update 115" ] || fail "the push with removals wrote: $(writes)"
echo "rows that refer to removed locations: listed, refused without consent, changed with it"

# A key on a table that the user has no rights on is not found, as README warns: the pushing
# user sees no reference, and the server applies the key's rule all the same.
sql -e "CREATE DATABASE hidden; CREATE TABLE hidden.logbook (loc INT NOT NULL,
        FOREIGN KEY (loc) REFERENCES game.zandrel_locations (id) ON DELETE CASCADE) ENGINE=InnoDB;
    CREATE USER deployer@localhost; GRANT ALL ON game.* TO deployer@localhost"
push "$work/full.map" --allow-removals --allow-cascade >/dev/null # location 12 back
sql -e "INSERT INTO hidden.logbook VALUES (12)"
printf '[client]\nsocket=%s\nuser=deployer\ndatabase=game\n' "$mariadb_socket" >"$work/deployer.cnf"
run "$zmap" db diff "$work/mixed.map" --defaults-file="$work/deployer.cnf"
[ "$status" = 1 ] || fail "db diff as a user without rights on the referring table: $status: $(cat "$work/err")"
grep -A 2 '^removed 12:' "$work/out" | grep logbook >/dev/null && fail "a key the user cannot see was found"
run "$zmap" db diff "$work/mixed.map" --defaults-file="$work/zmap.cnf"
grep -A 3 '^removed 12:' "$work/out" | grep -F '1 row of `hidden`.`logbook` (`loc`)' >/dev/null || fail "root does not see the hidden key"
run "$zmap" db push "$work/mixed.map" --allow-removals --allow-cascade --defaults-file="$work/deployer.cnf"
[ "$status" = 0 ] || fail "push as a user without rights on the referring table: $status: $(cat "$work/err")"
[ "$(sql -e "SELECT COUNT(*) FROM hidden.logbook")" = 0 ] || fail "the hidden key's rule did not fire"
echo "a key on a table the user cannot see is not found, and its rule fires"
sql -e "DROP DATABASE hidden"

# The grants a studio gives a designer: DML on the table, and in turn SELECT on the whole
# database, SELECT on each referring table, ALL on each of them, or nothing more. MariaDB
# shows REFERENTIAL_CONSTRAINTS to none of them, KEY_COLUMN_USAGE to all but the last: the
# keys come from there and their rules from each referring table's definition, so diff,
# --dry-run and push see what root sees. With DML on the table alone no key is visible (as
# README warns): the server alone refuses the RESTRICT key half-way, and applies CASCADE and
# SET NULL without consent. After each step: players, items with a place, quests, locations.
sql -e "CREATE DATABASE grants"
sql grants <"$schema"
sql grants -e "
    CREATE TABLE players (n INT PRIMARY KEY AUTO_INCREMENT, loc INT NOT NULL,
        FOREIGN KEY (loc) REFERENCES zandrel_locations (id) ON DELETE CASCADE) ENGINE=InnoDB;
    CREATE TABLE items (n INT PRIMARY KEY AUTO_INCREMENT, place INT NULL,
        FOREIGN KEY (place) REFERENCES zandrel_locations (id) ON DELETE SET NULL) ENGINE=InnoDB;
    CREATE TABLE quests (n INT PRIMARY KEY AUTO_INCREMENT, start INT NOT NULL,
        FOREIGN KEY (start) REFERENCES zandrel_locations (id) ON DELETE RESTRICT) ENGINE=InnoDB"
for user in whole_db each_select each_all table_only; do
    sql -e "CREATE USER $user@localhost;
        GRANT SELECT, INSERT, UPDATE, DELETE ON grants.zandrel_locations TO $user@localhost"
    printf '[client]\nsocket=%s\nuser=%s\ndatabase=grants\n' "$mariadb_socket" "$user" >"$work/$user.cnf"
done
sql -e "GRANT SELECT ON grants.* TO whole_db@localhost"
for table in players items quests; do
    sql -e "GRANT SELECT ON grants.$table TO each_select@localhost;
        GRANT ALL ON grants.$table TO each_all@localhost"
done
grant_counts() {
    sql grants -e "SELECT (SELECT COUNT(*) FROM players), (SELECT COUNT(*) FROM items WHERE place IS NOT NULL),
        (SELECT COUNT(*) FROM quests), (SELECT COUNT(*) FROM zandrel_locations)" | tr '\t' ' '
}
cat >"$work/grants.expected" <<'TEXT'
12:  referred to by 2 rows of `grants`.`players` (`loc`): ON DELETE CASCADE deletes them
53:  referred to by 1 row of `grants`.`items` (`place`): ON DELETE SET NULL sets their `place` to NULL
54:  referred to by 1 row of `grants`.`items` (`place`): ON DELETE SET NULL sets their `place` to NULL
80:  referred to by 1 row of `grants`.`quests` (`start`): ON DELETE RESTRICT refuses the removal
TEXT
as_user() { run "$zmap" "$@" --defaults-file="$work/$user.cnf"; }
step() { # WHAT STATUS MESSAGE-PART COUNTS
    [ "$status" = "$2" ] || fail "$user, $1: status $status: $(cat "$work/err")"
    [ -z "$3" ] || grep -qF -- "$3" "$work/err" || fail "$user, $1: message $(cat "$work/err")"
    [ "$(grant_counts)" = "$4" ] || fail "$user, $1: the tables hold $(grant_counts), not $4"
}
for user in root whole_db each_select each_all table_only; do
    [ "$user" = root ] && printf '[client]\nsocket=%s\nuser=root\ndatabase=grants\n' "$mariadb_socket" >"$work/root.cnf"
    push --database=grants "$work/full.map" --allow-removals --allow-cascade >/dev/null
    sql grants -e "DELETE FROM players; DELETE FROM items; DELETE FROM quests;
        INSERT INTO players (loc) VALUES (12), (12), (1); INSERT INTO items (place) VALUES (53), (54), (1);
        INSERT INTO quests (start) VALUES (80), (1)"
    full="3 3 2 10000"
    expected=$work/grants.expected
    [ "$user" = table_only ] && expected=/dev/null
    for command in "db diff" "db push --dry-run"; do
        as_user $command "$work/mixed.map"
        step "$command" 1 "" "$full"
        references >"$work/found"
        expect_same "$expected" "$work/found" "$user: $command lists other references"
    done
    as_user db push "$work/mixed.map"
    step "push" 2 "push would remove 9885 locations" "$full"
    as_user db push "$work/mixed.map" --allow-removals
    if [ "$user" = table_only ]; then
        step "push --allow-removals past a hidden RESTRICT key" 2 "Cannot delete or update a parent row" "$full"
    else
        step "push --allow-removals" 2 "keys that refuse it: 1 row of \`grants\`.\`quests\` (\`start\`, ON DELETE RESTRICT)" "$full"
    fi
    sql grants -e "DELETE FROM quests WHERE start = 80"
    as_user db push "$work/mixed.map" --allow-removals
    if [ "$user" = table_only ]; then
        step "push --allow-removals past hidden CASCADE and SET NULL keys" 0 "" "1 1 1 116"
        continue
    fi
    step "push --allow-removals" 2 "push would make the server delete or change rows of other tables: 2 rows of \`grants\`.\`players\` (\`loc\`, ON DELETE CASCADE), 2 rows of \`grants\`.\`items\` (\`place\`, ON DELETE SET NULL); give --allow-cascade" "3 3 1 10000"
    as_user db push "$work/mixed.map" --allow-removals --allow-cascade
    step "push --allow-removals --allow-cascade" 0 "" "1 1 1 116"
done
sql -e "DROP DATABASE grants"
echo "every referring key a user may see is found, with its rule, whatever the grants"

# The rows to be removed are locked for writing before the rows that refer to them are
# counted, so that no other session can make a row refer to one of them meanwhile: while push
# waits for a player's row (held by a second session) to count the players, a third session's
# new trade at a location that push removes waits too, and fails once push has removed it.
# (information_schema.INNODB_TRX has been seen to leave out a transaction that waits with
# thousands of row locks; the server's own status lists every one.)
waits() { # QUERY: true when a transaction of that query waits for a lock
    sql -e "SHOW ENGINE INNODB STATUS" | sed 's/\\n/\n/g' | grep -B 3 -F -- "$1" | grep '^LOCK WAIT' >/dev/null
}
waits_or_ends() { # PID QUERY WHAT: true once it waits; fails when the process ended
    waits "$2" && return 0
    kill -0 "$1" 2>/dev/null || fail "$3 did not wait: $(cat "$work/err" "$work/out" "$work/trade.out" 2>/dev/null)"
    return 1
}
lock_wait_timeout=$(sql -e "SELECT @@GLOBAL.innodb_lock_wait_timeout")
sql -e "SET GLOBAL innodb_lock_wait_timeout = 600" # for the sessions started from here on
push "$work/full.map" --allow-removals --allow-cascade >/dev/null
sql game -e "INSERT INTO players (loc) VALUES (12)"
sql game -e "START TRANSACTION; SELECT n FROM players WHERE loc = 12 FOR UPDATE; SELECT SLEEP(300)" >/dev/null 2>&1 &
holder=$!
holding() { [ "$(sql -e "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE INFO = 'SELECT SLEEP(300)'")" = 1 ]; }
wait_for 60 holding || fail "the second session never took its lock"
push "$work/mixed.map" --allow-removals --allow-cascade >"$work/out" 2>"$work/err" &
pusher=$!
wait_for 60 waits_or_ends "$pusher" 'COUNT(*) FROM `game`.`players`' push || fail "push never waited to count the players"
sql game -e "INSERT INTO trades (at) VALUES (53)" >"$work/trade.out" 2>&1 &
trader=$!
wait_for 60 waits_or_ends "$trader" 'INSERT INTO trades (at) VALUES (53)' "the new trade" || fail "the new trade never waited"
sql -e "KILL CONNECTION $(sql -e "SELECT ID FROM information_schema.PROCESSLIST WHERE INFO = 'SELECT SLEEP(300)'")"
set +e
wait "$pusher"
status=$?
wait "$trader"
trade_status=$?
wait "$holder"
set -e
sql -e "SET GLOBAL innodb_lock_wait_timeout = $lock_wait_timeout"
[ "$status" = 0 ] || fail "push beside the waiting sessions: status $status: $(cat "$work/err")"
expect_output "$work/out" "1 added, 115 changed, 9885 removed, 0 left as they were" "push beside the waiting sessions"
[ "$trade_status" != 0 ] && grep -qF "Cannot add or update a child row" "$work/trade.out" \
    || fail "a trade at a removed location: status $trade_status: $(cat "$work/trade.out")"
[ "$(sql game -e "SELECT COUNT(*) FROM trades WHERE at = 53")" = 0 ] || fail "a trade refers to a removed location"
[ "$(players)" = 49 ] || fail "push beside the waiting sessions left $(players) players, not 49"
echo "the rows to be removed are locked before the rows that refer to them are counted"

# A review locks nothing: diff reads one snapshot and ends its transaction before it writes a
# line, so while its reader (a pager left open) keeps its output waiting, a game's UPDATE of a
# player at a location that diff would remove, an UPDATE of a location row and a push all go
# through within a lock wait timeout of 3 s. The counts diff shows are those of its snapshot.
sql -e "SET GLOBAL innodb_lock_wait_timeout = 3"
push "$work/full.map" --allow-removals --allow-cascade >/dev/null
sql game -e "DELETE FROM players WHERE loc = 53; INSERT INTO players (loc) VALUES (53)"
mkfifo "$work/pager"
"$zmap" db diff "$work/mixed.map" --defaults-file="$work/zmap.cnf" >"$work/pager" 2>"$work/review.err" &
reviewer=$!
exec {pager}<"$work/pager"
read -r first_line <&"$pager"
sql game -e "UPDATE players SET loc = 54 WHERE loc = 53" 2>&1 || fail "the game's UPDATE of a player beside a review"
sql game -e "UPDATE zandrel_locations SET fixed_number = fixed_number + 1 WHERE id = 13" 2>&1 \
    || fail "the game's UPDATE of a location beside a review"
run push "$work/one.map"
[ "$status" = 0 ] || fail "push beside a review: status $status: $(cat "$work/err")"
kill -0 "$reviewer" 2>/dev/null || fail "the review ended before its reader read it: $(cat "$work/review.err")"
{ echo "$first_line"; cat <&"$pager"; } >"$work/out"
exec {pager}<&-
set +e
wait "$reviewer"
status=$?
set -e
sql -e "SET GLOBAL innodb_lock_wait_timeout = $lock_wait_timeout"
[ "$status" = 1 ] || fail "the review: status $status: $(cat "$work/review.err")"
expect_output "$work/out" "1 added, 115 changed, 9885 removed, 0 left as they were" "the review"
references | grep -xF '53:  referred to by 1 row of `game`.`players` (`loc`): ON DELETE CASCADE deletes them' >/dev/null \
    || fail "the review's counts are not those of its snapshot: $(references | grep '^53:')"
push "$work/mixed.map" --allow-removals --allow-cascade >/dev/null
echo "a review locks nothing while its output waits: the game and a push go on"

# A game transaction that holds a location (its foreign-key check took a shared lock on the
# last one) while push rewrites every row, and then asks for another (the first): push lets it
# through and waits for it instead of holding the first while waiting for the last, so the game
# meets no deadlock, and both are committed.
push "$work/full.map" --allow-removals --allow-cascade >/dev/null
sql game -e "DELETE FROM players; INSERT INTO players (n, loc) VALUES (1, 12), (2, 12)"
read -r low high <<<"$(sql game -e "SELECT MIN(id), MAX(id) FROM zandrel_locations")"
# The game's transaction goes on from its first row once the test lets it: the user lock "go"
# is held by a session of the test until the test ends it.
sql -e "SELECT GET_LOCK('go', 0); SELECT SLEEP(300)" >/dev/null 2>&1 &
gate=$!
runs() { [ "$(sql -e "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE INFO LIKE '$1'")" = 1 ]; }
wait_for 60 runs "SELECT SLEEP(300)" || fail "the test never took its user lock"
sql game -e "START TRANSACTION; UPDATE players SET loc = $high WHERE n = 1; SELECT GET_LOCK('go', 120);
    UPDATE players SET loc = $low WHERE n = 2; COMMIT" >"$work/game.out" 2>&1 &
gamer=$!
wait_for 60 runs "SELECT GET_LOCK(%, 120)" || fail "the game's transaction never held its location"
selects() { sql -e "SHOW GLOBAL STATUS LIKE 'Com_select'" | cut -f 2; }
before=$(selects)
push "$work/other.map" >"$work/out" 2>"$work/err" &
pusher=$!
push_tries() {
    kill -0 "$pusher" 2>/dev/null || fail "push ended beside a game transaction that holds a row: $(cat "$work/err")"
    [ "$(selects)" -gt $((before + 20)) ]
}
wait_for 60 push_tries || fail "push never tried its locks again"
sql -e "KILL CONNECTION $(sql -e "SELECT ID FROM information_schema.PROCESSLIST WHERE INFO = 'SELECT SLEEP(300)'")"
set +e
wait "$gate"
wait "$gamer"
game_status=$?
wait "$pusher"
status=$?
set -e
[ "$game_status" = 0 ] || fail "the game's transaction beside push: $(cat "$work/game.out")"
[ "$status" = 0 ] || fail "push beside the game's transaction: status $status: $(cat "$work/err")"
[ "$(sql game -e "SELECT GROUP_CONCAT(loc ORDER BY n) FROM players")" = "$high,$low" ] \
    || fail "the game's transaction was not committed"
expect_output "$work/out" "0 added, 10000 changed, 0 removed, 0 left as they were" "push beside a game transaction"
push "$work/mixed.map" --allow-removals --allow-cascade >/dev/null
echo "a game transaction that holds a location while push runs waits for it rather than deadlocks"

# The key layouts push refuses, each with one line before any write.
layout() { # DATABASE SQL...: a copy of the game's table, changed by the statements
    sql -e "CREATE DATABASE $1; CREATE TABLE $1.zandrel_locations LIKE game.zandrel_locations;
        INSERT INTO $1.zandrel_locations SELECT * FROM game.zandrel_locations WHERE id < 60; $2"
}
layout nokey "ALTER TABLE nokey.zandrel_locations DROP PRIMARY KEY"
refused "no primary key" "the table \`zandrel_locations\` of database \`nokey\` has no primary key on \`id\`; push finds its rows by their ID and needs one" nokey "$work/mixed.map"
layout pairkey "ALTER TABLE pairkey.zandrel_locations DROP PRIMARY KEY, ADD PRIMARY KEY (id, image)"
refused "a primary key of two columns" "has no primary key on \`id\` alone (it is on id, image)" pairkey "$work/mixed.map"
layout uniq "ALTER TABLE uniq.zandrel_locations ADD UNIQUE KEY named (image, id)"
refused "another unique key" "has the unique key \`named\` (image, id) besides its primary key" uniq "$work/mixed.map"
layout byname "ALTER TABLE byname.zandrel_locations ADD KEY (image);
    CREATE TABLE byname.pictures (image VARCHAR(64) CHARACTER SET cp1251, FOREIGN KEY (image) REFERENCES byname.zandrel_locations (image)) ENGINE=InnoDB"
refused "a key through another column" "the table \`byname\`.\`pictures\` refers to the table \`zandrel_locations\` of database \`byname\` through \`image\`" byname "$work/mixed.map"
layout itself "SET foreign_key_checks = 0; ALTER TABLE itself.zandrel_locations ADD CONSTRAINT northward FOREIGN KEY (north) REFERENCES itself.zandrel_locations (id)"
refused "a key of the table on itself" "has the foreign key \`northward\` on itself" itself "$work/mixed.map"
layout padded "ALTER TABLE padded.zandrel_locations MODIFY description BINARY(32) NOT NULL"
refused "a BINARY description" "column 2 (\`description\`, binary(32)) pads its values with NUL bytes, so no read-back could match them: use VARBINARY" padded "$work/mixed.map"
sql -e "CREATE DATABASE seen; CREATE VIEW seen.zandrel_locations AS SELECT * FROM game.zandrel_locations"
refused "a view" "the table \`zandrel_locations\` of database \`seen\` is a view, not a table" seen "$work/mixed.map"
layout bytes "ALTER TABLE bytes.zandrel_locations MODIFY description VARBINARY(32) NOT NULL"
push --database=bytes "$work/mixed.map" --allow-removals >"$work/out" || fail "a VARBINARY description: $(cat "$work/out")"
sql bytes -e "SELECT id, HEX(description) FROM zandrel_locations ORDER BY id" >"$work/bytes.rows"
cut -f 1,2 "$work/mixed.rows" >"$work/mixed.desc"
expect_same "$work/mixed.desc" "$work/bytes.rows" "a VARBINARY description does not hold the map's bytes"
echo "the key layouts push cannot keep are refused; VARBINARY takes the bytes as they are"

# A value the server refuses names its location: 0x98, which Windows-1251 lacks, into a
# utf8mb4 column of a strict server. The failed batch is tried row by row in the same
# transaction, so the table stays as it was.
layout wide "ALTER TABLE wide.zandrel_locations MODIFY description VARCHAR(32) CHARACTER SET utf8mb4 NOT NULL"
cp "$work/full.map" "$work/odd.map"
printf '\230' | dd of="$work/odd.map" bs=1 seek=$((320041 + 100 * 33 + 1)) conv=notrunc 2>/dev/null
refused "a byte the column cannot hold" "zmap: location $one_id at (2, 1): Incorrect string value: '\\x98" wide "$work/odd.map" --allow-removals
echo "a value the server refuses names its location"

# A server without bulk operations, as the proxy makes one out of this one: refused by push
# before anything is written; diff still works.
proxy_start no-bulk
tcp=(--host=127.0.0.1 --port="$proxy_port")
refused "a server without bulk operations" "zmap: push needs MariaDB 10.2.7 or later (server 10.1.48-MariaDB" game "$work/full.map" "${tcp[@]}"
run "$zmap" db diff "$work/full.map" --defaults-file="$work/zmap.cnf" "${tcp[@]}"
[ "$status" = 1 ] || fail "db diff through a server without bulk operations: $status: $(cat "$work/err")"
proxy_stop
echo "a server without bulk operations is refused"

# A lost COMMIT. The proxy drops the client once COMMIT has reached the server (which commits)
# or before it does (the session stays, its transaction open, until push ends it); a third
# time it takes no second connection. Push reconnects through it, ends the old session and
# tells the outcome by the table.
# The line after "the connection was lost during COMMIT (the connector's message); ".
lost_commit() { # MODE MAP EXPECTED-STATUS EXPECTED-END [ARGS...]
    local mode=$1 map=$2 expected=$3 line=$4
    shift 4
    proxy_start "$mode"
    run "$zmap" db push "$map" --allow-removals --allow-cascade --defaults-file="$work/zmap.cnf" \
        --host=127.0.0.1 --port="$proxy_port" "$@"
    [ "$status" = "$expected" ] || fail "lost COMMIT ($mode): status $status: $(cat "$work/err")"
    [ "$(wc -l <"$work/err")" = 1 ] && grep -q '^zmap: the connection was lost during COMMIT (.*); ' "$work/err" &&
        grep -qF -- "$line" "$work/err" || fail "lost COMMIT ($mode): $(cat "$work/err")"
    # The proxy keeps the old session's socket open, so only push can have ended it; the
    # server lets sessions go in its own time, hence the wait. Without a second connection
    # the old session ends with the proxy.
    if [ "$mode" = commit-lost-alone ]; then
        proxy_stop
        wait_for 60 no_idle_session || fail "lost COMMIT ($mode): the old session outlived the proxy"
    else
        wait_for 60 no_idle_session || fail "lost COMMIT ($mode): the old session lives on"
        proxy_stop
    fi
}
no_idle_session() {
    [ "$(sql -e "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE USER = 'root' AND COMMAND <> 'Query'")" = 0 ]
}
table_rows game >"$work/before.rows"
lost_commit commit-dropped "$work/full.map" 2 "); the push was not committed; the table is as it was"
table_rows game >"$work/after.rows"
expect_same "$work/before.rows" "$work/after.rows" "a COMMIT that never arrived changed the table"
lost_commit commit-lost "$work/full.map" 0 "); the push was committed"
expect_output "$work/out" "9885 added, 115 changed, 1 removed, 0 left as they were" "a lost COMMIT that was committed"
table_rows game >"$work/after.rows"
expect_same "$work/full.rows" "$work/after.rows" "a lost COMMIT that was committed left another table"
lost_commit commit-lost-alone "$work/mixed.map" 2 "); connecting again failed: Lost connection to server at 'handshake: reading initial communication packet'"
grep -qF ", so the table's state is unknown (it may have been changed meanwhile): run zmap db diff" "$work/err" \
    || fail "lost COMMIT without reconnection: $(cat "$work/err")"
[ "$(sql game -e "SELECT COUNT(*) FROM zandrel_locations")" = 116 ] || fail "the COMMIT of the third push did not reach the server"
# With -p the password is asked for again before reconnecting.
# The designer has rights on the game's database only: enough to end and watch their own
# session.
sql -e "CREATE USER designer@localhost IDENTIFIED BY 'Secr3t-pw'; GRANT ALL ON game.* TO designer@localhost"
proxy_start commit-lost
set +e
TTY_PASSWORD=Secr3t-pw "$tty_run" "$work/cmdline" "$zmap" db push "$work/full.map" --allow-removals \
    --allow-cascade -p --host=127.0.0.1 --port="$proxy_port" --user=designer --database=game \
    >"$work/out" 2>&1
status=$?
set -e
proxy_stop
[ "$status" = 0 ] || fail "a lost COMMIT with -p: status $status: $(cat "$work/out")"
[ "$(grep -o "Enter password: " "$work/out" | wc -l)" = 2 ] || fail "a lost COMMIT with -p: not asked again: $(cat "$work/out")"
grep -qF "the push was committed" "$work/out" || fail "a lost COMMIT with -p: $(cat "$work/out")"
echo "a lost COMMIT is found committed, not committed, or unknown"

mariadb_server_stop
echo PASS
