#!/usr/bin/env bash
# Builds the project with clang, ASan + UBSan and the fuzz harnesses of tests/fuzz (in
# build/fuzz), then runs the harnesses all at once under nice, each for SECONDS (default 60),
# seeded from the content fixtures and tests/fuzz/corpus. A harness that crashes, hangs or breaks
# a promised round trip fails the run and leaves its input in build/fuzz/findings/<harness>/.
# Ends with each harness's coverage.
#   scripts/fuzz.sh [SECONDS] [HARNESS...]      (BRIX_FUZZ_SKIP="name ..." leaves harnesses out)
set -euo pipefail
shopt -s globstar nullglob
cd "$(dirname "$0")/.."
seconds=${1:-60}
[ $# -gt 0 ] && shift
only=("$@")
dir=build/fuzz
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ -DBRIX_FUZZ=ON -DBRIX_WERROR=ON -DBRIX_BENCH=OFF "${launcher[@]}" >/dev/null
# Everything, not only the harnesses: this is also the project's clang build
# (BRIX_FUZZ_TARGET="fuzzers ..." builds those targets alone).
# shellcheck disable=SC2086
cmake --build "$dir" -j "${BRIX_JOBS:-$(nproc)}" ${BRIX_FUZZ_TARGET:+--target $BRIX_FUZZ_TARGET}

export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
names=() pids=()
while IFS=$'\t' read -r name bin seeds options; do
  if [ ${#only[@]} -gt 0 ] && [[ ! " ${only[*]} " == *" $name "* ]]; then continue; fi
  if [[ " ${BRIX_FUZZ_SKIP:-} " == *" $name "* ]]; then continue; fi
  corpus=$dir/corpus/$name findings=$dir/findings/$name
  mkdir -p "$corpus" "$findings"
  for s in $seeds; do cp -r "$s" "$corpus/" 2>/dev/null || true; done
  extra=()
  [ -d "tests/fuzz/corpus/$name" ] && extra=("tests/fuzz/corpus/$name")
  # shellcheck disable=SC2086
  nice -n 10 "$bin" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=3072 -print_final_stats=1 \
    -artifact_prefix="$findings/" $options "$corpus" "${extra[@]}" >"$dir/$name.log" 2>&1 &
  names+=("$name")
  pids+=($!)
done <"$dir/tests/fuzz/fuzzers.txt"

status=0
for i in "${!names[@]}"; do
  name=${names[$i]}
  if wait "${pids[$i]}"; then
    result=ok
  else
    result="FAILED (see $dir/$name.log and $dir/findings/$name/)"
    status=1
  fi
  printf '%-15s %s  %s\n' "$name" "$result" "$(grep -a 'cov:' "$dir/$name.log" | tail -n 1 | tr -s ' \t' ' ')"
done
exit $status
