#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds with the sanitizers and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# Each folder includes only folders below it: no cycle among them.
python3 scripts/check-layers.py
BUILD=${BUILD:-build/test}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQAR_SANITIZE=ON -DQAR_TESTS=ON
cmake --build "$BUILD"
cd "$BUILD"
ctest --output-on-failure -j"$(nproc)" --timeout 600
