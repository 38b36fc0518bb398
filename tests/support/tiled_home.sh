#!/usr/bin/env bash
# The one way the tests and benchmarks start a program of Tiled (tiled, tmxrasterizer): in a
# private home whose configuration turns off all that Tiled would fetch or ask at start, so it
# reads no settings of the user's, leaves nothing behind and reaches no host.
#
#   tests/support/tiled_home.sh DIR      makes DIR that home and prints its environment,
#                                        one NAME=VALUE a line, for `env -i`
#
# Tiled 1.8 reads its settings from $XDG_CONFIG_HOME/mapeditor.org/tiled.conf and writes them
# back at exit (RunCount counts the starts). Without "DisplayNews=false" and
# "CheckForUpdates=false" in [Install] it looks up its news host at every start. FirstRun set
# marks the first start as past; a patron and a far reminder date keep the donation prompt
# away.
set -euo pipefail
if [[ $# -ne 1 ]]; then
    echo "usage: tiled_home.sh DIR" >&2
    exit 2
fi
mkdir -p "$1"
home=$(cd "$1" && pwd)
mkdir -p "$home"/{config/mapeditor.org,data,cache,state,runtime}
chmod 700 "$home/runtime"
cat > "$home/config/mapeditor.org/tiled.conf" << 'CONF'
[Install]
DisplayNews=false
CheckForUpdates=false
FirstRun=2020-01-01
RunCount=1
IsPatron=true
DonationDialogTime=2999-12-31
CONF
printf '%s\n' \
    "PATH=/usr/bin:/bin" \
    "HOME=$home" \
    "XDG_CONFIG_HOME=$home/config" \
    "XDG_DATA_HOME=$home/data" \
    "XDG_CACHE_HOME=$home/cache" \
    "XDG_STATE_HOME=$home/state" \
    "XDG_RUNTIME_DIR=$home/runtime" \
    "QT_QPA_PLATFORM=offscreen" \
    "LANG=C.UTF-8"
