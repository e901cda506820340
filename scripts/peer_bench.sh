#!/usr/bin/env bash
# Times korfit against OpenCV and Eigen on the same buffers and prints the
# accuracy tables; installs libopencv-dev if it is missing.
#   scripts/peer_bench.sh            full run (5 repetitions, medians)
#   scripts/peer_bench.sh --quick    one short repetition, for a smoke test
#   scripts/peer_bench.sh --readme   full run, then the tables replace the
#                                    README's section between its markers
set -euo pipefail
cd "$(dirname "$0")/.."
KORFIT_EXTRA_PACKAGES="libopencv-dev python3" bash scripts/setup.sh
build=build/peers
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORFIT_BUILD_PEER_BENCH=ON \
      -DKORFIT_BUILD_TESTS=OFF -DKORFIT_BUILD_EXAMPLES=OFF >/dev/null
cmake --build "$build" --target korfit_peer_bench
program="$build/bench/peers/korfit_peer_bench"
flags=(--benchmark_repetitions=5 --benchmark_report_aggregates_only=true)
if [ "${1:-}" = "--quick" ]; then
    flags=(--benchmark_min_time=0.01 --benchmark_filter='/(100|10000)$')
fi
"$program" "${flags[@]}" --benchmark_out="$build/peer_bench.json" --benchmark_out_format=json >/dev/null
machine="$(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//')"
{
    echo "### Speed"
    echo
    python3 scripts/peer_table.py "$build/peer_bench.json" "$machine"
    echo
    echo "### Accuracy"
    "$program" --accuracy
} > "$build/peer_tables.md"
cat "$build/peer_tables.md"
if [ "${1:-}" = "--readme" ]; then
    python3 - "$build/peer_tables.md" <<'PY'
import re, sys
tables = open(sys.argv[1], encoding="utf-8").read().strip()
readme = open("README.md", encoding="utf-8").read()
start, end = "<!-- peer-tables:start -->", "<!-- peer-tables:end -->"
pattern = re.compile(re.escape(start) + ".*?" + re.escape(end), re.S)
if not pattern.search(readme):
    sys.exit("README.md has no peer-tables markers")
readme = pattern.sub(lambda _: f"{start}\n{tables}\n{end}", readme)
open("README.md", "w", encoding="utf-8").write(readme)
PY
fi
