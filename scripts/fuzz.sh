#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang in build-fuzz/ and runs each for the given seconds
# (default 600), two at a time. New corpus entries and crash inputs go to a scratch folder outside the
# repository ($KESTRUN_FUZZ_DIR, default /tmp/kestrun-fuzz); the checked-in seeds in fuzz/corpus/ are only
# read. Prints per target its runs, coverage and crashes; exits non-zero when any target found a crash,
# a leak or a timeout. Not part of the test command.
#
#   scripts/fuzz.sh [seconds] [target…]
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)

seconds="${1:-600}"
shift || true
scratch="${KESTRUN_FUZZ_DIR:-/tmp/kestrun-fuzz}"
jobs="${KESTRUN_FUZZ_JOBS:-2}"
run="$(date +%Y%m%d-%H%M%S)"

packages=(clang-14 libclang-rt-14-dev llvm-14 cmake ninja-build pkg-config
    libboost1.81-dev libsodium-dev libssl-dev libgumbo-dev)
scripts/install-packages.sh "${packages[@]}"

cmake -S fuzz -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++-14 > /dev/null
ninja -C build-fuzz -j "$jobs"

if (($#)); then
    targets=("$@")
else
    mapfile -t targets < <(sed -n 's/^add_fuzz_target(\([a-z_]*\).*/\1/p' fuzz/CMakeLists.txt)
fi

echo "Fuzzing ${#targets[@]} targets for ${seconds} s each, ${jobs} at a time; corpus in ${scratch}/corpus,"
echo "crashes in ${scratch}/crashes/${run}, logs in ${scratch}/logs/${run}"
run_target() {
    local target="$1"
    local corpus="$scratch/corpus/$target" crashes="$scratch/crashes/$run/$target"
    local log="$scratch/logs/$run/$target.log"
    mkdir -p "$corpus" "$crashes" "$scratch/logs/$run"
    local dictionary=()
    [[ -f "fuzz/dictionaries/$target.dict" ]] && dictionary=(-dict="$repo/fuzz/dictionaries/$target.dict")
    # A target's own settings, "name = value" lines as in libFuzzer's .options files.
    local options=()
    if [[ -f "fuzz/$target.options" ]]; then
        mapfile -t options < <(sed -n 's/^\([a-z_]*\) *= *\([^ ]*\)$/-\1=\2/p' "fuzz/$target.options")
    fi
    # libFuzzer stops at the first crash; the target starts again for the time that is left (at most 20
    # times), so that one finding does not hide the next. Crashing inputs never enter the corpus.
    local start=$SECONDS attempts=0 left="$seconds"
    : > "$log"
    while ((left > 0 && attempts < 20)); do
        (cd "$crashes" && "$repo/build-fuzz/$target" -max_total_time="$left" -timeout=10 -rss_limit_mb=2048 \
            -print_final_stats=1 -artifact_prefix="$crashes/" "${dictionary[@]}" "${options[@]}" \
            "$corpus" "$repo/fuzz/corpus/$target") >> "$log" 2>&1 && break
        attempts=$((attempts + 1))
        left=$((seconds - (SECONDS - start)))
    done
    echo "kestrun-fuzz: fuzzed for $((SECONDS - start)) s" >> "$log"
}

running=0
for target in "${targets[@]}"; do
    if ((running >= jobs)); then
        wait -n || true
        running=$((running - 1))
    fi
    run_target "$target" &
    running=$((running + 1))
done
wait

found=0
printf '\n%-22s %8s %10s %8s %8s %8s %8s\n' target seconds runs cov ft edges crashes
for target in "${targets[@]}"; do
    log="$scratch/logs/$run/$target.log"
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | awk '{ total += $1 } END { print total }')
    ran=$(sed -n 's/^kestrun-fuzz: fuzzed for \([0-9]*\) s$/\1/p' "$log")
    last=$(grep -E '^#[0-9]+' "$log" | grep -E 'cov: ' | tail -1 || true)
    cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<< "$last")
    ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<< "$last")
    edges=$(sed -n 's/^INFO: Loaded [0-9]* modules *(\([0-9]*\) inline 8-bit counters).*/\1/p' "$log" | head -1)
    crashes=$(find "$scratch/crashes/$run/$target" -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' \
        -o -name 'oom-*' \) | wc -l)
    printf '%-22s %8s %10s %8s %8s %8s %8s\n' "$target" "${ran:-?}" "${runs:-?}" "${cov:-?}" "${ft:-?}" "${edges:-?}" "$crashes"
    ((crashes == 0)) || found=1
done
if ((found)); then
    echo "Crash inputs are in $scratch/crashes/$run/<target>/, the logs in $scratch/logs/$run/."
    exit 1
fi
