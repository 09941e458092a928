#!/usr/bin/env bash
# Installs the dependencies, builds the test configuration (optimised, with address and
# undefined-behaviour sanitizers) and runs the whole suite.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOMBRELIX_SANITIZE=ON -DOMBRELIX_BUILD_BENCH=OFF
cd build/test
ctest --output-on-failure --parallel "$(nproc)" "$@"
