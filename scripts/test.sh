#!/usr/bin/env bash
# Checks the format of the project's own sources (scripts/format-check.sh); builds Brix twice with
# g++, normally and with AddressSanitizer + UBSan, and runs the whole suite in both; then builds it
# with clang and runs each fuzz harness briefly; then with ThreadSanitizer, and for arm64 under
# emulation (the section at the end). Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc)
status=0
failed=()  # the stages that failed, named again at the end where a short log tail still shows them
# The names of the tests the last ctest run in folder $1 failed, on one line.
failed_tests() { cat "$1/Testing/Temporary/LastTestsFailed.log" 2>/dev/null | tr '\n' ' ' || true; }
echo "== format check"
bash scripts/format-check.sh || { status=1; failed+=("format check"); }
for variant in release asan; do
  dir=build/$variant
  extra=()
  [ "$variant" = asan ] && extra=(-DBRIX_SANITIZE=ON -DBRIX_BENCH=OFF)
  echo "== $variant build"
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRIX_WERROR=ON "${extra[@]}" >/dev/null
  cmake --build "$dir" -j "$jobs"
  echo "== $variant tests"
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  (cd "$dir" && ctest --output-on-failure -j "$jobs" --timeout 600) || { status=1; failed+=("$variant tests: $(failed_tests "$dir")"); }
done
# The libraries, the programs and the fuzz harnesses once more with clang, and a short run of
# every harness: a harness that no longer builds or fails on its seeds fails here.
echo "== clang build and fuzz smoke run"
BRIX_FUZZ_TARGET="fuzzers brix-player" bash scripts/fuzz.sh 20 || { status=1; failed+=("fuzz smoke run"); }

# ---- Threads and the phones' CPU ------------------------------------------------------------------
# Everything once more under ThreadSanitizer, the whole suite with it (a reported race fails the run;
# tests/tsan/suppressions.txt says beside each entry why it is no race of ours); then the arm64
# cross build and its whole suite under qemu-aarch64 (scripts/test-arm64.sh, which installs what
# it needs).
echo "== tsan build"
start=$SECONDS
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRIX_WERROR=ON -DBRIX_TSAN=ON \
      -DBRIX_BENCH=OFF >/dev/null
cmake --build build/tsan -j "$jobs"
echo "== tsan tests"
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/tests/tsan/suppressions.txt"
(cd build/tsan && ctest --output-on-failure -j "$jobs" --timeout 600) || { status=1; failed+=("tsan tests: $(failed_tests build/tsan)"); }
echo "== tsan build and tests took $((SECONDS - start)) s"
bash scripts/test-arm64.sh || { status=1; failed+=("arm64 build or tests"); }
if [ ${#failed[@]} -gt 0 ]; then
  printf '== FAILED: %s\n' "${failed[@]}"
else
  echo "== all stages passed"
fi
exit $status
