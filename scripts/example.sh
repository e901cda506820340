#!/usr/bin/env bash
# Builds the korfit program and runs its demo: every fit family of this build
# on the bundled sample data (examples/data/), printing each report and
# writing one SVG picture per fit into build/korfit-demo/ (or the folder
# given as the first argument).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset dev >/dev/null
cmake --build build/dev --target korfit_cli
./build/dev/tools/korfit/korfit demo "${1:-build/korfit-demo}"
