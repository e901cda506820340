#!/usr/bin/env bash
# Builds korfit and runs the whole test suite:
#   scripts/test.sh              the dev build (warnings as errors)
#   scripts/test.sh asan-ubsan   the same suite under AddressSanitizer + UBSan
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-dev}"
bash scripts/setup.sh
cmake --workflow --preset "$preset"
