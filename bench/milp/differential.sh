#!/usr/bin/env bash
# korvane against the exact oracle of tests/differential on many seeded random MILPs.
#
#   bench/milp/differential.sh [COUNT] [--seed S] [--first K] [--variant default|presolve-off|
#                              scaled|all] [--show K] [--build DIR] [--no-build]
#
# COUNT models (default 100000) per variant; prints each variant's summary and its first K
# failing models (default 20) as korvane calls for Octave. Exits nonzero when any model fails.
# 100000 models of the default variant take a few minutes.
set -euo pipefail

main() {

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)

count=100000
[[ $# -gt 0 && $1 != --* ]] && { count=$1; shift; }
seed=1 first=0 variants=default show=20
build=$root/build-bench-differential dobuild=1
while [[ $# -gt 0 ]]; do
  case $1 in
    --seed) seed=$2; shift 2 ;;
    --first) first=$2; shift 2 ;;
    --variant) variants=$2; shift 2 ;;
    --show) show=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    --no-build) dobuild=0; shift ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
done
[[ $variants == all ]] && variants="default presolve-off scaled"

if [[ $dobuild == 1 ]]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_OCTAVE_PLUGINS=OFF >/dev/null
  cmake --build "$build" -j "$(nproc)" --target differential_tests >/dev/null
fi
runner=$build/tests/differential/differential_tests
[[ -x $runner ]] || { echo "no $runner (is libglpk-dev installed?)" >&2; exit 1; }

status=0
for variant in $variants; do
  start=$(date +%s)
  "$runner" --count "$count" --seed "$seed" --first "$first" --variant "$variant" \
    --show "$show" || status=1
  echo "($variant: $(( $(date +%s) - start )) s)"
  echo
done
return $status
}

main "$@"; exit
