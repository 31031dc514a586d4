#!/usr/bin/env bash
# korvane's own time around CBC: from the call to the start of CBC's driver (before), from the
# driver's end to the return (after), and between two driver runs of one call (the second
# opinion), at korvane's defaults.
#
#   bench/milp/overhead.sh [--tl S] [--reps N] [--models "a b"] [--size SOURCES SINKS]
#                          [--only set|generated] [--build DIR] [--no-build]
#
# set:       the repository's MIPLIB models (and MIPLIB_HARD's when set), one Octave process,
#            each model --reps times (1) under --tl (60 s).
# generated: a transportation model of 2*SOURCES*SINKS nonzeros (500 1000: 10^6) solved three
#            times in a fresh Octave process; the first large call of a process is shown apart.
# The driver's start and end come from libcbc_timing_shim.so, preloaded into Octave (the
# solver's process, forked from it, keeps it). Results: OUT/overhead.csv and the tables.
set -euo pipefail

main() {
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
tl=60 reps=1 models="" sources=500 sinks=1000 only=set,generated
build=$root/build-bench-milp dobuild=1
while [[ $# -gt 0 ]]; do
  case $1 in
    --tl) tl=$2; shift 2 ;;
    --reps) reps=$2; shift 2 ;;
    --models) models=$2; shift 2 ;;
    --size) sources=$2; sinks=$3; shift 3 ;;
    --only) only=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    --no-build) dobuild=0; shift ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
done
out=$build/bench-milp/overhead-$(date +%Y%m%d-%H%M%S)
mkdir -p "$out"
if [[ $dobuild == 1 ]]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_BENCHMARKS=ON >/dev/null
  cmake --build "$build" -j"${JOBS:-3}" --target korvane readmps cbc_timing_shim >/dev/null
fi
local shim=$build/bench/libcbc_timing_shim.so
[[ -f $shim ]] || { echo "no $shim: build with -DBUILD_BENCHMARKS=ON" >&2; exit 2; }
csv=$out/overhead.csv
echo "label,model,call,total,driver,before,between,after,runs,status" >"$csv"

octave() {  # octave LABEL CFG-FIELDS: one process, the shim preloaded
  LD_PRELOAD=$shim KORVANE_CBC_SPANS=$out/spans-$1.txt octave-cli --no-gui --norc --quiet \
    --no-history --eval "
      addpath('$build/mex'); addpath('$here');
      cfg = struct('label', '$1', 'out', '$csv', 'spans', '$out/spans-$1.txt', $2);
      bench_overhead (cfg);" 2> >(grep -v 'ignoring const execution_exception' >&2)
}

if [[ ",$only," == *,set,* ]]; then
  local folders=("$root/tests/data/miplib") names=() files=() f m
  if [[ -n ${MIPLIB_HARD:-} ]]; then folders+=("$MIPLIB_HARD")
  else echo "MIPLIB_HARD not set: the slower models are left out" >&2; fi
  for d in "${folders[@]}"; do
    for f in "$d"/*.mps.gz "$d"/*.mps; do
      [[ -f $f ]] || continue
      m=$(basename "$f"); m=${m%.gz}; m=${m%.mps}
      [[ -z $models || " $models " == *" $m "* ]] || continue
      names+=("'$m'"); files+=("'$f'")
    done
  done
  octave set "'models', {{$(IFS=,; echo "${names[*]}")}}, 'files', {{$(IFS=,; echo "${files[*]}")}}, 'tl', $tl, 'reps', $reps"
fi
if [[ ",$only," == *,generated,* ]]; then
  octave generated "'generate', [$sources $sinks], 'tl', $tl, 'reps', 3"
fi

awk -F, '
  NR == 1 { next }
  {
    out = $6 + $7 + $8; pct = $5 > 0 ? 100 * out / $5 : 0
    row[NR] = sprintf("| %s | %d | %.3f | %.3f | %.4f | %.4f | %.4f | %.2f%% | %d | %d |", \
                      $2, $3, $4, $5, $6, $8, $7, pct, $9, $10)
    if ($1 == "set" && $5 >= 1 && pct > worst) { worst = pct; wm = $2 }
    if ($1 == "set" && out > most) { most = out; mm = $2 }
    if ($1 == "generated") { if ($3 == 1) first = out; else if (out > later) later = out }
  }
  END {
    print "| model | call | total s | in CBC s | before s | after s | between s | outside / in CBC | CBC runs | status |"
    print "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|"
    for (i = 2; i <= NR; ++i) print row[i]
    print ""
    if (wm != "") printf "- set, solves of 1 s and more: at most %.2f%% outside CBC (%s)\n", worst, wm
    if (mm != "") printf "- set, every call: at most %.4f s outside CBC (%s)\n", most, mm
    if (first != "") printf "- generated: first call %.4f s outside CBC, later calls at most %.4f s\n", first, later
  }' "$csv" | tee "$out/summary.md"
echo "results in $out" >&2
}

main "$@"; exit
