#!/usr/bin/env bash
# Screen-capture benchmark: kestrun-capture publishes an Xvfb screen to the real voice server and Chromium
# receives it; reports the capture program's CPU share and the delay from drawing a frame to decoding it,
# at 1280x720 30 fps and 1920x1080 60 fps (see capture-bench.mjs). Runs in a network namespace of its own,
# like the voice tests, so it needs root.
#   bench/capture/run.sh [seconds=15]
# KESTRUN_BUILD_DIR selects the build folder (default build/).
set -euo pipefail
cd "$(dirname "$0")/../.."
build="${KESTRUN_BUILD_DIR:-build}"
[[ -x "$build/host/kestrun-capture" ]] || ninja -C "$build" kestrun-capture
export KESTRUN_CAPTURE_BIN="$PWD/$build/host/kestrun-capture"
exec e2e/voice/in-namespace.sh node bench/capture/capture-bench.mjs "${1:-15}"
