#!/usr/bin/env bash
# "zmap db push|diff --world" and "--ids" on a private MariaDB server: regions of one table,
# each pushed without touching the rows of the others or the players standing in them
# (triggers count every row written), rows outside every range left alone and counted by diff, the
# refusals that come before connecting, and a server killed in the middle of a world's push.
#
# Usage: world_db_test.sh ZMAP FIXTURE_EXPORT TTY_RUN SCHEMA
set -euo pipefail
source "$(dirname "$0")/../db/db_test_lib.sh" "$@"
mariadb_server_start --innodb-flush-log-at-trx-commit=1

# Three regions: north numbered from 1, south from 20001, east from 40001.
w=$work/world
mkdir -p "$w/maps"
"$zmap" new "$w/north.map" --name North --width 20 --height 10
"$zmap" new "$w/maps/south.map" --name South --width 30 --height 12 --start 20001
"$zmap" new "$w/east.map" --name East --width 15 --height 15 --start 40001
cat >"$w/z.world" <<'WORLD'
[world]
name = Zandrel
[region north]
map = north.map
ids = 1-10000
at = 0,0
[region south]
map = maps/south.map
ids = 20001-30000
at = 0,10
[region east]
map = east.map
ids = 40001-50000
at = 30,0
WORLD
# The same map with one tile changed: cell (5, 5) from an ice copy, one row's image.
changed_copy() { # MAP OUT
    cp "$1" "$work/ice.map"
    "$zmap" template "$work/ice.map" ice
    cp "$1" "$2"
    "$zmap" copy "$work/ice.map" "$2" --region 5,5,5,5
}
world_push() { "$zmap" db push --defaults-file="$work/zmap.cnf" --world "$w/z.world" "$@"; }
world_diff() { "$zmap" db diff --defaults-file="$work/zmap.cnf" --world "$w/z.world" "$@"; }
count() { sql game -e "SELECT COUNT(*) FROM zandrel_locations WHERE $1"; }
rows_where() { sql game -e "SELECT * FROM zandrel_locations WHERE $1 ORDER BY id"; }

sql -e "CREATE DATABASE game"
sql game <"$schema"
north=$("$zmap" info "$w/north.map" | sed -n 's/^locations: //p')
south=$("$zmap" info "$w/maps/south.map" | sed -n 's/^locations: //p')
east=$("$zmap" info "$w/east.map" | sed -n 's/^locations: //p')

# The whole world into an empty table beside five rows of no region: one plan, the five
# counted and left alone.
sql game -e "INSERT INTO zandrel_locations VALUES
    (90001,'x',0,0,0,0,0,0,0,0,'i',0,'n','y',''), (90002,'x',0,0,0,0,0,0,0,0,'i',0,'n','y',''),
    (90003,'x',0,0,0,0,0,0,0,0,'i',0,'n','y',''), (90004,'x',0,0,0,0,0,0,0,0,'i',0,'n','y',''),
    (10001,'between',0,0,0,0,0,0,0,0,'i',0,'n','y','')"
world_push >"$work/out" || fail "push of the world: $(cat "$work/out")"
expect_output "$work/out" "$((north + south + east)) added, 0 changed, 0 removed, 0 left as they were" "world push"
expect_output "$work/out" "the rows outside the world's ranges are left alone" "world push"
# diff, and push --dry-run, count them.
world_diff >"$work/out" || fail "diff after the world push: $(cat "$work/out")"
expect_output "$work/out" "5 rows outside the world's ranges are left alone" "world diff"
world_push --dry-run >"$work/out" || fail "push --dry-run after the world push"
expect_output "$work/out" "5 rows outside the world's ranges are left alone" "world push --dry-run"
# The table now holds exactly the world's scripts and the five.
"$zmap" sql --world "$w/z.world" -o "$work/world.sql"
sql -e "CREATE DATABASE client"
sql client <"$schema"
sql client <"$work/world.sql"
sql client -e "SELECT * FROM zandrel_locations ORDER BY id" >"$work/client.rows"
rows_where "id < 90000 AND id <> 10001" >"$work/game.rows"
expect_same "$work/client.rows" "$work/game.rows" "push --world and the client loading sql --world differ"
echo "push --world gives the table of sql --world and counts the rows outside"

