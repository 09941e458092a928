#!/usr/bin/env bash
# Builds the Release configuration and runs every benchmark program; each prints
# "figure:" and "ratio:" lines. Extra arguments go to every program (for example
# --benchmark_min_time=0.2).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh build/release -DCMAKE_BUILD_TYPE=Release -DOMBRELIX_BUILD_TESTS=OFF -DOMBRELIX_BUILD_BENCH=ON
status=0
for b in build/release/bench/*/bench_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" "$@" || status=1
done
exit $status
