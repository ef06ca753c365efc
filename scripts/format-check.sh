#!/usr/bin/env bash
# Checks that the project's own C++ sources are formatted as the project's .clang-format says.
#
#   scripts/format-check.sh            check every file of the set; lists the files that differ
#   scripts/format-check.sh --fix      format every file of the set in place
#   scripts/format-check.sh [--fix] FILE...   the same for the files named
#
# The set: every .h and .cpp file under src/, apps/, tests/ and bench/ that git tracks (the
# project's own code; no library source is kept in the tree). Configure templates (*.in) hold
# CMake's @VARIABLES@ and are left alone. One clang-format release formats the whole tree, since
# releases differ in small ways: clang-format-14, which scripts/setup.sh installs, or
# $CLANG_FORMAT. Exit status: 0 formatted (or fixed), 1 files differ, 2 no clang-format.
set -euo pipefail
cd "$(dirname "$0")/.."

fix=0
if [ "${1:-}" = "--fix" ]; then
  fix=1
  shift
fi
case "${1:-}" in
  -h | --help)
    sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//'
    exit 0
    ;;
esac

tool=${CLANG_FORMAT:-}
if [ -z "$tool" ]; then
  for t in clang-format-14 clang-format; do
    if command -v "$t" >/dev/null 2>&1; then
      tool=$t
      break
    fi
  done
fi
if [ -z "$tool" ]; then
  echo "format-check: no clang-format found (bash scripts/setup.sh installs clang-format-14)" >&2
  exit 2
fi

files=()
if [ $# -gt 0 ]; then
  files=("$@")
else
  while IFS= read -r f; do files+=("$f"); done < <(git ls-files -- 'src/*.h' 'src/*.cpp' 'apps/*.h' \
    'apps/*.cpp' 'tests/*.h' 'tests/*.cpp' 'bench/*.h' 'bench/*.cpp')
fi
[ ${#files[@]} -eq 0 ] && exit 0

if [ $fix -eq 1 ]; then
  "$tool" -i --style=file "${files[@]}"
  echo "format-check: formatted ${#files[@]} files with $tool"
  exit 0
fi

differ=()
for f in "${files[@]}"; do
  if ! "$tool" --style=file --dry-run --Werror "$f" >/dev/null 2>&1; then differ+=("$f"); fi
done
if [ ${#differ[@]} -gt 0 ]; then
  echo "format-check: ${#differ[@]} of ${#files[@]} files are not formatted as .clang-format says:" >&2
  printf '  %s\n' "${differ[@]}" >&2
  echo "format-check: 'bash scripts/format-check.sh --fix' formats them (or name the files)" >&2
  exit 1
fi
echo "format-check: ${#files[@]} files formatted"
