#!/usr/bin/env bash
# The browser that the desktop host under test starts (through KESTRUN_BROWSER): Debian's Chromium with
# what the voice tests' network namespace needs on top of the host's own switches.
#  - Only loopback exists there, and Chromium leaves loopback out of WebRTC's candidates unless told.
#  - The host's page (https://kestrun.invalid) calls the backend and the voice server on 127.0.0.1, which
#    Chromium holds back as local-network access until the user allows it; nobody is there to allow it.
#  - The page script's clicks are no user's gesture, and the room's sound is played without one.
set -euo pipefail
features=LocalNetworkAccessChecks,LocalNetworkAccessChecksWebSockets
arguments=()
merged=0
for argument in "$@"; do
    # Chromium reads only one --disable-features: the host's own list is extended, not replaced.
    if [[ $argument == --disable-features=* ]]; then
        argument="$argument,$features"
        merged=1
    fi
    arguments+=("$argument")
done
((merged)) || arguments+=("--disable-features=$features")
exec "${CHROMIUM_PATH:-/usr/bin/chromium}" --allow-loopback-in-peer-connection \
    --autoplay-policy=no-user-gesture-required "${arguments[@]}"
