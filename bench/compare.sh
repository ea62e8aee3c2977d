#!/usr/bin/env bash
# Measures kestrun-server, the web client and the desktop host beside reference programs on this machine and
# prints one table: each figure as median [min–max] over alternating runs, with the reference's figure and
# the ratio of each run to the reference run beside it.
#   bench/compare.sh [--cores LIST] [--client-cores LIST] [runs=3] [rows=rest,fanout,list,script,host]
# The row `curves` (not run unless named) measures how the server grows with load (bench/compare-curves.sh).
# Starts everything itself on loopback, on ports from BENCH_PORT_BASE (19100) on, with scratch in
# BENCH_SCRATCH (/tmp/bench). Each run measures the system and its reference one after the other, so both see
# the same background load; on a shared machine the ratios hold better than the absolute figures.
# The servers under test and their references run on the cores of --cores (default 0,1) and the load clients
# on the machine's other cores (or those of --client-cores), so that both sides get the same processors.
# KESTRUN_BUILD_DIR selects the build folder (default build/).
set -euo pipefail
cd "$(dirname "$0")/.."
cores=0,1
client_cores=
positional=()
while (($#)); do
    case "$1" in
        --cores) cores="$2"; shift 2 ;;
        --cores=*) cores="${1#*=}"; shift ;;
        --client-cores) client_cores="$2"; shift 2 ;;
        --client-cores=*) client_cores="${1#*=}"; shift ;;
        *) positional+=("$1"); shift ;;
    esac
