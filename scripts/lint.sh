#!/usr/bin/env bash
# Format and lint checks for C++ and TypeScript. With JUNIT_DIR set, also writes $JUNIT_DIR/lint.xml,
# one test case per check, so the checks count in the test summary.
set -uo pipefail
cd "$(dirname "$0")/.."

declare -a names=() outputs=()
check() {
    local name="$1"
    shift
    local output
    output=$("$@" 2>&1)
    local code=$?
    names+=("$name")
    if ((code == 0)); then outputs+=(""); else outputs+=("${output:-exit code $code}"); echo "$name failed:"; echo "$output"; fi
}

check "clang-format" bash -c 'cpp_files=$(find server host fuzz -name "*.cpp" -o -name "*.hpp" 2>/dev/null); [[ -z "$cpp_files" ]] || clang-format --dry-run -Werror $cpp_files'
check "layers" python3 scripts/check-layers.py
check "layer check catches wrong-way includes" scripts/check-layers-test.sh
check "client import circles" node scripts/check-import-cycles.mjs client
check "import circle check catches circles" scripts/check-import-cycles-test.sh
check "prettier" npm run --silent format:check
check "eslint" npm run --silent lint
check "typescript" npm run --silent typecheck

failed=0
for output in "${outputs[@]}"; do [[ -z "$output" ]] || failed=$((failed + 1)); done
if [[ -n "${JUNIT_DIR:-}" ]]; then
    {
        echo '<?xml version="1.0" encoding="UTF-8"?>'
        echo "<testsuite name=\"lint\" tests=\"${#names[@]}\" failures=\"$failed\">"
        for i in "${!names[@]}"; do
            if [[ -z "${outputs[$i]}" ]]; then
                echo "  <testcase classname=\"lint\" name=\"${names[$i]}\"/>"
            else
                echo "  <testcase classname=\"lint\" name=\"${names[$i]}\"><failure message=\"findings\"/></testcase>"
            fi
        done
        echo '</testsuite>'
    } > "$JUNIT_DIR/lint.xml"
fi
echo "lint: $((${#names[@]} - failed)) of ${#names[@]} checks clean"
((failed == 0))
