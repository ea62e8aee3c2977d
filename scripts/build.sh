#!/usr/bin/env bash
# Builds the web client into client/dist/, then the C++ programs into build/ (with their tests when
# BUILD_TESTING=ON). The client comes first because the desktop host embeds it.
#   scripts/build.sh            the client and every C++ program
#   scripts/build.sh sanitize   only the server and its unit tests, with AddressSanitizer and
#                               UndefinedBehaviorSanitizer, into build-sanitize/ (the client stays as it is)
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc)
((jobs <= 32)) || jobs=32  # compilers beyond that wait on the disk and the linker

if [[ "${1:-}" == sanitize ]]; then
    cmake -S . -B build-sanitize -G Ninja -DBUILD_TESTING=ON -DKESTRUN_SANITIZE=ON > build-sanitize.cmake.log 2>&1 ||
        { cat build-sanitize.cmake.log; exit 1; }
    rm -f build-sanitize.cmake.log
    cmake --build build-sanitize --parallel "$jobs"
    exit 0
fi
[[ $# == 0 ]] || { echo "usage: scripts/build.sh [sanitize]" >&2; exit 2; }

npm run build --silent
testing="${BUILD_TESTING:-OFF}"
cmake -S . -B build -G Ninja -DBUILD_TESTING="$testing" > build.cmake.log 2>&1 || { cat build.cmake.log; exit 1; }
rm -f build.cmake.log
cmake --build build --parallel "$jobs"