done
runs="${positional[0]:-3}"
rows="${positional[1]:-rest,fanout,list,script,host}"
base="${BENCH_PORT_BASE:-19100}"
scratch="${BENCH_SCRATCH:-/tmp/bench}"
build="${KESTRUN_BUILD_DIR:-build}"
[[ "$build" = /* ]] || build="$PWD/$build"
server_bin="${KESTRUN_SERVER_BIN:-$build/server/kestrun-server}"
ulimit -n "$(ulimit -Hn)"
mkdir -p "$scratch"

# "0-2,5" → "0 1 2 5"; refuses anything else.
expand_cores() {
    local part list=() from to core
    [[ "$1" =~ ^[0-9]+(-[0-9]+)?(,[0-9]+(-[0-9]+)?)*$ ]] || { echo "not a core list: $1" >&2; return 1; }
    IFS=, read -ra parts <<< "$1"
    for part in "${parts[@]}"; do
        from=${part%-*} to=${part#*-}
        for ((core = from; core <= to; core++)); do list+=("$core"); done
    done
    echo "${list[@]}"
}
allowed=" $(expand_cores "$(sed -n 's/^Cpus_allowed_list:\s*//p' /proc/self/status)") "
expanded=$(expand_cores "$cores") || exit 2
read -ra server_core_list <<< "$expanded"
for core in "${server_core_list[@]}"; do
    [[ "$allowed" == *" $core "* ]] || { echo "core $core of --cores is not one this process may use ($allowed)" >&2; exit 2; }
done
if [[ -n "$client_cores" ]]; then
    expanded=$(expand_cores "$client_cores") || exit 2
    read -ra client_core_list <<< "$expanded"
    for core in "${client_core_list[@]}"; do
        [[ "$allowed" == *" $core "* ]] || { echo "core $core of --client-cores is not one this process may use" >&2; exit 2; }
    done
else
    client_core_list=()
    for core in $allowed; do
        [[ " ${server_core_list[*]} " == *" $core "* ]] || client_core_list+=("$core")
    done
    # The load clients need two cores of their own to keep up; fewer and they share the servers' cores.
    if ((${#client_core_list[@]} < 2)); then client_core_list=("${server_core_list[@]}"); fi
fi
# More than 16 cores would not be used by the clients; keeping the list short keeps taskset's argument short.
client_core_list=("${client_core_list[@]:0:16}")
server_cores=$(tr ' ' , <<< "${server_core_list[*]}")
client_cores=$(tr ' ' , <<< "${client_core_list[*]}")
if [[ "$server_cores" == "$client_cores" ]]; then
    echo "servers and load clients share cores $server_cores: too few other cores free, so ratios hold but absolute figures are lower" >&2
else
    echo "servers under test and references on cores $server_cores; load clients on cores $client_cores" >&2
fi
# Commands, not functions: started with & they are the process itself (taskset execs), so $! is its pid.
on_server_cores=(taskset -c "$server_cores")
on_client_cores=(taskset -c "$client_cores")
results="$scratch/results.tsv"
: > "$results"
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2> /dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2> /dev/null || true; done
}
trap cleanup EXIT

record() { printf '%s\t%s\t%s\t%s\n' "$1" "$2" "$3" "$4" >> "$results"; }  # figure, side, run, value
wants() { [[ ",$rows," == *",$1,"* ]]; }
stop() {
    kill "$1" 2> /dev/null || true
    wait "$1" 2> /dev/null || true
    local kept=() pid
    for pid in "${pids[@]}"; do [[ "$pid" == "$1" ]] || kept+=("$pid"); done
    pids=("${kept[@]}")
}
wait_http() { for _ in $(seq 1 300); do curl -sf -o /dev/null "$1" && return 0; sleep 0.1; done; echo "no answer from $1" >&2; return 1; }
wait_port() { for _ in $(seq 1 300); do (: < "/dev/tcp/127.0.0.1/$1") 2> /dev/null && return 0; sleep 0.1; done; echo "port $1 stays closed" >&2; return 1; }
# CPU ticks (user + system) used so far by the processes and their children's threads.
cpu_ticks() { local total=0 pid; for pid in "$@"; do total=$((total + $(awk '{ print $14 + $15 }' "/proc/$pid/stat"))); done; echo "$total"; }
field() { sed -n "s/.*$1=\([0-9.]*\).*/\1/p"; }

# A fresh kestrun-server on port $1 with its own data folder; sets $server.
start_kestrun() {
    local data
    data=$(mktemp -d "$scratch/kestrun-data.XXXXXX")
    "${on_server_cores[@]}" "$server_bin" --listen "127.0.0.1:$1" --data-dir "$data" --log-level warn \
        --auth-rate-per-address 0 --auth-rate-per-account 0 --message-rate 0 --upload-rate 0 --link-preview-rate 0 \
        --friend-request-rate 0 --gateway-frame-rate 0 --gateway-connections-per-user 0 \
        --unauthenticated-connections-per-address 0 &
    server=$!
    pids+=("$server")
    wait_http "http://127.0.0.1:$1/api/healthz"
}

register() {
    curl -sf -H 'Content-Type: application/json' \
        -d "{\"username\":\"$2\",\"email\":\"$2@example.org\",\"password\":\"benchmark-passwort\"}" \
        "http://127.0.0.1:$1/api/auth/register" | python3 -c 'import json, sys; print(json.load(sys.stdin)["token"])'
}

# nginx in folder $1 serving what GET /api/users/me of the kestrun-server on port $2 answers with token $3, as
# /me.json on port $4 with $5 worker processes, on the servers' cores; sets $server to its pid.
start_nginx() {
    local nginx_dir="$1"
    rm -rf "$nginx_dir"
    mkdir -p "$nginx_dir/root" "$nginx_dir/logs"
    curl -sf -H "Authorization: Bearer $3" "http://127.0.0.1:$2/api/users/me" > "$nginx_dir/root/me.json"
    chmod -R a+rX "$nginx_dir"
    cat > "$nginx_dir/nginx.conf" << CONF
worker_processes $5;
daemon off;
pid $nginx_dir/nginx.pid;
error_log stderr warn;
events { worker_connections 4096; }
http {
    access_log off;
    keepalive_requests 1000000;
    client_body_temp_path $nginx_dir/body;
    proxy_temp_path $nginx_dir/proxy;
    server {
        listen 127.0.0.1:$4;
        root $nginx_dir/root;
        location / { default_type application/json; }
    }
}
CONF
    "${on_server_cores[@]}" nginx -p "$nginx_dir" -c "$nginx_dir/nginx.conf" &
    server=$!
    pids+=("$server")
    wait_http "http://127.0.0.1:$4/me.json"
}

# --- GET /api/users/me beside nginx serving a file of the same bytes -----------------------------------------
rest_row() {
    local port=$((base + 1)) nginx_port=$((base + 2)) seconds="${BENCH_REST_SECONDS:-10}" connections=64
    ninja -C "$build" kestrun-http-load > /dev/null
    local load="$build/bench/kestrun-http-load"
    start_kestrun "$port"
    local kestrun=$server token
    token=$(register "$port" restbench)
    start_nginx "$scratch/nginx" "$port" "$token" "$nginx_port" 2
    local nginx=$server
    local hz run before after line nginx_processes
    hz=$(getconf CLK_TCK)
    nginx_processes="$nginx $(pgrep -P "$nginx" | tr '\n' ' ')"
    for run in $(seq 1 "$runs"); do
        before=$(cpu_ticks "$kestrun")
        line=$("${on_client_cores[@]}" "$load" 127.0.0.1 "$port" /api/users/me "$connections" "$seconds" "Authorization: Bearer $token")
        after=$(cpu_ticks "$kestrun")
        record "rest_rps" kestrun "$run" "$(field rps <<< "$line")"
        record "rest_p99_ms" kestrun "$run" "$(field p99_ms <<< "$line")"
        record "rest_cores" kestrun "$run" "$(awk -v t=$((after - before)) -v hz="$hz" -v s="$seconds" 'BEGIN { printf "%.2f", t / hz / s }')"
        # shellcheck disable=SC2086
        before=$(cpu_ticks $nginx_processes)
        line=$("${on_client_cores[@]}" "$load" 127.0.0.1 "$nginx_port" /me.json "$connections" "$seconds")
        # shellcheck disable=SC2086
        after=$(cpu_ticks $nginx_processes)
        record "rest_rps" reference "$run" "$(field rps <<< "$line")"
        record "rest_p99_ms" reference "$run" "$(field p99_ms <<< "$line")"
        record "rest_cores" reference "$run" "$(awk -v t=$((after - before)) -v hz="$hz" -v s="$seconds" 'BEGIN { printf "%.2f", t / hz / s }')"
    done
    stop "$kestrun"
    stop "$nginx"
}

# --- Gateway fan-out to 5,000 followers beside NATS and a ws broadcast server ---------------------------------
fanout_row() {
    local followers="${BENCH_FOLLOWERS:-5000}" port=$((base + 3)) nats_port=$((base + 4)) ws_port=$((base + 5))
    local run line pad=0
    fanout_record() {  # side run json
        local json="$3"
        record fanout_fps "$1" "$2" "$(node -e 'console.log(JSON.parse(process.argv[1]).framesPerSecond)' "$json")"
        record fanout_p99_ms "$1" "$2" "$(node -e 'console.log(JSON.parse(process.argv[1]).p99)' "$json")"
        record idle_kib "$1" "$2" "$(node -e 'console.log(JSON.parse(process.argv[1]).kibPerFollower)' "$json")"
        echo "  $json" >&2
    }
    cat > "$scratch/nats.conf" << CONF
listen: 127.0.0.1:$((base + 6))
websocket { listen: "127.0.0.1:$nats_port", no_tls: true }
max_pending: 256MB
CONF
    for run in $(seq 1 "$runs"); do
        start_kestrun "$port"
        line=$("${on_client_cores[@]}" node bench/fanout-load.mjs kestrun "ws://127.0.0.1:$port/ws" "$server" "$followers" "http://127.0.0.1:$port")
        stop "$server"
        fanout_record kestrun "$run" "$line"
        pad=$(node -e 'console.log(JSON.parse(process.argv[1]).frameBytes)' "$line")

        "${on_server_cores[@]}" nats-server -c "$scratch/nats.conf" > "$scratch/nats.log" 2>&1 &
        local nats=$!
        pids+=("$nats")
        wait_port "$nats_port"
        line=$(FANOUT_PAD_BYTES=$pad "${on_client_cores[@]}" node bench/fanout-load.mjs nats "ws://127.0.0.1:$nats_port" "$nats" "$followers")
        stop "$nats"
        fanout_record nats "$run" "$line"

        "${on_server_cores[@]}" node bench/ws-broadcast.mjs "$ws_port" &
        local broadcaster=$!
        pids+=("$broadcaster")
        wait_port "$ws_port"
        line=$(FANOUT_PAD_BYTES=$pad "${on_client_cores[@]}" node bench/fanout-load.mjs ws "ws://127.0.0.1:$ws_port" "$broadcaster" "$followers")
        stop "$broadcaster"
        fanout_record ws "$run" "$line"
    done
}

# --- Message list in Chromium ---------------------------------------------------------------------------------
list_row() {
    local run output
    for run in $(seq 1 "$runs"); do
        output=$(bench/message-list.sh 10000 2> /dev/null)
        record list_first_ms kestrun "$run" "$(sed -n 's/^first render of the list: *\([0-9.]*\) ms.*/\1/p' <<< "$output")"
        record list_append_ms kestrun "$run" "$(sed -n 's/^append one message.*median \([0-9.]*\) ms.*/\1/p' <<< "$output")"
    done
}

# --- The client's initial script ------------------------------------------------------------------------------
script_row() {
    local out="$scratch/client-dist"
    (cd client && npx vite build --outDir "$out" --emptyOutDir > /dev/null)
    record script_gzip_kb kestrun 1 "$(node bench/initial-script.mjs "$out")"
}

# --- Desktop host memory beside Chromium --app ----------------------------------------------------------------
host_row() {
    local port=$((base + 7)) run
    [[ -x "$build/host/kestrun-test-host" ]] || ninja -C "$build" kestrun-test-host > /dev/null
    [[ -f client/dist/index.html ]] || (cd client && npx vite build > /dev/null)
    start_kestrun "$port"
    for run in $(seq 1 "$runs"); do
        record host_pss_mib kestrun "$run" "$(bench/host-pss.sh host "$build/host/kestrun-test-host" "$((base + 8))" | cut -d" " -f1)"
        record host_pss_mib reference "$run" "$(bench/host-pss.sh chromium "http://127.0.0.1:$port/" "$((base + 8))" | cut -d" " -f1)"
    done
    stop "$server"
}

# shellcheck source=bench/compare-curves.sh
source bench/compare-curves.sh

wants rest && rest_row
wants fanout && fanout_row
wants list && list_row
wants script && script_row
wants host && host_row
wants curves && curves_row
if wants rest || wants fanout || wants list || wants script || wants host; then
    node bench/compare-table.mjs "$results" "$runs"
fi
if wants curves; then node bench/curves-table.mjs "$results" "$runs" "$scratch/curve-notes.txt" "$server_cores" "$client_cores"; fi
