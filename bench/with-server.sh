#!/usr/bin/env bash
# Runs a gateway benchmark script against a fresh kestrun-server on loopback with its own data folder:
#   bench/with-server.sh SCRIPT.mjs [arguments...]   (the script gets the origin and the server's pid first)
set -euo pipefail
cd "$(dirname "$0")/.."
bin="${KESTRUN_SERVER_BIN:-build/server/kestrun-server}"
[[ -x "$bin" ]] || scripts/build.sh
ulimit -n "$(ulimit -Hn)"  # one descriptor per connection on each side

data=$(mktemp -d /tmp/kestrun-bench.XXXXXX)
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
origin="http://127.0.0.1:$port"
# Scripts read the metrics with this token (KESTRUN_METRICS_TOKEN reaches both the server and the script).
export KESTRUN_METRICS_TOKEN="${KESTRUN_METRICS_TOKEN:-bench-metrics}"
"$bin" --listen "127.0.0.1:$port" --data-dir "$data" --log-level warn \
    --auth-rate-per-address 0 --auth-rate-per-account 0 --message-rate 0 --upload-rate 0 --link-preview-rate 0 \
        --friend-request-rate 0 --gateway-frame-rate 0 --gateway-connections-per-user 0 \
        --unauthenticated-connections-per-address 0 &
server=$!
trap 'kill "$server"; wait "$server" 2> /dev/null; rm -rf "$data"' EXIT
until curl -sf "$origin/api/healthz" > /dev/null; do sleep 0.1; done
script="$1"
shift
node "$script" "$origin" "$server" "$@"
