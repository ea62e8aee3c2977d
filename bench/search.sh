#!/usr/bin/env bash
# Message search benchmark: fills one server with generated German chat messages (several channels, one of
# them hidden from the asking member, several authors, some attachments), then measures p50/p99 of ten
# typical searches through the HTTP endpoint, on SQLite and on a throw-away PostgreSQL, and prints the size
# of the full-text index.
#   bench/search.sh [messages=1000000] [engines="sqlite postgresql"]
# PostgreSQL listens on KESTRUN_BENCH_PG_PORT (default 55432). KESTRUN_BENCH_UPGRADE_FROM names an older
# kestrun-server that makes the database and holds the messages first, so that the restart measures what
# an upgrade costs on that many messages: the migrations until the server answers, then the other
# spellings it computes for the older messages while it serves.
set -euo pipefail
cd "$(dirname "$0")/.."
bin="${KESTRUN_SERVER_BIN:-build/server/kestrun-server}"
[[ -x "$bin" ]] || scripts/build.sh
count="${1:-1000000}"
engines="${2:-sqlite postgresql}"
pgport="${KESTRUN_BENCH_PG_PORT:-55432}"
source bench/fill-messages.sh

work=$(mktemp -d "${TMPDIR:-/tmp}/kestrun-bench-search.XXXXXX")
chmod 755 "$work"
server=""
cleanup() {
    [[ -n "$server" ]] && kill "$server" && wait "$server" 2> /dev/null
    scripts/postgres.sh stop "$work/pg"
    rm -rf "$work"
}
trap cleanup EXIT

# Starts the server on the database (empty: SQLite in the data folder) and sets up the server to search in.
start_server() {
    local data="$work/data-$1"
    mkdir -p "$data"
    port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
    origin="http://127.0.0.1:$port"
    "${KESTRUN_BENCH_UPGRADE_FROM:-$bin}" --listen "127.0.0.1:$port" --data-dir "$data" --log-level warn ${2:+--database "$2"} \
        --auth-rate-per-address 0 --auth-rate-per-account 0 --message-rate 0 --upload-rate 0 --link-preview-rate 0 \
        --friend-request-rate 0 --gateway-frame-rate 0 --gateway-connections-per-user 0 &
    server=$!
    until curl -sf "$origin/api/healthz" > /dev/null; do sleep 0.1; done
    node bench/search.mjs setup "$origin" "$work/fixture.json"
    node bench/search.mjs generate "$work/fixture.json" "$work" "$count"
}

stop_server() {
    kill "$server"
    wait "$server" 2> /dev/null || true
    server=""
}

seconds() { date +%s.%N; }

# Waits until the server has computed the other spellings of every message it did not store itself.
# Its first argument runs one query: "sqlite3 FILE" or "psql -At URL -c".
wait_folded() {
    until [[ "$($1 'SELECT COUNT(*) FROM messages WHERE search_folded IS NULL')" == 0 ]]; do sleep 0.5; done
    echo "other spellings of the older messages: $(echo "$(seconds) - $began" | bc) s after the start"
}

for engine in $engines; do
    echo "=== $engine, $count messages"
    if [[ "$engine" == sqlite ]]; then
        start_server sqlite ""
        db="$work/data-sqlite/kestrun.db"
        began=$(seconds)
        import_messages_sqlite "$db" "$work" "$(node bench/search.mjs hide-sql "$work/fixture.json")"
        echo "import with indexing: $(echo "$(seconds) - $began" | bc) s"
        # The server keeps each server's channel rights once read; a restart sees the hidden channel.
        stop_server
        began=$(seconds)
        "$bin" --listen "127.0.0.1:$port" --data-dir "$work/data-sqlite" --log-level warn \
            --auth-rate-per-address 0 --auth-rate-per-account 0 --message-rate 0 --upload-rate 0 --link-preview-rate 0 \
            --friend-request-rate 0 --gateway-frame-rate 0 --gateway-connections-per-user 0 &
        server=$!
        until curl -sf "$origin/api/healthz" > /dev/null; do sleep 0.1; done
        echo "start until it answers: $(echo "$(seconds) - $began" | bc) s"
        wait_folded "sqlite3 $db"
        node bench/search.mjs measure "$origin" "$work/fixture.json"
        sqlite3 "$db" "SELECT 'full-text index: ' || (SUM(pgsize) / 1048576) || ' MiB' FROM dbstat WHERE name LIKE 'message_search%'"
        echo "database file: $(du -m "$db" | cut -f1) MiB"
        stop_server
    else
        url=$(scripts/postgres.sh start "$work/pg" "$pgport")
        start_server postgresql "$url"
        began=$(seconds)
        import_messages_postgresql "$url" "$work" "$(node bench/search.mjs hide-sql "$work/fixture.json")"
        echo "import with indexing: $(echo "$(seconds) - $began" | bc) s"
        stop_server
        began=$(seconds)
        "$bin" --listen "127.0.0.1:$port" --data-dir "$work/data-postgresql" --log-level warn --database "$url" \
            --auth-rate-per-address 0 --auth-rate-per-account 0 --message-rate 0 --upload-rate 0 --link-preview-rate 0 \
            --friend-request-rate 0 --gateway-frame-rate 0 --gateway-connections-per-user 0 &
        server=$!
        until curl -sf "$origin/api/healthz" > /dev/null; do sleep 0.1; done
        echo "start until it answers: $(echo "$(seconds) - $began" | bc) s"
        wait_folded "psql -At $url -c"
        # Computing the spellings rewrote the older rows; the searches are measured once autovacuum would
        # have tidied up after it.
        psql -q "$url" -c 'VACUUM ANALYZE messages'
        node bench/search.mjs measure "$origin" "$work/fixture.json"
        psql -At "$url" -c "SELECT 'full-text index: ' || pg_size_pretty(pg_relation_size('messages_search')) || ' (GIN) + ' || pg_size_pretty(SUM(pg_column_size(search_words))) || ' (stored vectors)' FROM messages"
        stop_server
        scripts/postgres.sh stop "$work/pg"
    fi
done
