# The one way the shell tests wait: on what is awaited, polled, with a time limit. Sourced.

# wait_for [-p PID] SECONDS COMMAND...: runs COMMAND every 50 ms until it succeeds; fails after
# SECONDS, or at once when the process PID has ended. A caller names what it waited for:
#   wait_for 10 test -s "$work/port" || fail "the proxy did not start"
wait_for() {
    local pid=
    if [ "$1" = -p ]; then
        pid=$2
        shift 2
    fi
    local deadline=$((SECONDS + $1))
    shift
    until "$@"; do
        [ $SECONDS -lt $deadline ] || return 1
        [ -z "$pid" ] || kill -0 "$pid" 2>/dev/null || return 1
        sleep 0.05
    done
}
