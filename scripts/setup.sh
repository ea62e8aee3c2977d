#!/usr/bin/env bash
# Installs what building and testing need: Debian packages (only the missing ones) and the npm workspace.
# Quick when everything is already there.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
    build-essential cmake ninja-build ccache pkg-config git curl ca-certificates
    libboost1.81-dev libboost-json1.81-dev libboost-url1.81-dev
    libsoci-dev libsqlite3-dev libpq-dev libsodium-dev libssl-dev libcurl4-openssl-dev
    libspdlog-dev libcli11-dev libtomlplusplus-dev libgtest-dev libgumbo-dev libhiredis-dev libicu-dev
    libgtk-3-dev libayatana-appindicator3-dev libbrotli-dev
    chromium  # the desktop host shows its window in it
    clang-format fonts-noto-color-emoji
    # The desktop host's screen capture: GStreamer to build kestrun-capture, its plug-ins to run it.
    libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev libgstreamer-plugins-bad1.0-dev libx11-dev libxrandr-dev
    gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad gstreamer1.0-plugins-ugly
    gstreamer1.0-nice gstreamer1.0-pulseaudio gstreamer1.0-pipewire
)
# The machine image brings Node.js 20 with its own npm; Debian's packages are only the fallback.
command -v node > /dev/null || packages+=(nodejs)
command -v npm > /dev/null || packages+=(npm)
if [[ "${KESTRUN_SETUP_TESTS:-0}" == 1 ]]; then
    packages+=(postgresql-15 sqlite3 python3-aiosmtpd fonts-dejavu-core)
    packages+=(xvfb xauth dbus minisign openssl python3 iproute2 openbox)
    packages+=(pulseaudio pulseaudio-utils gstreamer1.0-tools x11-utils python3-gi)
    # scripts/cluster.sh: the cluster bus and the load balancer in front of the nodes.
    packages+=(redis-server haproxy)
    packages+=(nats-server nginx-light)  # references of bench/compare.sh
fi

scripts/install-packages.sh "${packages[@]}"

export PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1
if [[ ! -f node_modules/.package-lock.json || package-lock.json -nt node_modules/.package-lock.json ]]; then
    npm ci --no-audit --no-fund
fi

# The voice server, built from its Go module once (a few minutes on a fresh machine) and then reused.
scripts/voice-server.sh build > /dev/null
