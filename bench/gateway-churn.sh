#!/usr/bin/env bash
# Gateway churn benchmark against a fresh kestrun-server on loopback: the server's memory before and after many
# authenticated connections that follow a channel were opened and closed (see gateway-churn.mjs).
#   bench/gateway-churn.sh [cycles=10000] [concurrent=100] [users=50]
exec "$(dirname "$0")/with-server.sh" bench/gateway-churn.mjs "${1:-10000}" "${2:-100}" "${3:-50}"
