#!/usr/bin/env bash
# Shows that the layer check catches wrong-way includes: plants one in a copy of the sources each time
# and expects the check to name it, and expects the untouched copy to pass.
set -uo pipefail
cd "$(dirname "$0")/.."
copy=$(mktemp -d)
trap 'rm -rf "$copy"' EXIT
mkdir -p "$copy/server" "$copy/host"
cp -r server/src "$copy/server/src"
cp -r host/src "$copy/host/src"

if ! output=$(python3 scripts/check-layers.py "$copy"); then
    echo "the untouched sources fail the check:"
    echo "$output"
    exit 1
fi

failed=0
# Appends one line to a file of the copy and expects the check to report it as `expected`.
plant_line() {
    local file="$1" line="$2" expected="$3"
    cp "$copy/$file" "$copy/$file.orig"
    printf '%s\n' "$line" >> "$copy/$file"
    output=$(python3 scripts/check-layers.py "$copy")
    local code=$?
    mv "$copy/$file.orig" "$copy/$file"
    if ((code == 0)) || [[ "$output" != *"$expected"* ]]; then
        echo "a planted line $line in $file was not reported as \"$expected\" (exit $code):"
        echo "$output"
        failed=1
    fi
}
plant() {
    local file="$1" include="$2" expected="$3"
    if [[ "$include" == "<"* ]]; then
        plant_line "$file" "#include $include" "$expected"
    else
        plant_line "$file" "#include \"$include\"" "$expected"
    fi
}
plant server/src/domain/ChatService.cpp api/Router.hpp "domain may not include api"
plant server/src/store/Database.hpp domain/Refusal.hpp "store may not include domain"
plant server/src/api/Json.cpp gateway/Hub.hpp "api may not include gateway"
plant server/src/gateway/Gateway.cpp api/Json.hpp "gateway may not include api"
plant server/src/model/User.hpp wire/UserJson.hpp "model may not include wire"
plant server/src/transport/HttpServer.hpp api/Application.hpp "transport may not include api"
plant server/src/gateway/Hub.cpp cluster/RedisBus.hpp "gateway may not include cluster"
plant server/src/domain/ChatService.hpp cluster/RedisSharedLimit.hpp "domain may not include cluster"
plant host/src/core/WorkerPool.cpp app/MainThread.hpp "core may not include app"
plant host/src/core/BridgeCommands.hpp platform/linux/XdgAutostart.hpp "core may not include platform/linux"
plant host/src/platform/linux/XdgAutostart.cpp app/MainThread.hpp "platform/linux may not include app"
plant server/src/domain/Validation.cpp "<unicode/uspoof.h>" "may include <unicode/…>"
plant server/src/api/Json.cpp "<boost/asio/ip/tcp.hpp>" "only server/src/transport/ may include <boost/asio…>"
plant server/src/gateway/Gateway.cpp "<boost/beast/websocket.hpp>" "only server/src/transport/ may include <boost/beast…>"
plant server/src/main.cpp "<boost/asio.hpp>" "only server/src/transport/ may include <boost/asio…>"
plant host/src/core/DevToolsPipe.cpp "<boost/beast.hpp>" "only server/src/transport/ may include <boost/beast…>"

# The domain's .cpp files use the store, its headers show none of it to api and gateway: no store/ include and
# no store type but the forward-declared database, reported with the file and line that show it.
next_line() { echo "$1:$(($(wc -l < "$copy/$1") + 1))"; }
plant server/src/domain/ChatService.hpp store/MessageRepository.hpp \
    "$(next_line server/src/domain/ChatService.hpp): a header of server/src/domain/ may not include store/ (store/MessageRepository.hpp)"
plant server/src/domain/Refusal.hpp store/Database.hpp \
    "$(next_line server/src/domain/Refusal.hpp): a header of server/src/domain/ may not include store/ (store/Database.hpp)"
plant_line server/src/domain/AccessGuard.hpp "std::unique_ptr<store::ChannelRepository> channels();" \
    "$(next_line server/src/domain/AccessGuard.hpp): a header of server/src/domain/ may name no store type but store::Database (store::ChannelRepository)"
plant_line server/src/domain/AuthService.hpp "kestrun::store::UniqueField taken();" \
    "$(next_line server/src/domain/AuthService.hpp): a header of server/src/domain/ may name no store type but store::Database (store::UniqueField)"

# A table in which two folders may include each other is refused, whatever the files include.
output=$(python3 - "$copy" << 'EOF'
import importlib.util
import pathlib
import sys

spec = importlib.util.spec_from_file_location("layers", "scripts/check-layers.py")
layers = importlib.util.module_from_spec(spec)
spec.loader.exec_module(layers)
table = {base: {folder: set(targets) for folder, targets in folders.items()} for base, folders in layers.LAYERS.items()}
table["host/src"]["core"].add("platform/linux")
print("\n".join(layers.check(pathlib.Path(sys.argv[1]), table)))
EOF
)
if [[ "$output" != *"host/src: the layer table has a cycle: core → platform/linux → core"* ]]; then
    echo "a layer table in which core and platform/linux include each other was not refused:"
    echo "$output"
    failed=1
fi

# The server's table file refuses a line without its colon and a folder listed as included that has no line.
table_case() {
    local table="$1" expected="$2"
    printf '%s\n' "$table" > "$copy/layers.txt"
    output=$(python3 -c 'import importlib.util, pathlib, sys
spec = importlib.util.spec_from_file_location("layers", "scripts/check-layers.py")
layers = importlib.util.module_from_spec(spec)
spec.loader.exec_module(layers)
layers.read_table(pathlib.Path(sys.argv[1]))' "$copy/layers.txt" 2>&1)
    local code=$?
    if ((code == 0)) || [[ "$output" != *"$expected"* ]]; then
        echo "the table \"$table\" was not refused as \"$expected\" (exit $code):"
        echo "$output"
        failed=1
    fi
}
table_case "domain store" 'expected one line "folder: folders" per folder'
table_case $'domain: store\nstore: model\nmodel:\ndomain: model' 'expected one line "folder: folders" per folder'
table_case $'domain: store model\nstore:' "domain may include model, which has no line of its own"
exit "$failed"
