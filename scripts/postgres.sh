#!/usr/bin/env bash
# Starts or stops a throw-away PostgreSQL 15 on loopback for the tests.
#   scripts/postgres.sh start DIR PORT   prints the postgresql:// URL of database "kestrun"
#   scripts/postgres.sh stop DIR
#   scripts/postgres.sh resume DIR PORT  starts a stopped one again with its data
set -euo pipefail
bin=/usr/lib/postgresql/15/bin
command="$1"
dir="$2"

run() {
    runuser -u postgres -- "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w \
        -o "-c listen_addresses=127.0.0.1 -p $1 -k $dir/socket -c fsync=off -c max_connections=200" \
        start > /dev/null || { cat "$dir/server.log" >&2; exit 1; }
}

case "$command" in
start)
    port="$3"
    rm -rf "$dir"
    mkdir -p "$dir/socket"
    chown -R postgres:postgres "$dir"
    runuser -u postgres -- "$bin/initdb" -D "$dir/data" --auth=trust --username=postgres --encoding=UTF8 \
        --locale=C.UTF-8 > "$dir/initdb.log" 2>&1 || { cat "$dir/initdb.log" >&2; exit 1; }
    run "$port"
    runuser -u postgres -- psql -q -h 127.0.0.1 -p "$port" -U postgres -c "CREATE DATABASE kestrun" > /dev/null
    echo "postgresql://postgres@127.0.0.1:$port/kestrun"
    ;;
stop)
    if [[ -f "$dir/data/postmaster.pid" ]]; then
        runuser -u postgres -- "$bin/pg_ctl" -D "$dir/data" -m fast -w stop > /dev/null || true
    fi
    ;;
resume)
    run "$3"
    ;;
*)
    echo "usage: $0 start DIR PORT | stop DIR | resume DIR PORT" >&2
    exit 2
    ;;
esac
