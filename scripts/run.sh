#!/usr/bin/env bash
# Sets up, builds and starts kestrun-server on http://127.0.0.1:8080 with SQLite in ./data.
# Further arguments go to kestrun-server (see ./build/server/kestrun-server --help).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
exec ./build/server/kestrun-server --web-root client/dist "$@"