# A table that does not keep what push writes (a trigger changes one description) is caught by
# the read-back of the whole world before the commit, and stays empty.
sql -e "CREATE DATABASE faulty"
sql faulty <"$schema"
sql faulty -e "CREATE TRIGGER tamper BEFORE INSERT ON zandrel_locations FOR EACH ROW
    SET NEW.description = IF(NEW.id = 20005, 'tampered', NEW.description)"
refused "a table that changes a row" "the table does not read back what was written: column 2 (\`description\`) of location 20005 reads \"tampered\" instead of" faulty --world "$w/z.world"
[ "$(sql faulty -e "SELECT COUNT(*) FROM zandrel_locations")" = 0 ] || fail "a refused world push left rows"

# The game around the table: players standing in every region and outside, and triggers that
# count every row written.
sql game -e "
    CREATE TABLE players (n INT PRIMARY KEY AUTO_INCREMENT, loc INT NOT NULL,
        FOREIGN KEY (loc) REFERENCES zandrel_locations (id) ON DELETE CASCADE) ENGINE=InnoDB;
    INSERT INTO players (loc) SELECT id FROM zandrel_locations ORDER BY id;"
count_writes game
all_players=$(players)

# One region pushed: south with one change, by --region and by --ids. The others' rows, and
# every player, stay; exactly one row is written.
rows_where "id NOT BETWEEN 20001 AND 30000" >"$work/others.before"
cp "$w/maps/south.map" "$work/south.orig"
changed_copy "$work/south.orig" "$w/maps/south.map"
set +e
world_diff --region south >"$work/out"
status=$?
set -e
[ "$status" = 1 ] || fail "diff --region of one change exits with $status"
expect_output "$work/out" "0 added, 1 changed, 0 removed, $((south - 1)) left as they were" "diff --region"
expect_output "$work/out" "$((north + east + 5)) rows outside the ranges of south are left alone" "diff --region"
grep -q '^changed 20' "$work/out" || fail "diff --region does not list the change: $(cat "$work/out")"
world_push --region south --allow-removals --allow-cascade >"$work/out" || fail "push --region: $(cat "$work/out")"
expect_output "$work/out" "0 added, 1 changed, 0 removed, $((south - 1)) left as they were" "push --region"
[ "$(writes)" = "delete 0, insert 0, update 1" ] || fail "push --region of one change wrote: $(writes)"
[ "$(players)" = "$all_players" ] || fail "push --region lost players: $(players) of $all_players left"
rows_where "id NOT BETWEEN 20001 AND 30000" >"$work/others.after"
expect_same "$work/others.before" "$work/others.after" "push --region changed rows of other regions"
# Back by --ids, without a world file: the map alone as its range.
"$zmap" db push --defaults-file="$work/zmap.cnf" "$work/south.orig" --ids 20001-30000 \
    --allow-removals --allow-cascade >"$work/out" || fail "push --ids: $(cat "$work/out")"
expect_output "$work/out" "0 added, 1 changed, 0 removed, $((south - 1)) left as they were" "push --ids"
expect_output "$work/out" "the rows outside IDs 20001-30000 are left alone" "push --ids"
[ "$(writes)" = "delete 0, insert 0, update 1" ] || fail "push --ids of one change wrote: $(writes)"
[ "$(players)" = "$all_players" ] || fail "push --ids lost players"
cp "$work/south.orig" "$w/maps/south.map"
# Without a range, the very push that once emptied the other regions is refused by consent.
refused "a region's map without --ids" "push would remove $((north + east + 5)) locations" game "$w/maps/south.map"
echo "one region's push writes its one change and leaves the other regions and their players alone"

# Two regions of three, and removals inside a region: north becomes sea, without locations.
rows_where "id BETWEEN 40001 AND 50000 OR id > 50000 OR id = 10001" >"$work/others.before"
cp "$w/north.map" "$work/north.orig"
"$zmap" template "$w/north.map" sea
"$zmap" number "$w/north.map" # water gets no ID
gone=$north
refused "a removal without consent" "push would remove $gone locations" game --world "$w/z.world" --region north --region south
world_push --region south --region north --allow-removals --allow-cascade >"$work/out" \
    || fail "push of two regions: $(cat "$work/out")"
