#!/usr/bin/env bash
# Checks the format of the project's own sources (scripts/format-check.sh); builds Brix twice with
# g++, normally and with AddressSanitizer + UBSan, and runs the whole suite in both; then builds it
# with clang and runs each fuzz harness briefly. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc)
status=0
echo "== format check"
bash scripts/format-check.sh || status=1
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
# The libraries, the programs and the fuzz harnesses once more with clang, and a short run of
# every harness: a harness that no longer builds or fails on its seeds fails here.
echo "== clang build and fuzz smoke run"
BRIX_FUZZ_TARGET="fuzzers brix-player" bash scripts/fuzz.sh 20 || status=1
exit $status
