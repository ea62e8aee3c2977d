#!/usr/bin/env bash
# Shows that the import circle check finds circles: each case writes a few small modules into a fresh
# folder and expects the check to fail naming the circle, or to pass where the modules only look alike.
# The client itself must pass as well.
set -uo pipefail
cd "$(dirname "$0")/.."
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT

failed=0
if ! output=$(node scripts/check-import-cycles.mjs client); then
    echo "the client has an import circle:"
    echo "$output"
    failed=1
fi

# case NAME EXPECTED FILE CONTENT [FILE CONTENT …]: EXPECTED is the circle the check must name, or "none".
case_() {
    local name="$1" expected="$2"
    shift 2
    local folder="$root/$name"
    mkdir -p "$folder"
    while (($# > 0)); do
        mkdir -p "$(dirname "$folder/$1")"
        printf '%s\n' "$2" > "$folder/$1"
        shift 2
    done
    output=$(node scripts/check-import-cycles.mjs "$folder")
    local code=$?
    if [[ "$expected" == none ]]; then
        if ((code != 0)); then
            echo "$name: no circle, yet the check failed (exit $code):"
            echo "$output"
            failed=1
        fi
    elif ((code == 0)) || [[ "$output" != *"import circle: $expected"* ]]; then
        echo "$name: the circle $expected was not reported (exit $code):"
        echo "$output"
        failed=1
    fi
}

case_ two-modules "a.ts → b.ts → a.ts" \
    a.ts "import { b } from './b'; export const a = () => b;" \
    b.ts "import { a } from './a'; export const b = () => a;"
case_ type-import-back "manager.ts → publishing.ts → manager.ts" \
    manager.ts "import type * as Publishing from './publishing'; export class Manager {} export const load = (): Promise<typeof Publishing> => import('./publishing');" \
    publishing.ts "import type { Manager } from './manager'; export function start(manager: Manager) { return manager; }"
case_ three-folders "core/a.ts → shell/b.tsx → voice/c.ts → core/a.ts" \
    core/a.ts "import { b } from '../shell/b';" \
    shell/b.tsx "export { c as b } from '../voice/c';" \
    voice/c.ts "import '../core/a'; export const c = 1;"
case_ folder-index "x.ts → y/index.ts → x.ts" \
    x.ts "import { y } from './y';" \
    y/index.ts "import { x } from '../x.js'; export const y = x;"
case_ own-import "self.ts → self.ts" \
    self.ts "export const self = () => import('./self');"
case_ diamond-and-lookalikes none \
    top.ts "import { left } from './left'; import { right } from './right'; // import './top'" \
    left.ts "import { bottom } from './bottom'; export const left = bottom;" \
    right.ts "import { bottom } from './bottom'; export const right = \`import('./top')\` + bottom;" \
    bottom.ts "import styles from './bottom.css?inline'; import { x } from 'some-package'; /* import './top' */ export const bottom = styles + x;" \
    bottom.css ".bottom { color: red; }"
exit "$failed"
