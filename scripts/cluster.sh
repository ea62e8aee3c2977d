#!/usr/bin/env bash
# Two kestrun-server nodes on loopback sharing one PostgreSQL, one Redis and one upload folder, behind a
# load balancer (haproxy) that passes WebSockets; two voice servers in their multi-node mode on the same
# Redis when the voice server is built. Everything lives in DIR and is stopped by its pid.
#   scripts/cluster.sh [DIR]          starts the cluster, prints its address and runs until Ctrl-C
#   scripts/cluster.sh start DIR      starts it in the background and prints its address
#   scripts/cluster.sh stop DIR       stops everything the start left running
#   scripts/cluster.sh redis-stop DIR / redis-start DIR
#                                     kills the cluster's Redis (it forgets everything) / starts it again
# Ports from KESTRUN_CLUSTER_PORT (default 19000): the load balancer there, the nodes at +1 and +2,
# PostgreSQL at +32, Redis at +79, the voice servers at +40 and +50 (each with the two next ports for
# media) behind their own balancer at +60.
# Also read: KESTRUN_NODE_EXPIRY_MS (how soon a lost node's users go offline, default 15000),
# KESTRUN_CLUSTER_BALANCE (haproxy's balance: roundrobin by default; "first" keeps every client on the first
# live node), KESTRUN_CLUSTER_VOICE=0 (no voice servers), KESTRUN_CLUSTER_NODE_ARGS (more flags for both
# nodes) and KESTRUN_SERVER_BIN (default build/server/kestrun-server).
set -euo pipefail
cd "$(dirname "$0")/.."
repo="$PWD"

base="${KESTRUN_CLUSTER_PORT:-19000}"
balancerPort="$base"
nodePorts=($((base + 1)) $((base + 2)))
pgPort=$((base + 32))
redisPort=$((base + 79))
voicePorts=($((base + 40)) $((base + 50)))
voiceBalancerPort=$((base + 60))
server="${KESTRUN_SERVER_BIN:-$repo/build/server/kestrun-server}"

started() { echo "$2" > "$dir/pids/$1"; }

# Waits until the URL answers, or fails with the log of what did not come up.
await() {
    local url="$1" log="$2"
    for _ in $(seq 1 100); do
        curl -fs -o /dev/null "$url" && return 0
        sleep 0.2
    done
    echo "no answer from $url; its log:" >&2
    tail -n 30 "$log" >&2
    return 1
}

startRedis() {
    mkdir -p "$dir/redis"
    echo "$redisPort" > "$dir/redis/port"
    redis-server --bind 127.0.0.1 --port "$redisPort" --save "" --appendonly no --dir "$dir/redis" \
        > "$dir/redis/redis.log" 2>&1 &
    started redis $!
    for _ in $(seq 1 50); do
        redis-cli -p "$redisPort" ping > /dev/null 2>&1 && return 0
        sleep 0.1
    done
    echo "Redis did not start:" >&2
    cat "$dir/redis/redis.log" >&2
    return 1
}

# Both voice servers share one key pair and the Redis; clients reach either through their balancer.
startVoice() {
    [[ "${KESTRUN_CLUSTER_VOICE:-1}" == 1 ]] || return 0
    if ! scripts/voice-server.sh build > /dev/null 2>&1; then
        echo "The voice server is not built: the cluster runs without voice." >&2
        return 0
    fi
    scripts/voice-server.sh keys "$dir/voice1"
    mkdir -p "$dir/voice2/voice"
    cp -p "$dir/voice1/voice/"{keys,api-key,api-secret} "$dir/voice2/voice/"
    for i in 0 1; do
        scripts/voice-server.sh run "$dir/voice$((i + 1))" "${voicePorts[$i]}" 127.0.0.1 "127.0.0.1:$redisPort" \
            > "$dir/voice$((i + 1))/voice.log" 2>&1 &
        started "voice$((i + 1))" $!
    done
    voiceArgs=(--voice-url="ws://127.0.0.1:$voiceBalancerPort" --voice-api-key="$(cat "$dir/voice1/voice/api-key")"
        --voice-api-secret-file="$dir/voice1/voice/api-secret")
}

