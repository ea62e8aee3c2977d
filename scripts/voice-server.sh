#!/usr/bin/env bash
# The voice server: the LiveKit server, built once from its Go module at a pinned version and kept outside the
# repository, and started on loopback with keys kept in the data folder.
#   scripts/voice-server.sh build                 builds the pinned version unless it is there; prints its path
#   scripts/voice-server.sh keys DATA_DIR         makes DATA_DIR/voice/{keys,api-key,api-secret} once (mode 0600)
#   scripts/voice-server.sh run DATA_DIR [PORT] [NODE_IP] [REDIS]
#                                                 writes the voice server's configuration and runs it in the
#                                                 foreground (signals on 7880, TCP media on 7881, UDP on 7882);
#                                                 with REDIS (host:port) it runs as one node of several that
#                                                 share rooms through that Redis
set -euo pipefail

readonly LIVEKIT_VERSION=v1.13.5
readonly LIVEKIT_MODULE=github.com/livekit/livekit-server/cmd/server
cache="${KESTRUN_CACHE_DIR:-/var/cache/kestrun}"
binary="$cache/livekit-$LIVEKIT_VERSION/server"

build() {
    if [[ ! -x "$binary" ]]; then
        command -v go > /dev/null || { echo "The voice server is built with Go, which is not installed." >&2; exit 1; }
        echo "Building the voice server $LIVEKIT_VERSION (once; it is kept in $(dirname "$binary"))" >&2
        mkdir -p "$(dirname "$binary")"
        GOBIN="$(dirname "$binary")" GOFLAGS=-trimpath go install "$LIVEKIT_MODULE@$LIVEKIT_VERSION" >&2
    fi
    echo "$binary"
}

keys() {
    local folder="$1/voice"
    mkdir -p "$folder"
    chmod 700 "$folder"
    if [[ ! -s "$folder/api-secret" ]]; then
        (
            umask 077
            echo "KR$(python3 -c 'import secrets; print(secrets.token_hex(8))')" > "$folder/api-key"
            python3 -c 'import secrets; print(secrets.token_urlsafe(48))' > "$folder/api-secret"
            echo "$(cat "$folder/api-key"): $(cat "$folder/api-secret")" > "$folder/keys"
        )
    fi
}

run() {
    local data="$1" port="${2:-7880}" nodeIp="${3:-127.0.0.1}" redis="${4:-}"
    keys "$data"
    local folder
    folder="$(cd "$data/voice" && pwd)"
    # Media on loopback by default: one UDP port for all peers and TCP as the fallback, no address discovery.
    # With a public address the server listens on every interface; keep its signalling port behind the proxy.
    local bind="$nodeIp" loopback=true
    [[ "$nodeIp" == 127.* ]] || { bind=0.0.0.0 && loopback=false; }
    cat > "$folder/livekit.yaml" <<CONFIG
port: $port
bind_addresses: ["$bind"]
rtc:
  tcp_port: $((port + 1))
  udp_port: $((port + 2))
  use_external_ip: false
  node_ip: $nodeIp
  enable_loopback_candidate: $loopback
logging:
  level: warn
CONFIG
    if [[ -n "$redis" ]]; then
        printf 'redis:\n  address: %s\n' "$redis" >> "$folder/livekit.yaml"
    fi
    local server
    server="$(build)"
    exec "$server" --config "$folder/livekit.yaml" --key-file "$folder/keys"
}

case "${1:-}" in
build) build ;;
keys) keys "$2" ;;
run) run "${@:2}" ;;
*)
    echo "usage: $0 build | keys DATA_DIR | run DATA_DIR [PORT] [NODE_IP] [REDIS]" >&2
    exit 2
    ;;
esac
