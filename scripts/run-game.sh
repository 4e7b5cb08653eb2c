#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds the game and starts it.
#
# Environment:
#   GAME_BUILD  build folder (build/game): a folder of its own, so that the
#               test builds of scripts/run-tests.sh (build/test and
#               build/release, other settings) are never reconfigured by it
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
BUILD=${GAME_BUILD:-build/game}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQAR_TESTS=OFF
# The game and the built-in level files that name its save points.
cmake --build "$BUILD" --target dromquilex qar_levels
exec "$BUILD/dromquilex" "$@"
