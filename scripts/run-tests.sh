#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, then builds and tests twice:
#   1. Debug with AddressSanitizer and UndefinedBehaviorSanitizer;
#   2. Release with the benchmarks, each benchmark run once briefly.
# In both builds CTest runs every test program whole, in one process, with
# its cases shuffled (QAR_TEST_WHOLE), so state one case leaves behind shows.
#
# Environment:
#   BUILD, RELEASE_BUILD       build folders (build/test, build/release);
#                              scripts/run-game.sh builds in build/game
#   CMAKE_BUILD_PARALLEL_LEVEL compile jobs (CMake's own variable)
#   CTEST_PARALLEL_LEVEL       test programs at once (default: nproc)
#   QAR_ONLY=debug|release     one build only
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# Each folder includes only folders below it: no cycle among them.
python3 scripts/check-layers.py
BUILD=${BUILD:-build/test}
RELEASE_BUILD=${RELEASE_BUILD:-build/release}
CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-$(nproc)}
QAR_ONLY=${QAR_ONLY:-}
# The linker is a large part of a test build's time: lld when it is there.
LINKER=()
if command -v ld.lld >/dev/null; then LINKER=(-DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld); fi

# Objects compiled before, in this clone or another one, are taken from the
# compiler cache: paths below the source folder are hashed as relative ones.
if command -v ccache >/dev/null; then
  export CMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER:-ccache}
  export CMAKE_C_COMPILER_LAUNCHER=${CMAKE_C_COMPILER_LAUNCHER:-ccache}
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
fi

run_ctest() {
  local build=$1
  shift
  (cd "$build" && ctest --output-on-failure -j"$CTEST_PARALLEL_LEVEL" --timeout 900 "$@")
}

if [ "$QAR_ONLY" != release ]; then
  echo "== Debug, sanitizers: $BUILD"
  cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQAR_SANITIZE=ON -DQAR_TESTS=ON \
    -DQAR_TEST_WHOLE=ON "${LINKER[@]}"
  cmake --build "$BUILD"
  run_ctest "$BUILD"
fi

if [ "$QAR_ONLY" != debug ]; then
  echo "== Release, benchmarks: $RELEASE_BUILD"
  cmake -S . -B "$RELEASE_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQAR_SANITIZE=OFF -DQAR_TESTS=ON \
    -DQAR_TEST_WHOLE=ON -DQAR_BENCH=ON "${LINKER[@]}"
  cmake --build "$RELEASE_BUILD"
  # The built-in levels' checker is the same optimised program in both
  # builds, so its searches run once, in the Debug pass.
  if [ "$QAR_ONLY" = release ]; then run_ctest "$RELEASE_BUILD"; else run_ctest "$RELEASE_BUILD" -E '^BuiltinLevelCheck\.'; fi
fi
