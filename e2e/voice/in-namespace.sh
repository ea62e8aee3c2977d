#!/usr/bin/env bash
# Runs a command inside a network namespace of its own that has only loopback: the voice tests' browsers,
# voice server and backend talk WebRTC over 127.0.0.1 there and nothing leaves the machine.
set -euo pipefail
exec unshare --net bash -c 'ip link set lo up && exec "$@"' in-namespace "$@"
