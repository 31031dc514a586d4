#!/usr/bin/env bash
# intlinprog against korvane and Octave's glpk() on the MIPLIB models: prints the table and
# the intlinprog/korvane and intlinprog/glpk time ratios.
#
#   bench/milp/intlinprog.sh [--reps N] [--tl S] [--glpk-reps N] [--models "a b"] [--build DIR]
#
# Defaults: the twenty models of tests/data/miplib (MIPLIB_DIR overrides), median of 3 runs
# each for korvane and intlinprog, glpk once per model (it hits the 60 s limit on several).
set -euo pipefail

main() {
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
data=${MIPLIB_DIR:-$root/tests/data/miplib}
reps=3 greps=1 tl=60 models="" build=$root/build-bench-intlinprog
while [[ $# -gt 0 ]]; do
  case $1 in
    --reps) reps=$2; shift 2 ;;
    --glpk-reps) greps=$2; shift 2 ;;
    --tl) tl=$2; shift 2 ;;
    --models) models=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
done
[[ -n $models ]] || models=$(tail -n +2 "$data/optimal.csv" | cut -d, -f1 | tr '\n' ' ')
out=$build/bench-intlinprog/$(date +%Y%m%d-%H%M%S)
mkdir -p "$out"

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j4 --target korvane intlinprog readmps >/dev/null

list=$(printf "'%s' " $models)
octave-cli --no-gui --norc --quiet --no-history --eval "
  addpath('$build/mex'); addpath('$here'); addpath('$root/tests/octave');
  bench_intlinprog (struct ('data', '$data', 'models', {{$list}}, 'tl', $tl, ...
                            'reps', $reps, 'glpkreps', $greps, 'out', '$out'));" \
  2> >(grep -v 'ignoring const execution_exception' >&2) | tee "$out/summary.md"
echo "results in $out" >&2
}

main "$@"; exit
