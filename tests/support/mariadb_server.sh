# A private MariaDB server for one test run, sourced by the tests that need one:
#
#   source mariadb_server.sh
#   mariadb_server_setup                 # a fresh work directory and data directory
#   mariadb_server_start [OPTION...]     # mariadbd on its own socket, no TCP; waits until ready
#   mariadb_tcp=1; mariadb_server_start  # ... and on 127.0.0.1:$mariadb_port, a free port
#   "${mariadb_client[@]}" -e 'SELECT 1' # the client as root on that socket
#   mariadb_server_kill                  # SIGKILL, as a crash would
#   mariadb_server_stop                  # a clean shutdown, which must end within the timeout
#
# $mariadb_work is the run's directory (removed at exit, the server killed on any way out),
# $mariadb_socket the socket. A run killed outright leaves its directory and perhaps its server
# behind; the next setup ends such a server and removes the directory, but never touches one
# whose run is still going.

mariadb_startup_timeout=${MARIADB_STARTUP_TIMEOUT:-60}
mariadb_work=
mariadb_socket=
mariadb_server_pid=
mariadb_client=()
mariadb_as_user=()
mariadb_tcp=
mariadb_port=

# A TCP port of 127.0.0.1 that nothing listens on now.
mariadb_free_port() {
    /usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

fail() {
    echo "FAIL: $*" >&2
    if [ -n "$mariadb_work" ] && [ -f "$mariadb_work/server.log" ]; then
        # A crash report (the query, then the stack) is longer than the last lines.
        if grep -q "got signal" "$mariadb_work/server.log"; then
            echo "--- server log (from its crash) ---" >&2
            sed -n '/got signal/,$p' "$mariadb_work/server.log" | head -n 80 >&2
        else
            echo "--- server log (last lines) ---" >&2
            tail -n 20 "$mariadb_work/server.log" >&2
        fi
    fi
    exit 1
}

mariadb_server_cleanup() {
    if [ -n "$mariadb_server_pid" ] && kill -0 "$mariadb_server_pid" 2>/dev/null; then
        kill -TERM "$mariadb_server_pid" 2>/dev/null || true
        for _ in $(seq 50); do
            kill -0 "$mariadb_server_pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -KILL "$mariadb_server_pid" 2>/dev/null || true
        wait "$mariadb_server_pid" 2>/dev/null || true
    fi
    [ -n "$mariadb_work" ] && rm -rf "$mariadb_work"
}

mariadb_server_setup() {
    # Each run works in a fresh directory with a short name (a socket path must stay short).
    local tmp_root=${TMPDIR:-/tmp} old owner old_server
    for old in "$tmp_root"/mapeditor-mariadb.*; do
        # Another run may remove its directory at any moment: a file gone meanwhile means the
        # directory is no leftover to clean.
        owner=$(cat "$old/owner.pid" 2>/dev/null) || continue
        kill -0 "$owner" 2>/dev/null && continue
        if old_server=$(cat "$old/mysqld.pid" 2>/dev/null); then
            # Only a server started on that very directory, not whatever now has its number.
            if tr '\0' ' ' <"/proc/$old_server/cmdline" 2>/dev/null | grep -qF -- "--datadir=$old/data"; then
                kill -KILL "$old_server" 2>/dev/null || true
            fi
        fi
        rm -rf "$old" 2>/dev/null || true
    done
    mariadb_work=$(mktemp -d "$tmp_root/mapeditor-mariadb.XXXXXX")
    echo $$ >"$mariadb_work/owner.pid"
    trap mariadb_server_cleanup EXIT
    trap 'exit 130' INT TERM
    # As root the server refuses to run unless told to run as root.
    if [ "$(id -u)" -eq 0 ]; then
        mariadb_as_user=(--user=root)
    fi
    # The bootstrap server has been seen to crash on a heavily loaded machine before it wrote
    # anything of ours; a second attempt on a fresh data directory tells that from a real fault.
    local attempt
    for attempt in 1 2; do
        rm -rf "$mariadb_work/data"
        mariadb-install-db --no-defaults --datadir="$mariadb_work/data" "${mariadb_as_user[@]}" \
            --auth-root-authentication-method=normal --skip-test-db --skip-name-resolve \
            >"$mariadb_work/install.log" 2>&1 && break
        echo "mariadb-install-db failed (attempt $attempt):" >&2
        tail -n 20 "$mariadb_work/install.log" >&2
        [ "$attempt" -lt 2 ] || fail "mariadb-install-db failed"
    done
    mariadb_socket=$mariadb_work/mysqld.sock
    mariadb_client=(mariadb --no-defaults --socket="$mariadb_socket" --user=root)
}

# Durability is off unless asked for: a throw-away server needs none, and without it 10,000
# single-row commits load in a moment. Options given here come after the defaults and win over
# them, e.g. --innodb-flush-log-at-trx-commit=1.
mariadb_server_start() {
    local attempt networking=(--skip-networking)
    for attempt in 1 2 3; do
        if [ -n "$mariadb_tcp" ]; then
            # The port kept over a restart, unless another program took it meanwhile.
            [ -n "$mariadb_port" ] && [ "$attempt" = 1 ] || mariadb_port=$(mariadb_free_port)
            networking=(--port="$mariadb_port" --bind-address=127.0.0.1)
        fi
        : >"$mariadb_work/server.log"
        mariadbd --no-defaults --datadir="$mariadb_work/data" "${mariadb_as_user[@]}" \
            --socket="$mariadb_socket" "${networking[@]}" --pid-file="$mariadb_work/mysqld.pid" \
            --log-error="$mariadb_work/server.log" --skip-log-bin \
            --innodb-flush-log-at-trx-commit=0 --innodb-doublewrite=0 \
            --innodb-buffer-pool-size=32M --innodb-log-file-size=16M "$@" \
            >/dev/null 2>&1 &
        mariadb_server_pid=$!
        local deadline=$((SECONDS + mariadb_startup_timeout))
        until "${mariadb_client[@]}" -e 'SELECT 1' >/dev/null 2>&1; do
            if ! kill -0 "$mariadb_server_pid" 2>/dev/null; then
                # The free port taken by another program in the meantime: another one.
                if [ -n "$mariadb_tcp" ] && grep -q "Address already in use" "$mariadb_work/server.log"; then
                    continue 2
                fi
                fail "the server ended during start-up"
            fi
            [ "$SECONDS" -lt "$deadline" ] || fail "the server was not ready after ${mariadb_startup_timeout} s"
            sleep 0.2
        done
        if [ -n "$mariadb_tcp" ]; then
            [ "$("${mariadb_client[@]}" -N -B -e 'SELECT @@port, @@bind_address')" = "$mariadb_port	127.0.0.1" ] \
                || fail "the server does not listen on 127.0.0.1:$mariadb_port"
        else
            [ "$("${mariadb_client[@]}" -N -B -e 'SELECT @@skip_networking')" = 1 ] || fail "the server listens on TCP"
        fi
        return 0
    done
    fail "no free TCP port for the server"
}

mariadb_server_kill() {
    kill -KILL "$mariadb_server_pid"
    wait "$mariadb_server_pid" 2>/dev/null || true
    mariadb_server_pid=
}

mariadb_server_stop() {
    kill -TERM "$mariadb_server_pid"
    for _ in $(seq "$((mariadb_startup_timeout * 10))"); do
        kill -0 "$mariadb_server_pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$mariadb_server_pid" 2>/dev/null && fail "the server did not stop"
    wait "$mariadb_server_pid" 2>/dev/null || true
    mariadb_server_pid=
}
