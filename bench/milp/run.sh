#!/usr/bin/env bash
# korvane against the cbc command-line solver and Octave's glpk() on the MIPLIB models.
#
#   bench/milp/run.sh [quick|full] [--tl S] [--reps N] [--models "a b"] [--only cbc,korvane,glpk]
#                     [--kint "1067 4; ..."] [--kdbl "2009 0"] [--label NAME] [--build DIR]
#                     [--out DIR] [--no-build]
#
# quick: four fast models, one run each, 20 s limit (under two minutes).
# full:  all twenty models, 60 s limit, median of 3 runs for every model whose first run
#        took under 10 s. --kint/--kdbl add korvane OPTIONS rows (e.g. threads: "1067 4").
# Results: DIR/{cbc,korvane,glpk}.csv and DIR/summary.md (also printed).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
data=${SHARED_DATA:-$root/../shared/data}/miplib

mode=quick
[[ $# -gt 0 && $1 != --* ]] && { mode=$1; shift; }
case $mode in
  quick) tl=20; reps=1; models="p0033 flugpl misc03 khb05250" ;;
  full) tl=60; reps=3
        models=$(tail -n +2 "$data/optimal.csv" | cut -d, -f1 | tr '\n' ' ') ;;
  *) echo "usage: $0 [quick|full] [options]" >&2; exit 2 ;;
esac
fast=10          # seconds: runs faster than this are repeated up to --reps times
only=cbc,korvane,glpk
kint="" kdbl="" label=default
build=$root/build-bench-milp
out="" dobuild=1
while [[ $# -gt 0 ]]; do
  case $1 in
    --tl) tl=$2; shift 2 ;;
    --reps) reps=$2; shift 2 ;;
    --models) models=$2; shift 2 ;;
    --only) only=$2; shift 2 ;;
    --kint) kint=$2; shift 2 ;;
    --kdbl) kdbl=$2; shift 2 ;;
    --label) label=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    --out) out=$2; shift 2 ;;
    --no-build) dobuild=0; shift ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
done
out=${out:-$build/bench-milp/$mode-$label-$(date +%Y%m%d-%H%M%S)}
mkdir -p "$out"
has() { [[ ",$only," == *",$1,"* ]]; }

if [[ $dobuild == 1 ]] && (has korvane || has glpk); then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_BENCHMARKS=ON \
        -DBUILD_TESTS=OFF >/dev/null
  cmake --build "$build" -j4 >/dev/null
fi

now() { date +%s.%N; }

# One cbc run: prints "process_wall,cbc_wall,status,objective".
cbc_once() {
  local log=$out/cbc-$1.log t0 t1
  t0=$(now)
  cbc "$data/$1.mps.gz" -sec "$tl" -timeMode elapsed -solve -quit >"$log" 2>&1 || true
  t1=$(now)
  awk -v wall="$(echo "$t1 - $t0" | bc -l)" '
    /^Result - / { sub(/^Result - /, ""); status = $0 }
    /^Objective value:/ { obj = $3 }
    /^Total time/ { for (i = 1; i <= NF; ++i) if ($i == "(Wallclock") cw = $(i + 2) }
    END {
      s = status ~ /Optimal solution found/ ? "optimal" : status ~ /time limit/ ? "timelimit" : "other"
      printf "%.4f,%s,%s,%s\n", wall, cw == "" ? "NaN" : cw, s, obj == "" ? "NaN" : obj
    }' "$log"
}

if has cbc; then
  echo "label,model,rep,wall,cbc_wall,status,obj" >"$out/cbc.csv"
  for m in $models; do
    for ((r = 1; r <= reps; ++r)); do
      row=$(cbc_once "$m")
      echo "$label,$m,$r,$row" >>"$out/cbc.csv"
      wall=${row%%,*}
      (( $(echo "$wall >= $fast" | bc -l) )) && break
    done
    echo "cbc     $m: $(grep ",$m," "$out/cbc.csv" | tail -1 | cut -d, -f4-)" >&2
  done
fi

octave_run() {
  local solvers=$1
  local shim=$build/bench/libcbc_timing_shim.so
  local pre=""
  [[ -f $shim ]] && pre=$shim
  LD_PRELOAD=$pre KORVANE_CBC_TIMES=$out/cbc-driver-times.txt \
    octave-cli --no-gui --norc --quiet --no-history --eval "
      addpath('$build/mex'); addpath('$here');
      cfg = struct('data', '$data', 'models', {strsplit(strtrim('$models'))}, 'tl', $tl, ...
                   'reps', $reps, 'fast', $fast, 'out', '$out', 'label', '$label', ...
                   'kint', [$kint], 'kdbl', [$kdbl], 'timesfile', '$out/cbc-driver-times.txt');
      cfg.solvers = {$solvers};
      bench_milp (cfg);" 2> >(grep -v 'ignoring const execution_exception' >&2)
}
solvers=""
has korvane && solvers="'korvane'"
has glpk && solvers="$solvers${solvers:+, }'glpk'"
[[ -n $solvers ]] && octave_run "$solvers"

octave-cli --no-gui --norc --quiet --no-history --eval "
  addpath('$here'); bench_milp_summary ('$out', '$data/optimal.csv');" \
  2> >(grep -v 'ignoring const execution_exception' >&2) | tee "$out/summary.md"
echo "results in $out" >&2
