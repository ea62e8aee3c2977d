#!/usr/bin/env bash
# Sets up and builds everything, then runs every test suite: C++ unit tests, API tests against a real
# kestrun-server on SQLite and on a throw-away PostgreSQL, two nodes of a cluster (scripts/cluster.sh) on
# PostgreSQL and Redis behind a load balancer, client unit tests, the desktop host under Xvfb and
# browser tests in Chromium, voice among them through the real voice server in a network namespace of its own,
# and the desktop host's native screen share watched from Chromium there. The C++ unit tests and the API tests
# on SQLite run once more against a build with AddressSanitizer and UndefinedBehaviorSanitizer.
# Ends with one line "N passed, N failed" over all suites; exits non-zero when anything failed.
#   scripts/test.sh                        sets up, builds and runs every suite
#   scripts/test.sh --only NAME [--only …] the same set-up and build, then only the named suites
#   scripts/test.sh --help                 lists the suites' names
set -uo pipefail
cd "$(dirname "$0")/.."
# As many test processes as cores, at most 16: a big machine gains little past that and the servers the
# tests start would crowd it.
jobs=$(nproc)
((jobs <= 16)) || jobs=16

# The suites in the order they run: short name, title, the JUnit file (in test-results/, without .xml) the
# summary requires of it or "-", and the command. `with_postgres VAR` hands the command the throw-away
# PostgreSQL's URL in VAR; it is started only when a chosen suite needs it. `sanitized` runs the command with
# the sanitizers' settings; the sanitizer build (build-sanitize/) is made only when a chosen suite needs it.
suites() {
    suite lint "Format and lint" lint scripts/lint.sh
    suite unit "C++ unit tests" server-unit with_postgres KESTRUN_TEST_POSTGRES \
        ctest --test-dir build --output-on-failure --parallel "$jobs" --output-junit "$results/server-unit.xml"
    suite unit-sanitize "C++ unit tests with ASan and UBSan" server-unit-sanitize sanitized \
        with_postgres KESTRUN_TEST_POSTGRES ctest --test-dir build-sanitize --output-on-failure --parallel "$jobs" \
        --output-junit "$results/server-unit-sanitize.xml"
    suite api-sqlite "API tests on SQLite" api-sqlite env KESTRUN_API_SUITE=sqlite npm run --silent test:api -w e2e
    suite api-sqlite-sanitize "API tests on SQLite with ASan and UBSan" api-sqlite-sanitize sanitized \
        env KESTRUN_API_SUITE=sqlite-sanitize KESTRUN_SERVER_BIN="$PWD/build-sanitize/server/kestrun-server" \
        npm run --silent test:api -w e2e
    suite api-postgresql "API tests on PostgreSQL" api-postgresql with_postgres KESTRUN_TEST_DATABASE \
        env KESTRUN_API_SUITE=postgresql npm run --silent test:api -w e2e
    suite cluster "Two nodes on PostgreSQL and Redis" - npm run --silent test:cluster -w e2e
    suite client "Client unit tests" client-unit npm run --silent test:unit
    suite host "Desktop host under Xvfb" host-xvfb host/tests/run-xvfb.sh
    suite browser "Browser tests" e2e-browser npm run --silent test:browser -w e2e
    suite voice "Voice in the browser" - npm run --silent test:voice -w e2e
    suite capture "Screen share from the desktop host" - npm run --silent test:capture -w e2e
}

# First pass over the table: learn the names, titles and needs without running anything.
names=() titles=() postgres_suites=() sanitize_suites=()
results="" pgurl=""
suite() {
    names+=("$1")
    titles+=("$2")
    local word
    for word in "${@:4}"; do
        case "$word" in
        sanitized) sanitize_suites+=("$1") ;;
        with_postgres) postgres_suites+=("$1") ;;
        *) break ;;
        esac
    done
}
suites

usage() {
    echo "usage: scripts/test.sh [--only SUITE]…   (without --only: every suite)"
    echo "suites, in the order they run:"
    local i
    for i in "${!names[@]}"; do printf '  %-20s %s\n' "${names[$i]}" "${titles[$i]}"; done
}

known() {
    local name
    for name in "${names[@]}"; do [[ "$name" != "$1" ]] || return 0; done
    return 1
}

only=()
while (($#)); do
    case "$1" in
    --help | -h)
        usage
        exit 0
        ;;
    --only | --only=*)
        if [[ "$1" == --only=* ]]; then
            choice="${1#--only=}"
        elif (($# > 1)); then
            choice="$2"
            shift
        else
            echo "scripts/test.sh: --only needs a suite's name; the suites are: ${names[*]}" >&2
            exit 2
        fi
        if ! known "$choice"; then
            echo "scripts/test.sh: unknown suite \"$choice\"; the suites are: ${names[*]}" >&2
            exit 2
        fi
        only+=("$choice")
        ;;
    *)
        echo "scripts/test.sh: unknown argument \"$1\"" >&2
        usage >&2
        exit 2
        ;;
    esac
    shift
done

chosen() {
    ((${#only[@]} == 0)) && return 0
    local name
    for name in "${only[@]}"; do [[ "$name" != "$1" ]] || return 0; done
    return 1
}

export KESTRUN_SETUP_TESTS=1 PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1
scripts/setup.sh || exit 1
# The browser tests hand the GIF picker's requests for this address to a stand-in of the GIF service.
BUILD_TESTING=ON VITE_GIF_API_URL=http://gif-service.invalid VITE_GIF_API_KEY=E2EGIFKEY000 scripts/build.sh || exit 1
needs_sanitize=0
for name in "${sanitize_suites[@]}"; do ! chosen "$name" || needs_sanitize=1; done
if ((needs_sanitize)); then
    scripts/build.sh sanitize || exit 1
fi

results="$PWD/test-results"
rm -rf "$results"
mkdir -p "$results"
export JUNIT_DIR="$results"

needs_postgres=0
for name in "${postgres_suites[@]}"; do ! chosen "$name" || needs_postgres=1; done
if ((needs_postgres)); then
    pgdir=$(mktemp -d /tmp/kestrun-pg.XXXXXX)
    chmod 755 "$pgdir"
    trap 'scripts/postgres.sh stop "$pgdir/pg"; rm -rf "$pgdir"' EXIT
    pgport=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
    pgurl=$(scripts/postgres.sh start "$pgdir/pg" "$pgport") || exit 1
fi

with_postgres() {
    local variable="$1"
    shift
    env "$variable=$pgurl" "$@"
}

# Any report ends the process: a leak at exit, a bad access or undefined behaviour fails the test that
# caused it (the API tests keep the report in test-results/sanitizer/).
sanitized() {
    (
        export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:strict_string_checks=1
        export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
        "$@"
    )
}

# Second pass: run the chosen suites and note the results files the summary must find.
status=0
required=()
suite() {
    local title="$2" junit="$3"
    chosen "$1" || return 0
    shift 3
    [[ "$junit" == - ]] || required+=("$junit")
    echo
    echo "=== $title"
    "$@" || status=1
}
suites

echo
node scripts/summarize-junit.mjs "$results" "${required[@]}" || status=1
exit "$status"
