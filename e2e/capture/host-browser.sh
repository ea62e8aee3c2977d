#!/usr/bin/env bash
# The browser that the desktop host under test starts (through KESTRUN_BROWSER): Debian's Chromium with what
# the voice tests' network namespace needs on top of the host's own switches: only loopback exists there, and
# Chromium leaves loopback out of WebRTC's candidates unless told.
set -euo pipefail
exec "${CHROMIUM_PATH:-/usr/bin/chromium}" --allow-loopback-in-peer-connection "$@"
