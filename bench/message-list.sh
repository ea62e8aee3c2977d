#!/usr/bin/env bash
# Message list benchmark in headless Chromium (see message-list.mjs for what it reports).
#   bench/message-list.sh [messages=10000]
set -euo pipefail
cd "$(dirname "$0")/.."
[[ -d node_modules ]] || npm ci
out=build/bench-message-list
# The page is built again whenever the client or the page changed since the last build.
if [[ ! -f "$out/index.html" ]] || [[ -n "$(find client/chat client/core client/shell client/assets bench/message-list -newer "$out/index.html" -type f -print -quit)" ]]; then
    BENCH_OUT_DIR="$PWD/$out" npx vite build --config bench/message-list/vite.config.mjs
fi
node bench/message-list.mjs "$out" "${1:-10000}"
