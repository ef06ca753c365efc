#!/usr/bin/env bash
# Runs every benchmark program once and prints one table of the project against its peers:
#   hot path | project | peer | ratio | goal | met
# Usage: bench/run.sh [BUILD_FOLDER]   (default build/release; build the bench_* targets first)
# BRIX_BENCH_CPUS=2-7 pins every program to those processors (taskset); BRIX_BENCH_REPS (default
# 3) repetitions per benchmark, of which the median counts; BRIX_BENCH_KEEP=1 keeps the raw
# results. The machine's load is printed with the table, since the figures depend on it.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../build/release}"
reps="${BRIX_BENCH_REPS:-3}"
out="$(mktemp -d "${TMPDIR:-/tmp}/brix-bench-XXXXXX")"
[ -n "${BRIX_BENCH_KEEP:-}" ] || trap 'rm -rf "$out"' EXIT
pin=()
[ -n "${BRIX_BENCH_CPUS:-}" ] && pin=(taskset -c "$BRIX_BENCH_CPUS")

shopt -s nullglob
programs=("$build"/bench/bench_*)
[ ${#programs[@]} -gt 0 ] || { echo "bench: no bench_* programs in $build/bench" >&2; exit 1; }
for prog in "${programs[@]}"; do
  [ -x "$prog" ] || continue
  name="${prog##*/bench_}"
  echo "bench: $name" >&2
  if ! "${pin[@]}" "$prog" --benchmark_repetitions="$reps" --benchmark_report_aggregates_only=true \
      --benchmark_out="$out/$name.json" --benchmark_out_format=json >"$out/$name.txt" 2>&1; then
    echo "bench: $name failed (see its output below)" >&2
    tail -20 "$out/$name.txt" >&2
  fi
done
if [ -f "$here/player.py" ]; then
  echo "bench: player" >&2
  "${pin[@]}" python3 "$here/player.py" "$build" "$out/player.json" >&2 || echo "bench: player failed" >&2
fi
if [ -f "$here/inspector.py" ]; then
  echo "bench: inspector" >&2
  "${pin[@]}" python3 "$here/inspector.py" "$build" "$out/inspector.json" >&2 || echo "bench: inspector failed" >&2
fi

echo
uptime
python3 "$here/table.py" "$out"
[ -z "${BRIX_BENCH_KEEP:-}" ] || echo "raw results: $out"
