#!/usr/bin/env bash
# Screens CBC settings with the cbc command line: every model under every setting, with the
# arguments korvane hands CBC at its defaults (serial) before the setting's own, interleaved
# (a model's settings run one after the other), N runs at once. Prints per setting the models
# solved at the best known objective, the wrong answers and the shifted geometric mean.
#
#   bench/milp/screen.sh [--tl S] [--jobs N] [--models "a b"] [--out DIR] \
#                        NAME="ARGS" [NAME="ARGS" ...]
#
# e.g. screen.sh --tl 30 base="" zh="-zeroHalfCuts on". Models: tests/data/miplib and, with
# MIPLIB_HARD set, that folder too. --jobs N (default 4) runs N at once, each as many threads
# as its ARGS ask (-threads 104: 4), so keep N times that within the processors to spare.
# Results: DIR/runs.csv (name,model,seconds,status,obj,nodes,point), point a digest of the
# final point's file, so that two settings with the same ARGS show whether a run repeats.
set -euo pipefail

main() {
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
tl=30 jobs=4 models="" out=""
while [[ $# -gt 0 && $1 == --* ]]; do
  case $1 in
    --tl) tl=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --models) models=$2; shift 2 ;;
    --out) out=$2; shift 2 ;;
    --help | -h) sed -n '2,/^set -e/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
done
[[ $# -gt 0 ]] || { echo "usage: $0 [options] NAME=\"ARGS\"..." >&2; exit 2; }
out=${out:-/tmp/korvane-screen-$(date +%Y%m%d-%H%M%S)}
mkdir -p "$out/logs" "$out/points"

local folders=("$root/tests/data/miplib") f
[[ -n ${MIPLIB_HARD:-} ]] && folders+=("$MIPLIB_HARD")
echo "name,best" >"$out/optimal.csv"
local files=()
for d in "${folders[@]}"; do
  grep -v "^#" "$d/optimal.csv" | tail -n +2 | cut -d, -f1,5 >>"$out/optimal.csv"
  for f in "$d"/*.mps.gz "$d"/*.mps; do
    [[ -f $f ]] || continue
    local m; m=$(basename "$f"); m=${m%.gz}; m=${m%.mps}
    [[ -z $models || " $models " == *" $m "* ]] && files+=("$f")
  done
done

# korvane's own arguments at its defaults with one thread.
local korvane="-log 1 -slog 0 -ratioGap 0.0001 -allowableGap 1e-06 -integerTolerance 1e-07"
korvane+=" -primalTolerance 1e-07 -dualTolerance 1e-07 -timeMode elapsed -seconds $tl"
: >"$out/tasks"
for f in "${files[@]}"; do
  for s in "$@"; do printf '%s\t%s\n' "$f" "$s" >>"$out/tasks"; done
done
export out korvane
run_one() {
  local f=$1 s=$2 name=${2%%=*} args=${2#*=} m t0 t1 log point digest
  m=$(basename "$f"); m=${m%.gz}; m=${m%.mps}
  log=$out/logs/$m-$name.log
  point=$out/points/$m-$name.txt
  t0=$(date +%s.%N)
  # shellcheck disable=SC2086
  cbc "$f" $korvane $args -solve -solution "$point" -quit >"$log" 2>&1 || true
  t1=$(date +%s.%N)
  digest=-
  [[ -s $point ]] && digest=$(md5sum <"$point" | cut -c1-12)
  awk -v name="$name" -v m="$m" -v t="$(echo "$t1 - $t0" | bc -l)" -v p="$digest" '
    /^Result - / { st = $0 ~ /Optimal solution found/ ? "optimal" : "other" }
    /^Objective value:/ { obj = $3 }
    /^Enumerated nodes:/ { nodes = $3 }
    END { printf "%s,%s,%.3f,%s,%s,%s,%s\n", name, m, t, st == "" ? "crashed" : st,
                 obj == "" ? "NaN" : obj, nodes == "" ? "-" : nodes, p }
  ' "$log" >>"$out/runs.csv"
}
export -f run_one
: >"$out/runs.csv"
tr '\n' '\0' <"$out/tasks" | xargs -0 -P "$jobs" -I{} bash -c 'IFS=$'"'"'\t'"'"' read -r f s <<<"{}"; run_one "$f" "$s"'

# Summary: solved = optimal within the limit at the best known objective (1e-4 relative);
# aborted = no result line in the log (CBC died).
awk -F, -v tl="$tl" -v order="$(printf '%s\n' "$@" | sed 's/=.*//' | tr '\n' ' ')" '
  FNR == 1 && NR > 1 { part = 2 }
  NR == FNR { if (FNR > 1) best[$1] = $2; next }
  {
    n = $1; m = $2; t = $3 + 0; ok = 0; bad = 0
    if ($4 == "optimal" && t <= tl + 1) {
      d = $5 - best[m]; if (d < 0) d = -d; s = best[m] < 0 ? -best[m] : best[m]; if (s < 1) s = 1
      if (d <= 1e-4 * s) ok = 1; else bad = 1
    }
    tt = ok ? t : tl
    sum[n] += log(tt + 10); cnt[n]++; solved[n] += ok; wrong[n] += bad; died[n] += $4 == "crashed"
    cell[m, n] = ok ? sprintf("%.2f", t) : bad ? "WRONG" : $4 == "crashed" ? "abort" : "-"
    if (!(m in seen)) { seen[m] = 1; ms[++nm] = m }
    if (bad) badlist[n] = badlist[n] " " m
  }
  END {
    k = split(order, names, " ")
    printf "| model |"; for (i = 1; i <= k; ++i) printf " %s |", names[i]; printf "\n|---|"
    for (i = 1; i <= k; ++i) printf "---:|"; printf "\n"
    for (j = 1; j <= nm; ++j) {
      printf "| %s |", ms[j]; for (i = 1; i <= k; ++i) printf " %s |", cell[ms[j], names[i]]; printf "\n"
    }
    printf "\n| setting | solved | wrong | aborted | shifted geometric mean s (shift 10, unsolved %g) |\n|---|---:|---:|---:|---:|\n", tl
    for (i = 1; i <= k; ++i) { n = names[i]
      printf "| %s | %d of %d | %d%s | %d | %.3f |\n", n, solved[n], cnt[n], wrong[n], badlist[n], died[n], exp(sum[n] / cnt[n]) - 10 }
  }' "$out/optimal.csv" "$out/runs.csv" | tee "$out/summary.md"
echo "results in $out" >&2
}

main "$@"; exit
