#!/usr/bin/env bash
# The proportional set size (PSS) of all processes of a window showing the client's sign-in screen, in MiB,
# measured two seconds after the screen was drawn, under Xvfb with a session bus:
#   bench/host-pss.sh host <kestrun binary> <unused port>       the desktop host with its embedded client
#   bench/host-pss.sh chromium <client url> <debugging port>    Chromium --app on a served client
set -euo pipefail
cd "$(dirname "$0")/.."
mode="$1"
target="$2"
port="$3"
work=$(mktemp -d "${BENCH_SCRATCH:-/tmp/bench}/pss.XXXXXX")
trap 'rm -rf "$work"' EXIT

cat > "$work/painted.js" << 'JS'
(async () => {
  while (!(document.body && document.body.innerText.includes('Willkommen zurück'))) {
    await new Promise((resolve) => setTimeout(resolve, 5));
  }
  await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
  window.webkit.messageHandlers.kestrunTest.postMessage(JSON.stringify({ op: 'log', text: 'painted' }));
})();
JS

cat > "$work/one-run.sh" << 'SH'
#!/usr/bin/env bash
# Inside Xvfb: starts the window, waits for the sign-in screen, prints the PSS of its process tree in kB.
set -euo pipefail
mode="$1" target="$2" port="$3" work="$4" bench="$5"
export XDG_DATA_HOME="$work/home/data" XDG_CACHE_HOME="$work/home/cache" XDG_CONFIG_HOME="$work/home/config"
mkdir -p "$work/home/cache"
if [[ "$mode" == host ]]; then
    KESTRUN_TEST_SCRIPT="$work/painted.js" "$target" > "$work/out.txt" 2> /dev/null &
    pid=$!
    for _ in $(seq 1 3000); do grep -q 'KESTRUN-TEST painted' "$work/out.txt" && break; sleep 0.01; done
else
    chromium --app="$target" --user-data-dir="$work/profile" --no-first-run --no-default-browser-check \
        --no-sandbox --password-store=basic --remote-debugging-port="$port" > /dev/null 2>&1 &
    pid=$!
    node "$bench/page-shows.mjs" "$port" 'Willkommen zurück'
fi
sleep 2
tree() { echo "$1"; for child in $(pgrep -P "$1"); do tree "$child"; done; }
total=0
for process in $(tree "$pid"); do
    pss=$(awk '/^Pss:/ { print $2 }' "/proc/$process/smaps_rollup" 2> /dev/null || echo 0)
    total=$((total + ${pss:-0}))
done
kill "$pid"
wait "$pid" 2> /dev/null || true
echo "$total"
SH
chmod +x "$work/one-run.sh"
kib=$(xvfb-run -a -s "-screen 0 1600x1000x24 -nolisten tcp" dbus-run-session -- \
    "$work/one-run.sh" "$mode" "$target" "$port" "$work" "$PWD/bench" 2> /dev/null | tail -n 1)
awk -v k="$kib" 'BEGIN { printf "%.1f\n", k / 1024 }'
