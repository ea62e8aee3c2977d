#!/usr/bin/env bash
# The browser that the desktop host under test starts (through KESTRUN_BROWSER): Debian's Chromium with what
# the voice tests' network namespace needs on top of the host's own switches. Only loopback exists there, and
# Chromium leaves loopback out of WebRTC's candidates unless told; and the page script's clicks are no user's
# gesture, while the host's page has to play the room's sound all the same.
set -euo pipefail
exec "${CHROMIUM_PATH:-/usr/bin/chromium}" --allow-loopback-in-peer-connection \
    --autoplay-policy=no-user-gesture-required "$@"
