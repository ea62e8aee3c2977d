#!/usr/bin/env bash
# Measures the desktop host under Xvfb: time from start to the first paint of the client, resident memory
# once the client has loaded (the host process and the web view's helper processes), and the executable's size.
#   bench/host-startup.sh [runs]
# KESTRUN_BUILD_DIR selects the build folder (default build/).
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-5}"
build="${KESTRUN_BUILD_DIR:-build}"
[[ "$build" = /* ]] || build="$PWD/$build"
host="$build/host/kestrun"
[[ -x "$host" ]] || scripts/build.sh

work=$(mktemp -d /tmp/kestrun-host-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT

# Reports once the sign-in screen is on screen: two animation frames after its text is in the page.
cat > "$work/painted.js" <<'JS'
(async () => {
  while (!(document.body && document.body.innerText.includes('Willkommen zurück'))) {
    await new Promise((resolve) => setTimeout(resolve, 5));
  }
  await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
  const paint = performance.getEntriesByType('paint').find((entry) => entry.name === 'first-contentful-paint');
  window.webkit.messageHandlers.kestrunTest.postMessage(JSON.stringify({
    op: 'log', text: `painted fcp=${paint ? Math.round(paint.startTime) : 'n/a'}`,
  }));
})();
JS

cat > "$work/one-run.sh" <<'SH'
#!/usr/bin/env bash
# One start inside Xvfb and a session bus: prints "<ms to paint> <fcp ms> <host rss kB> <total rss kB>".
set -euo pipefail
host="$1"
work="$2"
rm -rf "$work/home"
mkdir -p "$work/home/cache"
export XDG_DATA_HOME="$work/home/data" XDG_CACHE_HOME="$work/home/cache" XDG_CONFIG_HOME="$work/home/config"
export KESTRUN_TEST_SCRIPT="$work/painted.js"
start=$(date +%s%N)
"$host" > "$work/out.txt" 2> /dev/null &
pid=$!
for _ in $(seq 1 3000); do
    grep -q 'KESTRUN-TEST painted' "$work/out.txt" && break
    sleep 0.01
done
end=$(date +%s%N)
line=$(grep -o 'fcp=[0-9n/a]*' "$work/out.txt" || echo 'fcp=n/a')
sleep 2
rss() { awk '/^VmRSS:/ { print $2 }' "/proc/$1/status" 2> /dev/null || echo 0; }
tree() { echo "$1"; for child in $(pgrep -P "$1"); do tree "$child"; done; }
own=$(rss "$pid")
total=0
for process in $(tree "$pid"); do total=$((total + $(rss "$process"))); done
kill "$pid"
wait "$pid" 2> /dev/null || true
echo "$(((end - start) / 1000000)) ${line#fcp=} $own $total"
SH
chmod +x "$work/one-run.sh"

echo "kestrun: $(stat -c %s "$host") bytes ($(strip -o "$work/stripped" "$host" && stat -c %s "$work/stripped") stripped)"
echo "run  start-to-paint-ms  first-contentful-paint-ms  host-rss-kB  host+webview-rss-kB"
results=()
for run in $(seq 1 "$runs"); do
    result=$(xvfb-run -a -s "-screen 0 1600x1000x24 -nolisten tcp" dbus-run-session -- \
        "$work/one-run.sh" "$host" "$work" 2> /dev/null | tail -n 1)
    results+=("$result")
    printf '%3d  %s\n' "$run" "$result"
done
printf '%s\n' "${results[@]}" | sort -n | awk -v n="$runs" '{ a[NR] = $0 } END { print "median: " a[int((n + 1) / 2)] " (by start-to-paint)" }'
