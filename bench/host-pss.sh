#!/usr/bin/env bash
# One start of a window showing the client's sign-in screen, under Xvfb with a session bus. Prints
# "<PSS MiB> <ms from start to the drawn sign-in screen>": the proportional set size of all the window's
# processes (the host and every browser process it started, or the browser alone), two seconds after it was drawn.
#   bench/host-pss.sh host <kestrun-test-host binary> <unused port>    the desktop host with its embedded client
#   bench/host-pss.sh chromium <client url> <debugging port>         Chromium --app on a served client
set -euo pipefail
cd "$(dirname "$0")/.."
mode="$1"
target="$2"
port="$3"
mkdir -p "${BENCH_SCRATCH:-/tmp/bench}"
work=$(mktemp -d "${BENCH_SCRATCH:-/tmp/bench}/pss.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The host runs this in its page (its test build reads KESTRUN_TEST_SCRIPT): it reports once the sign-in
# screen is drawn, two animation frames after its text is in the page.
cat > "$work/painted.js" << 'JS'
(async () => {
  while (!(document.body && document.body.innerText.includes('Willkommen zurück'))) {
    await new Promise((resolve) => setTimeout(resolve, 5));
  }
  await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
  kestrunTest(JSON.stringify({ op: 'log', text: 'painted' }));
})();
JS

cat > "$work/one-run.sh" << 'SH'
#!/usr/bin/env bash
# Inside Xvfb: starts the window, waits for the sign-in screen, prints "<PSS kB> <ms to paint>".
set -euo pipefail
mode="$1" target="$2" port="$3" work="$4" bench="$5"
export XDG_DATA_HOME="$work/home/data" XDG_CACHE_HOME="$work/home/cache" XDG_CONFIG_HOME="$work/home/config"
mkdir -p "$work/home/cache"
start=$(date +%s%N)
if [[ "$mode" == host ]]; then
    KESTRUN_TEST_SCRIPT="$work/painted.js" "$target" > "$work/out.txt" 2> /dev/null &
    pid=$!
    for _ in $(seq 1 6000); do grep -q 'KESTRUN-TEST painted' "$work/out.txt" && break; sleep 0.005; done
else
    # The host's own browser flags, with a port instead of the pipe for the page check.
    sandbox=()
    [[ $(id -u) == 0 ]] && sandbox=(--no-sandbox)
    chromium --app="$target" --user-data-dir="$work/profile" --no-first-run --no-default-browser-check \
        --disable-background-networking --disable-component-update --disable-default-apps --disable-sync \
        --disable-features=Translate,MediaRouter,BackForwardCache --password-store=basic "${sandbox[@]}" \
        --remote-debugging-port="$port" > /dev/null 2>&1 &
    pid=$!
    node "$bench/page-shows.mjs" "$port" 'Willkommen zurück'
fi
painted=$((($(date +%s%N) - start) / 1000000))
sleep 2
tree() { echo "$1"; for child in $(pgrep -P "$1"); do tree "$child"; done; }
total=0
for process in $(tree "$pid"); do
    pss=$(awk '/^Pss:/ { print $2 }' "/proc/$process/smaps_rollup" 2> /dev/null || echo 0)
    total=$((total + ${pss:-0}))
done
kill "$pid"
wait "$pid" 2> /dev/null || true
echo "$total $painted"
SH
chmod +x "$work/one-run.sh"
read -r kib painted < <(xvfb-run -a -s "-screen 0 1600x1000x24 -nolisten tcp" dbus-run-session -- \
    "$work/one-run.sh" "$mode" "$target" "$port" "$work" "$PWD/bench" 2> /dev/null | tail -n 1)
awk -v k="$kib" -v ms="$painted" 'BEGIN { printf "%.1f %d\n", k / 1024, ms }'
