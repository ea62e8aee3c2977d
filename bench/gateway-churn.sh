#!/usr/bin/env bash
# Gateway churn benchmark against a fresh kestrun-server on loopback: the server's memory before and after many
# authenticated connections that follow a channel were opened and closed (see gateway-churn.mjs).
#   bench/gateway-churn.sh [cycles=10000] [concurrent=100] [users=50]
set -euo pipefail
cd "$(dirname "$0")/.."
bin="${KESTRUN_SERVER_BIN:-build/server/kestrun-server}"
[[ -x "$bin" ]] || scripts/build.sh
ulimit -n "$(ulimit -Hn)"  # one descriptor per connection on each side

data=$(mktemp -d /tmp/kestrun-bench.XXXXXX)
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
origin="http://127.0.0.1:$port"
"$bin" --listen "127.0.0.1:$port" --data-dir "$data" --log-level warn \
    --auth-rate-per-address 0 --auth-rate-per-account 0 &
server=$!
trap 'kill "$server"; wait "$server" 2> /dev/null; rm -rf "$data"' EXIT
until curl -sf "$origin/api/healthz" > /dev/null; do sleep 0.1; done
node bench/gateway-churn.mjs "$origin" "$server" "${1:-10000}" "${2:-100}" "${3:-50}"
