#!/usr/bin/env bash
# korvane against the cbc command line, Octave's glpk() and HiGHS (npm package `highs` under
# node) on MIPLIB models: solved-and-correct counts, shifted geometric means, korvane/peer.
#
#   bench/milp/run.sh [quick|full] [--tl S] [--reps N] [--models "a b"] [--dir FOLDER]
#                     [--only korvane,cbc,glpk,highs] [--kint "1067 4; ..."] [--kdbl "2009 0"]
#                     [--kextra "-cbcarg value ..."] [--kcores N] [--jobs N]
#                     [--label NAME] [--build DIR] [--out DIR] [--no-build]
#
# quick: five fast models, one run each, 20 s limit.
# full:  the repository's twenty models, 60 s limit, median of 3 runs for every model whose
#        first run took under 10 s; with MIPLIB_HARD set to a folder (../shared/data/miplib-hard)
#        its models too. --dir FOLDER: every *.mps[.gz] there instead (optima from its
#        optimal.csv when it has one).
# The solvers of one model run at the same time, so the load of the moment hits them alike;
# --jobs N runs N models at once. --kcores N pins korvane to N processors (its automatic
# thread count then sees N) and each peer to one of the next ones.
# --kint/--kdbl add korvane OPTIONS rows (e.g. one thread: "1067 1"). --kextra hands korvane's
# CBC runs extra arguments where its own defaults go, under those from the parameters (through
# the timing shim, to try settings without a build).
# Results: OUT/{korvane,cbc,glpk,highs}.csv and OUT/summary.md (also printed).
set -euo pipefail

# All in one function: bash then reads the whole script before running any of it.
main() {

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
data=${MIPLIB_DIR:-$root/tests/data/miplib}

mode=quick
[[ $# -gt 0 && $1 != --* ]] && { mode=$1; shift; }
case $mode in
  quick) tl=20; reps=1 ;;
  full) tl=60; reps=3 ;;
  *) echo "usage: $0 [quick|full] [options]" >&2; exit 2 ;;
esac
fast=10          # seconds: runs faster than this are repeated up to --reps times
only=korvane,cbc,glpk,highs
kint="" kdbl="" kextra="" label=default models="" dir="" kcores=0 jobs=1
build=$root/build-bench-milp
out="" dobuild=1
while [[ $# -gt 0 ]]; do
  case $1 in
    --tl) tl=$2; shift 2 ;;
    --reps) reps=$2; shift 2 ;;
    --models) models=$2; shift 2 ;;
    --dir) dir=$2; shift 2 ;;
    --only) only=$2; shift 2 ;;
    --kint) kint=$2; shift 2 ;;
    --kdbl) kdbl=$2; shift 2 ;;
    --kextra) kextra=$2; shift 2 ;;
    --kcores) kcores=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --label) label=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    --out) out=$2; shift 2 ;;
    --no-build) dobuild=0; shift ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
done
out=${out:-$build/bench-milp/$mode-$label-$(date +%Y%m%d-%H%M%S)}
mkdir -p "$out/times"
has() { [[ ",$only," == *",$1,"* ]]; }