expect_output "$work/out" "the rows outside the ranges of north, south are left alone" "two regions"
expect_output "$work/out" "0 added, 0 changed, $gone removed, $south left as they were" "two regions"
[ "$(writes)" = "delete $gone, insert 0, update 0" ] || fail "two regions wrote: $(writes)"
[ "$(players)" = "$((all_players - gone))" ] || fail "only the players of removed locations may go: $(players)"
rows_where "id BETWEEN 40001 AND 50000 OR id > 50000 OR id = 10001" >"$work/others.after"
expect_same "$work/others.before" "$work/others.after" "push of two regions changed the third"
cp "$work/north.orig" "$w/north.map"
world_push >/dev/null
writes >/dev/null
all_players=$(players)
echo "--region twice pushes those two regions in one plan"

# A studio's deployer has the grants a studio really gives: rows of the table, and a look at
# the tables that refer to it. The referring keys come from KEY_COLUMN_USAGE for such a user.
sql -e "CREATE USER studio@localhost;
    GRANT SELECT, INSERT, UPDATE, DELETE ON game.zandrel_locations TO studio@localhost;
    GRANT SELECT ON game.players TO studio@localhost"
printf '[client]\nsocket=%s\nuser=studio\ndatabase=game\n' "$mariadb_socket" >"$work/studio.cnf"
# North's players again, gone with its locations above.
sql game -e "INSERT INTO players (loc) SELECT id FROM zandrel_locations WHERE id BETWEEN 1 AND 10000"
all_players=$(players)
studio_push() { "$zmap" db push --defaults-file="$work/studio.cnf" "$@"; }
# One region's change: only its row is written, the other regions and every player stay.
rows_where "id NOT BETWEEN 20001 AND 30000" >"$work/others.before"
changed_copy "$work/south.orig" "$w/maps/south.map"
studio_push --world "$w/z.world" --region south >"$work/out" \
    || fail "the studio's push --region: $(cat "$work/out")"
expect_output "$work/out" "0 added, 1 changed, 0 removed, $((south - 1)) left as they were" "studio push"
[ "$(writes)" = "delete 0, insert 0, update 1" ] || fail "the studio's push of one change wrote: $(writes)"
[ "$(players)" = "$all_players" ] || fail "the studio's push lost players"
rows_where "id NOT BETWEEN 20001 AND 30000" >"$work/others.after"
expect_same "$work/others.before" "$work/others.after" "the studio's push changed rows of other regions"
studio_push "$work/south.orig" --ids 20001-30000 >"$work/out" || fail "the studio's push --ids: $(cat "$work/out")"
[ "$(writes)" = "delete 0, insert 0, update 1" ] || fail "the studio's push --ids wrote: $(writes)"
cp "$work/south.orig" "$w/maps/south.map"
# Removals whose players the server would delete: refused without --allow-cascade, nothing
# written, every player still there.
"$zmap" template "$w/north.map" sea
"$zmap" number "$w/north.map"
rows_where "1" >"$work/before.rows"
run studio_push --world "$w/z.world" --region north --allow-removals
[ "$status" = 2 ] || fail "the studio's cascading push: exit status $status: $(cat "$work/err")"
grep -qF "push would make the server delete or change rows of other tables: $north rows of \`game\`.\`players\` (\`loc\`, ON DELETE CASCADE); give --allow-cascade" "$work/err" \
    || fail "the studio's cascading push: message $(cat "$work/err")"
rows_where "1" >"$work/after.rows"
expect_same "$work/before.rows" "$work/after.rows" "the studio's refused push changed the table"
[ "$(writes)" = "delete 0, insert 0, update 0" ] || fail "the studio's refused push wrote: $(writes)"
[ "$(players)" = "$all_players" ] || fail "the studio's refused push lost players"
cp "$work/north.orig" "$w/north.map"
echo "a studio's deployer pushes one region, and is refused a cascade without --allow-cascade"

# Refused before connecting: the option file names a socket where no server is, so any
# refusal here comes before a connection.
cat >"$work/nowhere.cnf" <<CNF
[client]
socket=$work/no-server.sock
user=root
CNF
before_connecting() { # WHAT MESSAGE-PART ARGS...
    local what=$1 part=$2
    shift 2
    run "$zmap" db push --defaults-file="$work/nowhere.cnf" "$@"
    [ "$status" = 2 ] || fail "$what: exit status $status"
    grep -qF -- "$part" "$work/err" || fail "$what: message $(cat "$work/err")"
    echo "refused before connecting: $what"
}
sed 's/^ids = 20001-30000/ids = 20001-20100/' "$w/z.world" >"$w/small.world"
before_connecting "a region's ID outside its range" \
    "zmap: region south: (25, 6): location ID 20101 is outside the region's range 20001-20100 (and 107 more); nothing was written" \
    --world "$w/small.world"
