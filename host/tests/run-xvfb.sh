#!/usr/bin/env bash
# Runs the desktop host's window tests: the real kestrun (its test build) and Debian's Chromium on a private
# X server (Xvfb) with a window manager (minimise and restore need one) and a private session bus
# (single-instance guard, notifications), inside a network namespace with only loopback: the embedded
# client calls its backend at the address it was built for, which is free there. Writes JUnit XML and
# screenshots to $JUNIT_DIR (default test-results/). KESTRUN_BUILD_DIR selects the CMake build folder
# (default build/).
set -uo pipefail
cd "$(dirname "$0")/../.."
build="${KESTRUN_BUILD_DIR:-build}"
results="${JUNIT_DIR:-$PWD/test-results}"
mkdir -p "$results"
export KESTRUN_XVFB_ARTIFACTS="$results"
exec e2e/voice/in-namespace.sh xvfb-run -a -s "-screen 0 1600x1000x24 -nolisten tcp" \
    dbus-run-session -- host/tests/with-window-manager.sh \
    "$build/host/tests/kestrun-host-xvfb-tests" --gtest_output="xml:$results/host-xvfb.xml" "$@"
