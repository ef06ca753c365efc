#!/usr/bin/env bash
# Cross-builds Brix for arm64 (the phones' CPU) with Debian's cross compiler and arm64 libraries,
# then runs the whole suite under qemu-aarch64: test programs and the player and content tool
# they start run emulated, nginx and the test servers natively. Installs what is missing first.
# Usage: scripts/test-arm64.sh [BUILD_FOLDER]   (default build/arm64)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --arm64
dir="${1:-build/arm64}"
jobs=$(nproc)
echo "== arm64 build"
start=$SECONDS
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRIX_WERROR=ON -DBRIX_BENCH=OFF \
      -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake >/dev/null
cmake --build "$dir" -j "$jobs"
echo "== arm64 build took $((SECONDS - start)) s"
echo "== arm64 tests (qemu-aarch64)"
start=$SECONDS
status=0
# Emulation is several times slower than the machine itself: the limit per test is wider than
# the native runs' (scripts/test.sh), so a long test under load is not cut off.
(cd "$dir" && ctest --output-on-failure -j "$jobs" --timeout 1200) || status=1
echo "== arm64 tests took $((SECONDS - start)) s"
exit $status
