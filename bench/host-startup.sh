#!/usr/bin/env bash
# The desktop host beside a plain Chromium --app window on the same client: memory (PSS of every process of
# the window, the host included) and the time from start to the drawn sign-in screen, under Xvfb; and the
# executable's size. Goals: at most 1.05× the plain window's memory (the host adds only itself), drawn within
# 1.5 s on two cores (run it as `taskset -c 0,1 bench/host-startup.sh` for that figure).
#   bench/host-startup.sh [runs]
# KESTRUN_BUILD_DIR selects the build folder (default build/); the test build of the host is measured,
# whose one addition is the script that reports the drawn screen.
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-5}"
build="${KESTRUN_BUILD_DIR:-build}"
[[ "$build" = /* ]] || build="$PWD/$build"
host="$build/host/kestrun-test-host"
[[ -x "$host" && -f client/dist/index.html ]] || BUILD_TESTING=ON scripts/build.sh

export BENCH_SCRATCH="${BENCH_SCRATCH:-$(mktemp -d /tmp/kestrun-host-bench.XXXXXX)}"
free_port() { python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
port=$(free_port)
"$build/server/kestrun-server" --listen "127.0.0.1:$port" --data-dir "$BENCH_SCRATCH/server" --web-root client/dist \
    --log-level warn &
server=$!
trap 'kill "$server" 2> /dev/null; wait "$server" 2> /dev/null; rm -rf "$BENCH_SCRATCH"' EXIT
for _ in $(seq 1 100); do curl -fs "http://127.0.0.1:$port/api/healthz" > /dev/null && break; sleep 0.05; done

echo "kestrun: $(stat -c %s "$build/host/kestrun") bytes ($(strip -o "$BENCH_SCRATCH/stripped" "$build/host/kestrun" && stat -c %s "$BENCH_SCRATCH/stripped") stripped)"
echo "run  host-PSS-MiB  host-ms-to-paint  chromium-PSS-MiB  chromium-ms-to-paint"
rows=()
for run in $(seq 1 "$runs"); do
    read -r host_mib host_ms < <(bench/host-pss.sh host "$host" "$(free_port)")
    read -r plain_mib plain_ms < <(bench/host-pss.sh chromium "http://127.0.0.1:$port/" "$(free_port)")
    rows+=("$host_mib $host_ms $plain_mib $plain_ms")
    printf '%3d  %12s  %16s  %16s  %20s\n' "$run" "$host_mib" "$host_ms" "$plain_mib" "$plain_ms"
done
printf '%s\n' "${rows[@]}" | awk -v n="$runs" '
    { hm[NR] = $1; ht[NR] = $2; pm[NR] = $3; pt[NR] = $4 }
    function median(a,   i, j, t, c) {
        for (i = 1; i <= n; i++) c[i] = a[i]
        for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (c[j] < c[i]) { t = c[i]; c[i] = c[j]; c[j] = t }
        return c[int((n + 1) / 2)]
    }
    END {
        printf "median: host %.1f MiB, %d ms; chromium --app %.1f MiB, %d ms; host/chromium memory %.2fx (goal <= 1.05x)\n",
            median(hm), median(ht), median(pm), median(pt), median(hm) / median(pm)
    }'
