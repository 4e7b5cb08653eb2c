#!/usr/bin/env bash
# Builds every fuzz target (tests/fuzz) with clang and libFuzzer, the whole
# project instrumented; runs none of them. (The test build runs each target's
# seeds without libFuzzer.) Run one for ten minutes with e.g.
#   build/fuzz/tests/fuzz/fuzz_map -max_total_time=600 -jobs=1 tests/fuzz/corpus/map
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${FUZZ_BUILD:-build/fuzz}
JOBS=${JOBS:-$(nproc)}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DQAR_FUZZ=ON -DQAR_SANITIZE=ON -DQAR_TESTS=ON
cmake --build "$BUILD" -j"$JOBS" --target fuzz
echo "Fuzz targets built: $(ls "$BUILD"/tests/fuzz/fuzz_* | wc -l)"
