# The one way the shell tests wait: on what is awaited, polled, with a time limit. Sourced.

# wait_for [-p PID] [-i PAUSE] SECONDS COMMAND...: runs COMMAND every PAUSE seconds (default
# 0.05) until it succeeds; fails after SECONDS, or at once when the process PID has ended. A
# caller names what it waited for:
#   wait_for 10 test -s "$work/port" || fail "the proxy did not start"
# A longer pause is for what must rest between reads, such as InnoDB's transaction tables in
# information_schema, which the server refreshes only once they have gone unread for 0.1 s.
wait_for() {
    local pid= pause=0.05
    while [ "$1" = -p ] || [ "$1" = -i ]; do
        if [ "$1" = -p ]; then
            pid=$2
        else
            pause=$2
        fi
        shift 2
    done
    local deadline=$((SECONDS + $1))
    shift
    until "$@"; do
        [ $SECONDS -lt $deadline ] || return 1
        [ -z "$pid" ] || kill -0 "$pid" 2>/dev/null || return 1
        sleep "$pause"
    done
}
