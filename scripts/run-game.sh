#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds the game and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
BUILD=${BUILD:-build/release}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQAR_TESTS=OFF
# The game and the built-in level files that name its save points.
cmake --build "$BUILD" --target dromquilex qar_levels
exec "$BUILD/dromquilex" "$@"
