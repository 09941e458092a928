#!/usr/bin/env bash
# Installs the dependencies, builds the Release configuration and starts Ombrelix.
set -euo pipefail
# Files named on the command line are found from where the script was started.
args=()
for arg in "$@"; do
  if [ -e "$arg" ]; then args+=("$(realpath -- "$arg")"); else args+=("$arg"); fi
done
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh build/release -DCMAKE_BUILD_TYPE=Release -DOMBRELIX_BUILD_TESTS=OFF -DOMBRELIX_BUILD_BENCH=OFF
exec build/release/main/ombrelix ${args[@]+"${args[@]}"}
