#!/usr/bin/env bash
# Presence storm benchmark: for each user count, a fresh kestrun-server on loopback whose users (each in 1 to
# 3 of 20 servers, some of them friends) all reconnect at once; prints the frames and bytes that brought and
# the time until every client shows the right users online (see presence-storm.mjs).
#   bench/presence-storm.sh [users...]        (default: 125 250 500 2000; KESTRUN_BENCH_SERVERS=20)
# Pin it like the figures in bench/compare.md: taskset -c 12,13 bench/presence-storm.sh
set -euo pipefail
counts=("$@")
[[ ${#counts[@]} -gt 0 ]] || counts=(125 250 500 2000)
for users in "${counts[@]}"; do
    "$(dirname "$0")/with-server.sh" bench/presence-storm.mjs "$users" "${KESTRUN_BENCH_SERVERS:-20}"
done
