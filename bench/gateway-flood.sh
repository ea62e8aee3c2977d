#!/usr/bin/env bash
# Gateway flood benchmark against a fresh kestrun-server on loopback: connections that never read and ask for a
# large history again and again; the server's memory at the start, at the peak and 30 s after they closed
# (see gateway-flood.mjs). KESTRUN_BENCH_SERVER_ARGS adds server flags, e.g. "--database postgresql://…".
#   bench/gateway-flood.sh [seconds=20] [few=3] [many=30] [users=10] [channels=1]
exec "$(dirname "$0")/with-server.sh" bench/gateway-flood.mjs "${1:-20}" "${2:-3}" "${3:-30}" "${4:-10}" "${5:-1}"