startNode() {
    local number="$1" port="${nodePorts[$(($1 - 1))]}"
    mkdir -p "$dir/node$number"
    # shellcheck disable=SC2086 # the extra flags are split on purpose
    "$server" --listen="127.0.0.1:$port" --data-dir="$dir/node$number" --database="$pgUrl" \
        --redis="redis://127.0.0.1:$redisPort" --node-id="node$number" \
        --node-expiry-ms="${KESTRUN_NODE_EXPIRY_MS:-15000}" --upload-dir="$dir/uploads" \
        --web-root="$repo/client/dist" --public-url="http://127.0.0.1:$balancerPort" \
        "${voiceArgs[@]}" ${KESTRUN_CLUSTER_NODE_ARGS:-} > "$dir/node$number/server.log" 2>&1 &
    started "node$number" $!
    await "http://127.0.0.1:$port/api/healthz" "$dir/node$number/server.log"
}

startBalancer() {
    local voiceBackend=""
    if [[ -f "$dir/pids/voice1" ]]; then
        voiceBackend="
frontend voice
    bind 127.0.0.1:$voiceBalancerPort
    default_backend voice_nodes

backend voice_nodes
    server voice1 127.0.0.1:${voicePorts[0]} check inter 1s
    server voice2 127.0.0.1:${voicePorts[1]} check inter 1s"
    fi
    cat > "$dir/haproxy.cfg" <<CONFIG
global
    maxconn 4096

defaults
    mode http
    timeout connect 2s
    timeout client 1h
    timeout server 1h
    timeout tunnel 1h
    option redispatch
    retries 2

frontend web
    bind 127.0.0.1:$balancerPort
    default_backend nodes

backend nodes
    balance ${KESTRUN_CLUSTER_BALANCE:-roundrobin}
    option httpchk GET /api/healthz
    server node1 127.0.0.1:${nodePorts[0]} check inter 300 fall 1 rise 2
    server node2 127.0.0.1:${nodePorts[1]} check inter 300 fall 1 rise 2
$voiceBackend
CONFIG
    haproxy -db -f "$dir/haproxy.cfg" > "$dir/haproxy.log" 2>&1 &
    started haproxy $!
    await "http://127.0.0.1:$balancerPort/api/healthz" "$dir/haproxy.log"
}

start() {
    mkdir -p "$dir/pids"
    chmod 755 "$dir"  # PostgreSQL runs as its own user below it
    dir="$(cd "$dir" && pwd)"
    [[ -x "$server" ]] || { echo "No kestrun-server at $server: build it first (scripts/build.sh)." >&2; exit 1; }
    pgUrl=$(scripts/postgres.sh start "$dir/pg" "$pgPort")
    startRedis
    voiceArgs=()
    startVoice
    # The first node creates the schema alone; the second finds it in place.
    startNode 1
    startNode 2
    startBalancer
    echo "http://127.0.0.1:$balancerPort"
}

stopRedis() {
    local file="$dir/pids/redis" pid
    [[ -f "$file" ]] || return 0
    pid=$(cat "$file")
    kill -CONT "$pid" 2> /dev/null || true
    kill -9 "$pid" 2> /dev/null || true
    for _ in $(seq 1 50); do
        kill -0 "$pid" 2> /dev/null || break
        sleep 0.1
    done
    rm -f "$file"
}

stop() {
    [[ -d "$dir/pids" ]] || return 0
    for name in haproxy node1 node2 voice1 voice2 redis; do
        local file="$dir/pids/$name"
        [[ -f "$file" ]] || continue
        local pid
        pid=$(cat "$file")
        kill "$pid" 2> /dev/null || true
        for _ in $(seq 1 50); do
            kill -0 "$pid" 2> /dev/null || break
            sleep 0.1
        done
        kill -9 "$pid" 2> /dev/null || true
        rm -f "$file"
    done
    scripts/postgres.sh stop "$dir/pg"
}

case "${1:-}" in
start)
    dir="$2"
    start
    ;;
stop)
    dir="$2"
    stop
    ;;
redis-stop)
    dir="$2"
    stopRedis
    ;;
redis-start)
    dir="$2"
    redisPort=$(cat "$dir/redis/port")
    startRedis
    ;;
-h | --help)
    sed -n '2,18p' "$0"
    ;;
*)
    dir="${1:-$(mktemp -d /tmp/kestrun-cluster.XXXXXX)}"
    trap 'stop' EXIT
    trap 'exit 130' INT TERM
    start
    echo "Kestrun cluster running (folder $dir); Ctrl-C stops it."
    # A signal ends `wait` at once, where it would wait for a running `sleep` to finish.
    while true; do
        sleep 1 &
        wait $!
    done
    ;;
esac
