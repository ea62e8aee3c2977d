# The row `curves` of bench/compare.sh (sourced by it; uses its helpers, cores and results file): how the
# server grows with load, each point beside its reference where there is one.
#   fan-out to BENCH_CURVE_FOLLOWERS (1000,5000,20000) followers beside NATS and ws: frames/s, p99, server CPU
#   idle signed-in gateway connections, BENCH_CURVE_IDLE (10000,50000): RSS per connection, time to open
#   GET /api/users/me at BENCH_CURVE_CONNECTIONS (16,64,256) connections beside nginx, BENCH_CURVE_REST_SECONDS (10) each
# A point that a limit of this machine cuts short (open files, client ports) runs with as many as fit and says so
# in the notes under the table; no system setting is changed.

notes="$scratch/curve-notes.txt"
: > "$notes"
note() { echo "$*" >> "$notes"; echo "$*" >&2; }

# Each process of a run holds one descriptor per connection, and the server a few hundred besides.
fd_limit=$(ulimit -n)
fit_connections() {  # asked → as many as the open-files limit allows, noted when fewer
    local fit=$((fd_limit - 300))
    if (($1 <= fit)); then echo "$1"; return; fi
    note "$2 $1: ran with $fit, the open-files limit of a process here is $fd_limit (ulimit -Hn; raising it needs privileges this run does not have)"
    echo "$fit"
}

# Client sockets bound to an address take their ports from the local port range, and a closed one keeps its
# port for a minute; so every run gets fresh loopback addresses (127.0.0.2, .3, …), each for at most half
# the range.
read -r port_low port_high < /proc/sys/net/ipv4/ip_local_port_range
per_source=$(((port_high - port_low + 1) / 2))
((per_source <= 10000)) || per_source=10000
if ((per_source < 1000)); then
    note "net.ipv4.ip_local_port_range is $port_low–$port_high: only $per_source client connections per source address"
    ((per_source > 0)) || per_source=1
fi
next_source=0
sources_for() {  # connections → $sources, comma-separated fresh source addresses (no subshell: it counts on)
    local count=$((($1 + per_source - 1) / per_source)) list=() i
    for ((i = 0; i < count; i++)); do
        list+=("127.0.$((next_source / 250)).$((next_source % 250 + 2))")
        next_source=$((next_source + 1))
        ((next_source < 250 * 250)) || next_source=0
    done
    sources=$(tr ' ' , <<< "${list[*]}")
}

