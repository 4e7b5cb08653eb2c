#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds with the sanitizers and runs every
# test. CTest runs every test program whole, in one process, with its cases
# shuffled (QAR_TEST_WHOLE), so state one case leaves behind shows.
#
# Environment:
#   BUILD                      build folder (build/test)
#   CMAKE_BUILD_PARALLEL_LEVEL compile jobs (CMake's own variable)
#   CTEST_PARALLEL_LEVEL       test programs at once (default: nproc)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# Each folder includes only folders below it: no cycle among them.
python3 scripts/check-layers.py
BUILD=${BUILD:-build/test}
CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-$(nproc)}
# The linker is a large part of a test build's time: lld when it is there.
LINKER=()
if command -v ld.lld >/dev/null; then LINKER=(-DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld); fi

cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQAR_SANITIZE=ON -DQAR_TESTS=ON \
  -DQAR_TEST_WHOLE=ON "${LINKER[@]}"
cmake --build "$BUILD"
cd "$BUILD"
ctest --output-on-failure -j"$CTEST_PARALLEL_LEVEL" --timeout 900
