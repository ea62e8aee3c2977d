#!/usr/bin/env bash
# Measures the throughput of POST /api/auth/login and GET /api/users/me against a fresh kestrun-server
# on loopback, with wrk. Rate limits are switched off for the measurement.
#   bench/auth-throughput.sh [seconds] [connections]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-10}"
connections="${2:-16}"
command -v wrk > /dev/null || apt-get install -y -qq wrk > /dev/null
[[ -x build/server/kestrun-server ]] || scripts/build.sh

data=$(mktemp -d /tmp/kestrun-bench.XXXXXX)
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
origin="http://127.0.0.1:$port"
./build/server/kestrun-server --listen "127.0.0.1:$port" --data-dir "$data" --log-level warn \
    --auth-rate-per-address 0 --auth-rate-per-account 0 --message-rate 0 --upload-rate 0 --link-preview-rate 0 \
        --friend-request-rate 0 --gateway-frame-rate 0 --gateway-connections-per-user 0 \
        --unauthenticated-connections-per-address 0 &
server=$!
trap 'kill "$server"; wait "$server" 2> /dev/null; rm -rf "$data"' EXIT
until curl -sf "$origin/api/healthz" > /dev/null; do sleep 0.1; done

account='{"username":"bench","email":"bench@example.org","password":"benchmark-passwort"}'
token=$(curl -sf -H 'Content-Type: application/json' -d "$account" "$origin/api/auth/register" |
    python3 -c 'import json, sys; print(json.load(sys.stdin)["token"])')

script=$(mktemp /tmp/kestrun-bench-login.XXXXXX.lua)
cat > "$script" << 'LUA'
wrk.method = "POST"
wrk.headers["Content-Type"] = "application/json"
wrk.body = '{"email":"bench@example.org","password":"benchmark-passwort"}'
LUA
echo "== POST /api/auth/login (Argon2id verification per request), ${seconds}s, $connections connections"
wrk -t 2 -c "$connections" -d "${seconds}s" -s "$script" "$origin/api/auth/login"
rm -f "$script"
echo
echo "== GET /api/users/me, ${seconds}s, $connections connections"
wrk -t 2 -c "$connections" -d "${seconds}s" -H "Authorization: Bearer $token" "$origin/api/users/me"
