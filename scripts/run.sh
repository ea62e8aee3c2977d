#!/usr/bin/env bash
# Sets up, builds and starts kestrun-server on http://127.0.0.1:8080 with SQLite in ./data, and beside it the
# voice server on 127.0.0.1:7880 with keys made in the data folder on first run. Stopping this script (Ctrl+C,
# SIGTERM) stops both. Further arguments go to kestrun-server (see ./build/server/kestrun-server --help).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh

data="${KESTRUN_DATA_DIR:-./data}"
for ((i = 1; i <= $#; i++)); do
    case "${!i}" in
    --data-dir=*) data="${!i#--data-dir=}" ;;
    --data-dir) next=$((i + 1)) && data="${!next}" ;;
    esac
done
mkdir -p "$data"
scripts/voice-server.sh keys "$data"

scripts/voice-server.sh run "$data" > "$data/voice/server.log" 2>&1 &
voice=$!
server=
stop() {
    [[ -n "$server" ]] && kill "$server" 2> /dev/null && wait "$server" 2> /dev/null
    kill "$voice" 2> /dev/null && wait "$voice" 2> /dev/null
}
trap stop EXIT
trap 'exit 0' INT TERM
until curl -sf http://127.0.0.1:7880/ > /dev/null; do
    kill -0 "$voice" 2> /dev/null || { echo "The voice server did not start:" >&2; cat "$data/voice/server.log" >&2; exit 1; }
    sleep 0.2
done
echo "voice server listening on ws://127.0.0.1:7880"

./build/server/kestrun-server --web-root client/dist --voice-api-key "$(cat "$data/voice/api-key")" \
    --voice-api-secret-file "$data/voice/api-secret" "$@" &
server=$!
wait "$server"
