#!/usr/bin/env bash
# Sets up and builds everything, then runs every test suite: C++ unit tests, API tests against a real
# kestrun-server on SQLite and on a throw-away PostgreSQL, two nodes of a cluster (scripts/cluster.sh) on
# PostgreSQL and Redis behind a load balancer, client unit tests, the desktop host under Xvfb and
# browser tests in Chromium, voice among them through the real voice server in a network namespace of its own,
# and the desktop host's native screen share watched from Chromium there.
# Ends with one line "N passed, N failed" over all suites; exits non-zero when anything failed.
set -uo pipefail
cd "$(dirname "$0")/.."
export KESTRUN_SETUP_TESTS=1 PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1
scripts/setup.sh || exit 1
# The browser tests hand the GIF picker's requests for this address to a stand-in of the GIF service.
BUILD_TESTING=ON VITE_GIF_API_URL=http://gif-service.invalid VITE_GIF_API_KEY=E2EGIFKEY000 scripts/build.sh || exit 1

results="$PWD/test-results"
rm -rf "$results"
mkdir -p "$results"
export JUNIT_DIR="$results"

pgdir=$(mktemp -d /tmp/kestrun-pg.XXXXXX)
chmod 755 "$pgdir"
trap 'scripts/postgres.sh stop "$pgdir"; rm -rf "$pgdir"' EXIT
pgport=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
pgurl=$(scripts/postgres.sh start "$pgdir/pg" "$pgport") || exit 1

status=0
suite() {
    local name="$1"
    shift
    echo
    echo "=== $name"
    "$@" || status=1
}

suite "Format and lint" scripts/lint.sh
suite "C++ unit tests" env KESTRUN_TEST_POSTGRES="$pgurl" \
    ctest --test-dir build --output-on-failure --parallel "$(nproc)" --output-junit "$results/server-unit.xml"
suite "API tests on SQLite" env KESTRUN_API_SUITE=sqlite npm run --silent test:api -w e2e
suite "API tests on PostgreSQL" env KESTRUN_API_SUITE=postgresql KESTRUN_TEST_DATABASE="$pgurl" \
    npm run --silent test:api -w e2e
suite "Two nodes on PostgreSQL and Redis" npm run --silent test:cluster -w e2e
suite "Client unit tests" npm run --silent test:unit
suite "Desktop host under Xvfb" host/tests/run-xvfb.sh
suite "Browser tests" npm run --silent test:browser -w e2e
suite "Voice in the browser" npm run --silent test:voice -w e2e
suite "Screen share from the desktop host" npm run --silent test:capture -w e2e

echo
node scripts/summarize-junit.mjs "$results" || status=1
exit "$status"
