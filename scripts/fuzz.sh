#!/usr/bin/env bash
# A short fuzzing run of every fit entry's libFuzzer harness (not part of CI):
#   scripts/fuzz.sh                     60 s per harness
#   scripts/fuzz.sh 300                 300 s per harness
#   scripts/fuzz.sh 60 kmath_lineFit    only the named harnesses
# Builds the fuzz preset (clang, AddressSanitizer + UBSan), starts each
# harness from the committed seeds (fuzz/corpus/<entry>, fuzz/regressions/<entry>)
# and keeps what it learns in build/fuzz/fuzz-work/<entry>; an input that
# fails is written to build/fuzz/fuzz-artifacts/<entry>/. Exits non-zero when
# any harness failed.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
shift || true
bash scripts/setup.sh fuzz
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

entries=("$@")
if [ ${#entries[@]} -eq 0 ]; then
    mapfile -t entries < <(ls fuzz/corpus)
fi

export ASAN_OPTIONS="detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
failed=()
for entry in "${entries[@]}"; do
    work="build/fuzz/fuzz-work/$entry"
    artifacts="build/fuzz/fuzz-artifacts/$entry/"
    mkdir -p "$work" "$artifacts"
    seeds=("fuzz/corpus/$entry")
    if [ -d "fuzz/regressions/$entry" ]; then
        seeds+=("fuzz/regressions/$entry")
    fi
    echo "== $entry: ${seconds} s"
    if ! "build/fuzz/fuzz/korfit_fuzz_$entry" -max_total_time="$seconds" -max_len=2048 -timeout=10 \
            -print_final_stats=1 -artifact_prefix="$artifacts" "$work" "${seeds[@]}" \
            >"build/fuzz/fuzz-work/$entry.log" 2>&1; then
        failed+=("$entry")
        tail -n 40 "build/fuzz/fuzz-work/$entry.log"
    else
        grep -E "stat::number_of_executed_units|stat::new_units_added" "build/fuzz/fuzz-work/$entry.log" || true
    fi
done
if [ ${#failed[@]} -ne 0 ]; then
    echo "failing harnesses: ${failed[*]} (inputs in build/fuzz/fuzz-artifacts/)" >&2
    exit 1
fi
echo "no failures"
