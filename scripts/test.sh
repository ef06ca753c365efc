#!/usr/bin/env bash
# Builds Brix twice, normally and with AddressSanitizer + UBSan, and runs the whole suite in both.
# Ends with CTest's summary line; exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc)
status=0
for variant in release asan; do
  dir=build/$variant
  extra=()
  [ "$variant" = asan ] && extra=(-DBRIX_SANITIZE=ON -DBRIX_BENCH=OFF)
  echo "== $variant build"
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRIX_WERROR=ON "${extra[@]}" >/dev/null
  cmake --build "$dir" -j "$jobs"
  echo "== $variant tests"
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  (cd "$dir" && ctest --output-on-failure -j "$jobs" --timeout 600) || status=1
done
exit $status