before_connecting "a map's ID outside --ids" "location ID 20001 is outside the region's range 1-10000" \
    "$w/maps/south.map" --ids 1-10000
sed 's/^ids = 40001-50000/ids = 29001-50000/' "$w/z.world" >"$w/overlap.world"
before_connecting "overlapping ranges" "overlap.world: east: its ids 29001-50000 overlap those of south, 20001-30000, so a row's region is not known" \
    --world "$w/overlap.world"
before_connecting "an unknown region" "the world has no region 'west' (its regions: north, south, east)" \
    --world "$w/z.world" --region west
before_connecting "--ids with --world" "options '--ids' and '--world' cannot be used together" \
    --world "$w/z.world" --ids 1-5
before_connecting "a bad range" "invalid --ids '5-1'" "$w/north.map" --ids 5-1
before_connecting "--region without --world" "option '--region' needs '--world'" "$w/north.map" --region north
run "$zmap" db push --defaults-file="$work/nowhere.cnf" --world "$w/z.world"
grep -q "no-server.sock" "$work/err" || fail "a good world did not reach the connection: $(cat "$work/err")"

# A server killed in the middle of a world's push: north's change and south's change and a new
# location of east, whose gap a second session holds, so push has updated rows of two regions
# and waits inside its INSERT. After the crash the table is the old world, never a mix.
rows_where "1" >"$work/before.rows"
cp "$w/north.map" "$work/north.orig"
cp "$w/maps/south.map" "$work/south.orig"
cp "$w/east.map" "$work/east.orig"
changed_copy "$work/north.orig" "$w/north.map"
changed_copy "$work/south.orig" "$w/maps/south.map"
"$zmap" resize "$w/east.map" --width 15 --height 16
"$zmap" number "$w/east.map" --start 40001
new_id=$(( $("$zmap" info "$w/east.map" | sed -n 's/^locations: //p') + 40000 ))
sql game -e "START TRANSACTION; SELECT id FROM zandrel_locations WHERE id = $new_id FOR UPDATE; SELECT SLEEP(120)" >/dev/null 2>&1 &
holder=$!
holding() {
    kill -0 "$holder" 2>/dev/null || fail "the second session ended before taking its lock"
    [ "$(sql -e "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE INFO = 'SELECT SLEEP(120)'")" = 1 ]
}
wait_for 60 holding || fail "the second session never took its lock"
world_push --allow-removals --allow-cascade >"$work/out" 2>"$work/err" &
pusher=$!
waiting_insert() {
    kill -0 "$pusher" 2>/dev/null || fail "push ended before the crash: $(cat "$work/out" "$work/err")"
    # The INSERT comes after the plan's DELETEs and UPDATEs, and cannot pass the held gap.
    [ "$(sql -e "SELECT COUNT(*) FROM information_schema.PROCESSLIST
        WHERE INFO LIKE 'INSERT INTO _zandrel_locations_ VALUES%' AND TIME_MS > 200")" = 1 ]
}
wait_for 60 waiting_insert || fail "push never waited inside its INSERT"
kill_server_reaping
[ "$status" = 2 ] || fail "a world push through a crashed server exits with $status"
mariadb_server_start --innodb-flush-log-at-trx-commit=1
rows_where "1" >"$work/after.rows"
expect_same "$work/before.rows" "$work/after.rows" "a crash in the middle of a world push changed the table"
world_push --allow-removals --allow-cascade >"$work/out" || fail "the world push after the crash: $(cat "$work/out")"
"$zmap" sql --world "$w/z.world" -o "$work/world.sql"
sql -e "DROP DATABASE client; CREATE DATABASE client"
sql client <"$schema"
sql client <"$work/world.sql"
sql client -e "SELECT * FROM zandrel_locations ORDER BY id" >"$work/client.rows"
rows_where "id < 90000 AND id <> 10001" >"$work/game.rows"
expect_same "$work/client.rows" "$work/game.rows" "the world push after the crash left a mix"
echo "a crash in the middle of a world push leaves the old world; the push after it the new one"
echo "PASS"