# Follower processes: one per client core, two to four (more do not add throughput on loopback).
fanout_processes=${#client_core_list[@]}
((fanout_processes >= 2)) || fanout_processes=2
((fanout_processes <= 4)) || fanout_processes=4

json_field() { node -e 'const v = JSON.parse(process.argv[1])[process.argv[2]]; console.log(v ?? "")' "$1" "$2"; }

# Fan-out of the reference `kind` (named `label` in notes) just started with pid $4 and listening on port $3, with
# the frame size ($pad), followers, point and run of the caller.
curve_fanout_reference() {
    local kind="$1" label="$2" port="$3" side="$4" line
    pids+=("$side")
    wait_port "$port"
    sources_for "$followers"
    line=$(FANOUT_PAD_BYTES=$pad FANOUT_SOURCE_ADDRESSES=$sources "${on_client_cores[@]}" timeout 400 \
        node bench/fanout-load.mjs "$kind" "ws://127.0.0.1:$port" "$side" "$followers") ||
        note "fan-out $asked, $label: the load client failed or ran out of time"
    stop "$side"
    [[ -z "$line" ]] || curve_fanout_record "$kind" "$run" "$asked" "$line"
}

curve_fanout() {
    local port=$((base + 10)) nats_port=$((base + 11)) ws_port=$((base + 12)) run asked followers steady burst_messages pad line side
    cat > "$scratch/curve-nats.conf" << CONF
listen: 127.0.0.1:$((base + 13))
websocket { listen: "127.0.0.1:$nats_port", no_tls: true }
max_pending: 256MB
CONF
    curve_fanout_record() {  # side run asked json
        record "curve_fanout_followers@$3" "$1" "$2" "$(json_field "$4" followers)"
        record "curve_fanout_fps@$3" "$1" "$2" "$(json_field "$4" framesPerSecond)"
        record "curve_fanout_p99_ms@$3" "$1" "$2" "$(json_field "$4" p99)"
        record "curve_fanout_cpu_us@$3" "$1" "$2" "$(json_field "$4" cpuUsPerFrame)"
        echo "  $4" >&2
    }
    for run in $(seq 1 "$runs"); do
        for asked in ${BENCH_CURVE_FOLLOWERS:-1000 5000 20000}; do
            asked=${asked//,/}
            followers=$(fit_connections "$asked" "fan-out followers")
            # Every point is offered the same at the steady rate, ~20,000 frames/s (4 messages/s at 5,000
            # followers, as in the fan-out row). The burst offers ~500,000 frames within a quarter of a second,
            # far more than any target delivers then (NATS delivered all of a 1,000,000 frames/s burst spread
            # over 5 s). Not more: kestrun-server rightly closes followers once all of them together hold more
            # than --socket-queue-total-bytes (256 MiB) unsent, or one holds more than --socket-queue-limit
            # (1,024) messages, and a larger burst would measure those rules instead.
            steady=$((20000 / followers)) burst_messages=$((500000 / followers))
            ((steady >= 1)) || steady=1
            ((steady <= 20)) || steady=20
            ((burst_messages >= 10)) || burst_messages=10
            ((burst_messages <= 800)) || burst_messages=800
            export FANOUT_PROCESSES=$fanout_processes FANOUT_STEADY_RATE=$steady
            export FANOUT_BURST_RATE=$((burst_messages * 4)) FANOUT_BURST_SECONDS=0.25

            start_kestrun "$port"
            sources_for "$followers"
            line=$(FANOUT_SOURCE_ADDRESSES=$sources "${on_client_cores[@]}" timeout 400 \
                node bench/fanout-load.mjs kestrun "ws://127.0.0.1:$port/ws" "$server" "$followers" "http://127.0.0.1:$port") ||
                note "fan-out $asked, kestrun: the load client failed or ran out of time"
            stop "$server"
            [[ -z "$line" ]] || curve_fanout_record kestrun "$run" "$asked" "$line"
            pad=0
            [[ -z "$line" ]] || pad=$(json_field "$line" frameBytes)

            "${on_server_cores[@]}" nats-server -c "$scratch/curve-nats.conf" > "$scratch/curve-nats.log" 2>&1 &
            curve_fanout_reference nats NATS "$nats_port" $!
            "${on_server_cores[@]}" node bench/ws-broadcast.mjs "$ws_port" &
            curve_fanout_reference ws ws "$ws_port" $!
            unset FANOUT_PROCESSES FANOUT_STEADY_RATE FANOUT_BURST_RATE FANOUT_BURST_SECONDS
        done
    done
}

curve_idle() {
    local port=$((base + 14)) run asked connections line opened error
    for run in $(seq 1 "$runs"); do
        for asked in ${BENCH_CURVE_IDLE:-10000 50000}; do
            asked=${asked//,/}
            connections=$(fit_connections "$asked" "idle connections")
            start_kestrun "$port"
            sources_for "$connections"
            line=$("${on_client_cores[@]}" timeout 400 node bench/idle-load.mjs "http://127.0.0.1:$port" "$server" "$connections" \
                "$sources") || note "idle $asked: the load client failed or ran out of time"
            stop "$server"
            [[ -n "$line" ]] || continue
            echo "  $line" >&2
            opened=$(json_field "$line" opened)
            error=$(json_field "$line" error)
            [[ -z "$error" ]] || note "idle $asked: opening stopped at $opened connections: $error"
            record "curve_idle_opened@$asked" kestrun "$run" "$opened"
            record "curve_idle_kib@$asked" kestrun "$run" "$(json_field "$line" kibPerConnection)"
            record "curve_idle_open_s@$asked" kestrun "$run" "$(json_field "$line" openSeconds)"
            record "curve_idle_rss_mb@$asked" kestrun "$run" \
                "$(awk -v k="$(json_field "$line" rssKiB)" 'BEGIN { printf "%.1f", k * 1024 / 1e6 }')"
        done
    done
}

curve_rest() {
    local port=$((base + 15)) nginx_port=$((base + 16)) seconds="${BENCH_CURVE_REST_SECONDS:-10}" run connections line
    local workers=${#server_core_list[@]}
    ((workers <= 16)) || workers=16
    ninja -C "$build" kestrun-http-load > /dev/null
    local load="$build/bench/kestrun-http-load"
    start_kestrun "$port"
    local kestrun=$server token
    token=$(register "$port" curvebench)
    # One nginx worker per core it may use, as nginx's own "auto" would pick.
    start_nginx "$scratch/curve-nginx" "$port" "$token" "$nginx_port" "$workers"
    local nginx=$server
    for run in $(seq 1 "$runs"); do
        for connections in ${BENCH_CURVE_CONNECTIONS:-16 64 256}; do
            line=$("${on_client_cores[@]}" "$load" 127.0.0.1 "$port" /api/users/me "$connections" "$seconds" \
                "Authorization: Bearer $token") || note "GET /api/users/me at $connections: some requests failed ($line)"
            record "curve_rest_rps@$connections" kestrun "$run" "$(field rps <<< "$line")"
            record "curve_rest_p99_ms@$connections" kestrun "$run" "$(field p99_ms <<< "$line")"
            line=$("${on_client_cores[@]}" "$load" 127.0.0.1 "$nginx_port" /me.json "$connections" "$seconds") ||
                note "nginx at $connections: some requests failed ($line)"
            record "curve_rest_rps@$connections" reference "$run" "$(field rps <<< "$line")"
            record "curve_rest_p99_ms@$connections" reference "$run" "$(field p99_ms <<< "$line")"
        done
    done
    stop "$kestrun"
    stop "$nginx"
}

curves_row() {
    local started=$SECONDS
    echo "local port range $port_low–$port_high ($per_source connections per source address); open files $fd_limit" >&2
    curve_fanout
    curve_idle
    curve_rest
    note "curves took $((SECONDS - started)) s"
}
