#!/usr/bin/env bash
# History benchmark: fills one channel with many generated messages (and a tenth as many besides in the
# server's other channels, in between, so that the queries must pick the channel's rows; some messages are
# replies, some have attachments or reactions), then measures p50/p99 of joining the channel over the gateway
# and of loading older pages at its newest end, in its middle and at its oldest end through the REST
# endpoint, on SQLite and on a throw-away PostgreSQL, and prints the plans of the queries behind them.
#   bench/history.sh [messages=1000000] [engines="sqlite postgresql"]
# PostgreSQL listens on KESTRUN_BENCH_PG_PORT (default 55433).
set -euo pipefail
cd "$(dirname "$0")/.."
bin="${KESTRUN_SERVER_BIN:-build/server/kestrun-server}"
[[ -x "$bin" ]] || scripts/build.sh
count="${1:-1000000}"
engines="${2:-sqlite postgresql}"
pgport="${KESTRUN_BENCH_PG_PORT:-55433}"
source bench/fill-messages.sh
# Nothing here searches: the messages need no other spellings, and the server computes none meanwhile.
export KESTRUN_BENCH_SPELLINGS=none

work=$(mktemp -d "${TMPDIR:-/tmp}/kestrun-bench-history.XXXXXX")
chmod 755 "$work"
server=""
cleanup() {
    [[ -n "$server" ]] && kill "$server" && wait "$server" 2> /dev/null
    scripts/postgres.sh stop "$work/pg"
    rm -rf "$work"
}
trap cleanup EXIT

# Starts the server on the database (none: SQLite in the data folder of the engine).
start_server() {
    mkdir -p "$work/data-$1"
    "$bin" --listen "127.0.0.1:$port" --data-dir "$work/data-$1" --log-level warn ${2:+--database "$2"} \
        --auth-rate-per-address 0 --auth-rate-per-account 0 --message-rate 0 --upload-rate 0 --link-preview-rate 0 \
        --friend-request-rate 0 --gateway-frame-rate 0 --gateway-connections-per-user 0 &
    server=$!
    until curl -sf "$origin/api/healthz" > /dev/null; do sleep 0.1; done
}

stop_server() {
    kill "$server"
    wait "$server" 2> /dev/null || true
    server=""
}

seconds() { date +%s.%N; }

# Reactions on some messages, two emojis on a few: the history reads them with every page.
reactions_sql="INSERT INTO reactions (message_id, emoji, user_id, sequence)
    SELECT id, 'thumbsup', user_id, sequence FROM messages WHERE sequence % 13 = 0;
INSERT INTO reactions (message_id, emoji, user_id, sequence)
    SELECT id, 'heart', user_id, sequence + 1 FROM messages WHERE sequence % 29 = 0;"

# The queries the server runs for a join and for a page of older messages (server/src/store/
# ChannelPageQueries.cpp) with this run's values, each explained through the command given ("sqlite3 FILE"
# or "psql -At URL -c").
explain_queries() {
    local run="$1" prefix="$2" channel quiet newest
    channel=$(node -e 'console.log(require(process.argv[1]).channels[0])' "$work/fixture.json")
    quiet=$(node -e 'console.log(require(process.argv[1]).channels[1])' "$work/fixture.json")
    newest=$(node -e 'const f = require(process.argv[1]); console.log(f[f.length - 100])' "$work/focused.json")
    local columns="m.id, m.channel_id, COALESCE(m.webhook_id, m.user_id), m.username, m.avatar, m.content,
        m.created_at, m.edited_at, m.pinned, m.reply_to_id, r.username, r.content, m.webhook_id"
    local from="FROM messages m LEFT JOIN messages r ON r.id = m.reply_to_id"
    local target
    target=$($run "SELECT sequence FROM messages WHERE id = '$newest' AND channel_id = '$channel'")
    local range
    range=$($run "SELECT min(sequence) || ' AND ' || max(sequence) FROM (SELECT sequence FROM messages
        WHERE channel_id = '$channel' ORDER BY sequence DESC LIMIT 100) newest")
    local page="WHERE m.channel_id = '$channel' AND (m.sequence + 0) BETWEEN $range"
    local details="SELECT 0, d.message_id, d.url, d.filename, d.mimetype, CAST(NULL AS TEXT), d.size, d.is_spoiler,
            CAST(NULL AS BIGINT), d.position FROM messages m JOIN message_attachments d ON d.message_id = m.id $page
        UNION ALL SELECT 1, d.message_id, d.emoji, d.user_id, NULL, NULL, NULL, NULL, NULL, d.sequence
            FROM messages m JOIN reactions d ON d.message_id = m.id $page
        UNION ALL SELECT 2, d.message_id, d.id, d.question, NULL, d.expires_at, d.allow_multiple, d.anonymous,
            d.closed, 0 FROM messages m JOIN polls d ON d.message_id = m.id $page
        ORDER BY 1, 2, 10"
    local -a labels=("join: the newest 100" "join: the newest 100 of the quiet channel" "older page: the 50 before"
        "older page: it and the 50 after" "details of a page: attachments, reactions, polls")
    local -a queries=(
        "SELECT $columns $from WHERE m.channel_id = '$channel' ORDER BY (m.sequence + 0) DESC LIMIT 100"
        "SELECT $columns $from WHERE m.channel_id = '$quiet' ORDER BY (m.sequence + 0) DESC LIMIT 100"
        "SELECT $columns $from WHERE m.channel_id = '$channel' AND (m.sequence + 0) < $target ORDER BY (m.sequence + 0) DESC LIMIT 50"
        "SELECT $columns $from WHERE m.channel_id = '$channel' AND (m.sequence + 0) >= $target ORDER BY (m.sequence + 0) LIMIT 51"
        "$details"
    )
    for i in "${!queries[@]}"; do
        echo "--- ${labels[$i]}"
        $run "$prefix ${queries[$i]}"
    done
}

for engine in $engines; do
    echo "=== $engine, $count messages in one channel and $((count / 10)) in others"
    port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
    origin="http://127.0.0.1:$port"
    url=""
    [[ "$engine" == postgresql ]] && url=$(scripts/postgres.sh start "$work/pg" "$pgport")
    start_server "$engine" "$url"
    node bench/search.mjs setup "$origin" "$work/fixture.json"
    channel=$(node -e 'console.log(require(process.argv[1]).channels[0])' "$work/fixture.json")
    node bench/search.mjs generate "$work/fixture.json" "$work" "$count" "$channel"
    began=$(seconds)
    if [[ "$engine" == sqlite ]]; then
        import_messages_sqlite "$work/data-sqlite/kestrun.db" "$work" "$reactions_sql"
    else
        import_messages_postgresql "$url" "$work" "$reactions_sql"
    fi
    echo "import with indexing: $(echo "$(seconds) - $began" | bc) s"
    # A fresh start reads the statistics the import left.
    stop_server
    start_server "$engine" "$url"
    node bench/history.mjs measure "$origin" "$work/fixture.json" "$work/focused.json"
    stop_server
    if [[ "$engine" == sqlite ]]; then
        explain_queries "sqlite3 $work/data-sqlite/kestrun.db" "EXPLAIN QUERY PLAN"
    else
        explain_queries "psql -At $url -c" "EXPLAIN (ANALYZE, BUFFERS)"
        scripts/postgres.sh stop "$work/pg"
    fi
done