# The model files, and their best known objectives in one table.
files=()
add_folder() {
  local f
  for f in "$1"/*.mps "$1"/*.mps.gz; do [[ -f $f ]] && files+=("$f"); done
  [[ -f $1/optimal.csv ]] && grep -v "^#" "$1/optimal.csv" | tail -n +2 | cut -d, -f1,5 >>"$out/optimal.csv"
  return 0
}
echo "name,best" >"$out/optimal.csv"
if [[ -n $dir ]]; then
  add_folder "$dir"
else
  add_folder "$data"
  if [[ $mode == full ]]; then
    if [[ -n ${MIPLIB_HARD:-} ]]; then add_folder "$MIPLIB_HARD"
    else echo "MIPLIB_HARD not set: the slower models are left out" >&2; fi
  fi
fi
[[ $mode == quick && -z $models && -z $dir ]] && models="p0033 flugpl khb05250 misc06 misc03"
name_of() { local b; b=$(basename "$1"); b=${b%.gz}; echo "${b%.mps}"; }
if [[ -n $models ]]; then
  local keep=() f
  for f in "${files[@]}"; do [[ " $models " == *" $(name_of "$f") "* ]] && keep+=("$f"); done
  files=("${keep[@]}")
fi
[[ ${#files[@]} -gt 0 ]] || { echo "no models" >&2; exit 2; }

if [[ $dobuild == 1 ]]; then
  "$root/scripts/install-deps.sh" "$root/scripts/packages.txt" "$root/bench/packages.txt"
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_BENCHMARKS=ON >/dev/null
  # Only what the benchmark loads: the plug-in, the model reader, the timing shim.
  targets=$(cmake --build "$build" --target help |
            awk '$2 ~ /^(korvane|readmps|cbc_timing_shim)$/ { print $2 }')
  cmake --build "$build" -j4 --target $targets >/dev/null
fi
# HiGHS lives in the benchmark's own scratch folder, never in the project.
highs=${HIGHS_NPM_DIR:-$build/highs-npm}
if has highs && [[ ! -d $highs/node_modules/highs ]]; then
  mkdir -p "$highs"
  npm install --prefix "$highs" --no-audit --no-fund highs@1.15 >&2
fi

# Processors to pin to: korvane takes the first kcores of ours, each peer one after those.
cpus=()
if [[ $kcores -gt 0 ]]; then
  local list part
  list=$(taskset -cp $$ | sed 's/.*: //')
  for part in ${list//,/ }; do
    if [[ $part == *-* ]]; then cpus+=($(seq "${part%-*}" "${part#*-}")); else cpus+=("$part"); fi
  done
fi
# Each peer asked for has a slot of its own after korvane's (pin), in the order cbc, glpk,
# highs: korvane alone needs only its own processors, korvane with cbc and highs two more.
local peers=0 p
declare -A slot=([korvane]=0)
for p in cbc glpk highs; do if has $p; then slot[$p]=$((++peers)); fi; done
if [[ $kcores -gt 0 ]]; then
  (( ${#cpus[@]} >= kcores + peers )) || { echo "--kcores $kcores: only ${#cpus[@]} processors" >&2; exit 2; }
fi
pin() {  # pin SLOT: the taskset prefix for korvane (slot 0) or peer SLOT (1..3)
  [[ $kcores -gt 0 ]] || return 0
  if [[ $1 == 0 ]]; then
    local l; l=$(IFS=,; echo "${cpus[*]:0:kcores}")
    echo "taskset -c $l"
  else
    echo "taskset -c ${cpus[$((kcores + $1 - 1))]}"
  fi
}

now() { date +%s.%N; }

# One cbc run: prints "process_wall,cbc_wall,status,objective". cbc_wall is the time in
# CBC's driver (CbcMain0 + CbcMain1, which includes reading the file) from the preloaded
# shim, as for korvane; without the shim, CBC's own total wall clock (two decimals).
cbc_once() {
  local f=$1 m=$2 log=$out/cbc-$2.log times=$out/times/cbc-$2.txt t0 t1 pre="" driver=""
  local shim=$build/bench/libcbc_timing_shim.so
  [[ -f $shim ]] && pre=$shim
  rm -f "$times"
  t0=$(now)
  LD_PRELOAD=$pre KORVANE_CBC_TIMES=$times \
    $(pin "${slot[cbc]}") cbc "$f" -sec "$tl" -timeMode elapsed -solve -quit >"$log" 2>&1 || true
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
  local f=$1 m=$2 r row wall
  for ((r = 1; r <= reps; ++r)); do
    row=$(cbc_once "$f" "$m")
    echo "$label,$m,$r,$row" >>"$out/cbc.csv"
    wall=${row%%,*}
    (( $(echo "$wall >= $fast" | bc -l) )) && break
  done
  echo "cbc     $m: $(grep ",$m," "$out/cbc.csv" | tail -1 | cut -d, -f4-)" >&2
}

highs_model() {
  local f=$1 m=$2 r row wall
  for ((r = 1; r <= reps; ++r)); do
    row=$($(pin "${slot[highs]}") node "$here/highs_run.js" "$highs" "$f" "$tl" 2>>"$out/highs-$m.log")
    echo "$label,$m,$r,$row" >>"$out/highs.csv"
    wall=${row%%,*}
    [[ $wall == NaN ]] && break
    (( $(echo "$wall >= $fast" | bc -l) )) && break
  done
  echo "highs   $m: $row" >&2
}

# One Octave process per model and solver, so a crash costs only that model's row.
octave_run() {
  local solver=$1 f=$2 m=$3 csv=$out/$1.csv before rc at=0
  local shim=$build/bench/libcbc_timing_shim.so pre=""
  [[ -f $shim && $solver == korvane ]] && pre=$shim
  [[ $solver == glpk ]] && at=${slot[glpk]}
  before=$(grep -c ",$m," "$csv" 2>/dev/null || true)
  before=${before:-0}
  set +e
  LD_PRELOAD=$pre KORVANE_CBC_TIMES=$out/times/korvane-$m.txt KORVANE_CBC_EXTRA=$kextra \
    $(pin $at) octave-cli --no-gui --norc --quiet --no-history --eval "
      addpath('$build/mex'); addpath('$here');
      cfg = struct('models', {{'$m'}}, 'files', {{'$f'}}, 'tl', $tl, 'reps', $reps, ...
                   'fast', $fast, 'out', '$out', 'label', '$label', 'kint', [$kint], ...
                   'kdbl', [$kdbl], 'timesfile', '$out/times/korvane-$m.txt', ...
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

# All solvers of a model at once.
model_job() {
  local f=$1 m
  m=$(name_of "$f")
  if has korvane; then octave_run korvane "$f" "$m" & fi
  if has cbc; then cbc_model "$f" "$m" & fi
  if has glpk; then octave_run glpk "$f" "$m" & fi
  if has highs; then highs_model "$f" "$m" & fi
  wait
}

has cbc && [[ ! -f $out/cbc.csv ]] && echo "label,model,rep,wall,cbc_wall,status,obj" >"$out/cbc.csv"
has highs && [[ ! -f $out/highs.csv ]] && echo "label,model,rep,time,status,obj" >"$out/highs.csv"
# The Octave runs append to these from several models at once: the header goes first.
has korvane && [[ ! -f $out/korvane.csv ]] &&
  echo "label,model,rep,time,driver,outside,status,obj" >"$out/korvane.csv"
has glpk && [[ ! -f $out/glpk.csv ]] && echo "label,model,rep,time,errnum,status,obj" >"$out/glpk.csv"
{
  echo "machine: $(nproc) processors usable, $(grep -c ^processor /proc/cpuinfo) online;" \
       "load average at start: $(cut -d' ' -f1-3 /proc/loadavg)"
  echo "korvane pinned to: ${kcores} processors (0: not pinned); options: $label; limit $tl s"
  if [[ -n $kextra ]]; then echo "korvane's extra CBC arguments: $kextra"; fi
} | tee "$out/machine.txt" >&2
for f in "${files[@]}"; do
  model_job "$f" &
  while (( $(jobs -rp | wc -l) >= jobs )); do wait -n || true; done
done
wait
echo "load average at end: $(cut -d' ' -f1-3 /proc/loadavg)" | tee -a "$out/machine.txt" >&2

octave-cli --no-gui --norc --quiet --no-history --eval "
  addpath('$here'); bench_milp_summary ('$out', '$out/optimal.csv', $tl);" \
  2> >(grep -v 'ignoring const execution_exception' >&2) | tee "$out/summary.md"
echo "results in $out" >&2
}

main "$@"; exit
