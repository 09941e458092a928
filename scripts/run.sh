#!/usr/bin/env bash
# Installs the dependencies, builds the Release configuration and starts Ombrelix.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh build/release -DCMAKE_BUILD_TYPE=Release -DOMBRELIX_BUILD_TESTS=OFF -DOMBRELIX_BUILD_BENCH=OFF
exec build/release/main/ombrelix "$@"
