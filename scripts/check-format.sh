#!/usr/bin/env bash
# Fails, listing the files, when a tracked C++ file drifts from .clang-format.
# With --fix, formats them in place instead.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [[ ${1:-} == --fix ]]; then
  clang-format -i "${files[@]}"
  exit 0
fi
drift=()
for f in "${files[@]}"; do
  clang-format --dry-run -Werror "$f" > /dev/null 2>&1 || drift+=("$f")
done
if ((${#drift[@]})); then
  printf '%s\n' "${drift[@]}"
  echo "${#drift[@]} files drift from .clang-format; run scripts/check-format.sh --fix" >&2
  exit 1
fi
echo "every C++ file follows .clang-format"
