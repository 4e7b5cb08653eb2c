#!/usr/bin/env bash
# Records the golden per-tick hashes of the determinism corpus
# (tests/engine/corpus.hpp) in the test build.
#   scripts/record-corpus.sh        cases that are new or whose level text changed; checks the rest
#   scripts/record-corpus.sh all    every case afresh (only for a deliberate change of the rules)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build/test}
mode=${1:-stale}
case "$mode" in stale|all) ;; *) echo "usage: $0 [stale|all]" >&2; exit 2 ;; esac
if [ ! -f "$BUILD/build.ninja" ]; then
  cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQAR_SANITIZE=ON -DQAR_TESTS=ON
fi
cmake --build "$BUILD" -j2 --target engine_corpus_test entities_corpus_test
for t in tests/engine/engine_corpus_test tests/entities/entities_corpus_test; do
  QAR_RECORD_CORPUS=$mode "$BUILD/$t"
done
git status --short tests/engine/corpus tests/entities/corpus
