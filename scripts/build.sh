#!/usr/bin/env bash
# Builds the web client into client/dist/, then the C++ programs into build/ (with their tests when
# BUILD_TESTING=ON). The client comes first because the desktop host embeds it.
set -euo pipefail
cd "$(dirname "$0")/.."

npm run build --silent
testing="${BUILD_TESTING:-OFF}"
cmake -S . -B build -G Ninja -DBUILD_TESTING="$testing" > build.cmake.log 2>&1 || { cat build.cmake.log; exit 1; }
rm -f build.cmake.log
jobs=$(nproc)
((jobs <= 32)) || jobs=32  # compilers beyond that wait on the disk and the linker
cmake --build build --parallel "$jobs"
