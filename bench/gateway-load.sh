#!/usr/bin/env bash
# Gateway load benchmark against a fresh kestrun-server on loopback (see gateway-load.mjs for what it reports).
#   bench/gateway-load.sh [connections=10000] [messages-per-second=20] [seconds=10] [users=50]
exec "$(dirname "$0")/with-server.sh" bench/gateway-load.mjs "${1:-10000}" "${2:-20}" "${3:-10}" "${4:-50}"
