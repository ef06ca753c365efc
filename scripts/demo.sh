#!/usr/bin/env bash
# Builds Brix and runs the player headless on the demo content for a few seconds.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRIX_WERROR=ON >/dev/null
cmake --build build/release -j "$(nproc)"
exec build/release/apps/brix-player --seconds 3 "$@"
