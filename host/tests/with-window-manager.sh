#!/usr/bin/env bash
# Runs a command on $DISPLAY with a window manager beside it, which ends with the command.
set -uo pipefail
openbox --sm-disable --config-file /dev/null > /dev/null 2>&1 &
manager=$!
for _ in $(seq 1 50); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2> /dev/null | grep -q 'window id' && break
    sleep 0.1
done
"$@"
status=$?
kill "$manager" 2> /dev/null
wait "$manager" 2> /dev/null
exit "$status"
