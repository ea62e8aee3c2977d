#!/usr/bin/env bash
# Runs the desktop host's window tests: the real kestrun on a private X server (Xvfb) and a private session
# bus (single-instance guard, notifications). Writes JUnit XML and screenshots to $JUNIT_DIR (default
# test-results/). KESTRUN_BUILD_DIR selects the CMake build folder (default build/).
set -uo pipefail
cd "$(dirname "$0")/../.."
build="${KESTRUN_BUILD_DIR:-build}"
results="${JUNIT_DIR:-$PWD/test-results}"
mkdir -p "$results"
export KESTRUN_XVFB_ARTIFACTS="$results"
exec xvfb-run -a -s "-screen 0 1600x1000x24 -nolisten tcp" \
    dbus-run-session -- "$build/host/tests/kestrun-host-xvfb-tests" --gtest_output="xml:$results/host-xvfb.xml" "$@"
