#!/usr/bin/env bash
# Builds kestrun-server (and its tests when BUILD_TESTING=ON) into build/, and the web client into client/dist/.
set -euo pipefail
cd "$(dirname "$0")/.."

testing="${BUILD_TESTING:-OFF}"
cmake -S . -B build -G Ninja -DBUILD_TESTING="$testing" > build.cmake.log 2>&1 || { cat build.cmake.log; exit 1; }
rm -f build.cmake.log
cmake --build build --parallel "$(nproc)"
npm run build --silent
