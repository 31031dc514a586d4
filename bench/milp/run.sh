#!/usr/bin/env bash
# korvane against the cbc command-line solver and Octave's glpk() on the MIPLIB models.
#
#   bench/milp/run.sh [quick|full] [--tl S] [--reps N] [--models "a b"] [--only cbc,korvane,glpk]
#                     [--kint "1067 4; ..."] [--kdbl "2009 0"] [--label NAME] [--build DIR]
#                     [--out DIR] [--no-build]
#
# quick: five fast models, one run each, 20 s limit (under two minutes).
# full:  all twenty models, 60 s limit, median of 3 runs for every model whose first run
#        took under 10 s. --kint/--kdbl add korvane OPTIONS rows (e.g. threads: "1067 4").
# Results: DIR/{cbc,korvane,glpk}.csv and DIR/summary.md (also printed).
set -euo pipefail

# All in one function: bash then reads the whole script before running any of it.
main() {

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
data=${MIPLIB_DIR:-$root/tests/data/miplib}

mode=quick
[[ $# -gt 0 && $1 != --* ]] && { mode=$1; shift; }
case $mode in
  quick) tl=20; reps=1; models="p0033 flugpl khb05250 misc06 misc03" ;;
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

if [[ $dobuild == 1 ]]; then
  "$root/scripts/install-deps.sh" "$root/scripts/packages.txt" "$root/bench/packages.txt"
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_BENCHMARKS=ON >/dev/null
  # Only what the benchmark loads: the plug-in, the model reader, the timing shim.
  targets=$(cmake --build "$build" --target help |
            awk '$2 ~ /^(korvane|readmps|cbc_timing_shim)$/ { print $2 }')
  cmake --build "$build" -j4 --target $targets >/dev/null
fi

now() { date +%s.%N; }

# One cbc run: prints "process_wall,cbc_wall,status,objective". cbc_wall is the time in
# CBC's driver (CbcMain0 + CbcMain1, which includes reading the file) from the preloaded
# shim, as for korvane; without the shim, CBC's own total wall clock (two decimals).
cbc_once() {
  local log=$out/cbc-$1.log times=$out/cbc-cli-times.txt t0 t1 pre="" driver=""
  local shim=$build/bench/libcbc_timing_shim.so
  [[ -f $shim ]] && pre=$shim
  rm -f "$times"
  t0=$(now)
  LD_PRELOAD=$pre KORVANE_CBC_TIMES=$times \
    cbc "$data/$1.mps.gz" -sec "$tl" -timeMode elapsed -solve -quit >"$log" 2>&1 || true
  t1=$(now)
  [[ -f $times ]] && driver=$(tail -1 "$times")
  awk -v wall="$(echo "$t1 - $t0" | bc -l)" -v driver="$driver" '
    /^Result - / { sub(/^Result - /, ""); status = $0 }
    /^Objective value:/ { obj = $3 }
    /^Total time/ { for (i = 1; i <= NF; ++i) if ($i == "(Wallclock") cw = $(i + 2) }
    END {
      s = status ~ /Optimal solution found/ ? "optimal" : status ~ /time limit/ ? "timelimit" : "other"
      if (driver != "") cw = driver
      printf "%.4f,%s,%s,%s\n", wall, cw == "" ? "NaN" : cw, s, obj == "" ? "NaN" : obj
    }' "$log"
}

cbc_model() {
  local m=$1 r row wall
  for ((r = 1; r <= reps; ++r)); do
    row=$(cbc_once "$m")
    echo "$label,$m,$r,$row" >>"$out/cbc.csv"
    wall=${row%%,*}
    (( $(echo "$wall >= $fast" | bc -l) )) && break
  done
  echo "cbc     $m: $(grep ",$m," "$out/cbc.csv" | tail -1 | cut -d, -f4-)" >&2
}

# One Octave process per model and solver, so a crash costs only that model's row.
octave_run() {
  local solver=$1 m=$2 csv=$out/$1.csv before rc
  local shim=$build/bench/libcbc_timing_shim.so pre=""
  [[ -f $shim && $solver == korvane ]] && pre=$shim
  before=$(grep -c ",$m," "$csv" 2>/dev/null || true)
  before=${before:-0}
  set +e
  LD_PRELOAD=$pre KORVANE_CBC_TIMES=$out/cbc-driver-times.txt \
    octave-cli --no-gui --norc --quiet --no-history --eval "
      addpath('$build/mex'); addpath('$here');
      cfg = struct('data', '$data', 'models', {{'$m'}}, 'tl', $tl, 'reps', $reps, ...
                   'fast', $fast, 'out', '$out', 'label', '$label', 'kint', [$kint], ...
                   'kdbl', [$kdbl], 'timesfile', '$out/cbc-driver-times.txt', ...
                   'solvers', {{'$solver'}});
      bench_milp (cfg);" 2> >(grep -v 'ignoring const execution_exception' >&2)
  rc=$?
  set -e
  if [[ $rc != 0 ]]; then
    # Also after some runs of the model were written: a later one took the host down.
    local rep=$(( $(grep -c ",$m," "$csv" 2>/dev/null || true) - before + 1 ))
    echo "$solver $m: the host process ended with status $rc in run $rep" >&2
    if [[ $solver == korvane ]]; then
      echo "$label,$m,$rep,NaN,NaN,NaN,-1,NaN" >>"$csv"
    else
      echo "$label,$m,$rep,NaN,-1,crashed,NaN" >>"$csv"
    fi
  fi
}
# The three solvers take turns model by model, so drifting machine load hits them alike.
has cbc && echo "label,model,rep,wall,cbc_wall,status,obj" >"$out/cbc.csv"
for m in $models; do
  if has cbc; then cbc_model "$m"; fi
  if has korvane; then octave_run korvane "$m"; fi
  if has glpk; then octave_run glpk "$m"; fi
done

octave-cli --no-gui --norc --quiet --no-history --eval "
  addpath('$here'); bench_milp_summary ('$out', '$data/optimal.csv', $tl);" \
  2> >(grep -v 'ignoring const execution_exception' >&2) | tee "$out/summary.md"
echo "results in $out" >&2
}

main "$@"; exit
