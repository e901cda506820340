#!/usr/bin/env bash
# Builds korfit and fits a line to the bundled sample points.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset dev >/dev/null
cmake --build build/dev --target fit_line
./build/dev/examples/fit_line examples/data/line_points.txt "$@"
