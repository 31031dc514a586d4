#!/usr/bin/env bash
# talvisk's matching and reader against LEMON and Boost.Graph on seeded graph families.
#
#   bench/matching/run.sh [quick|full]
#
# quick: 10^4 and 10^5 vertices, 3 runs, 5 s time-out per run (under two minutes).
# full:  10^4, 10^5 and 10^6 vertices, 5 runs, 60 s time-out, and the whole talvisk call
#        inside Octave on the 10^6 graphs.
# Graphs are generated once into $BENCH_DATA (default /tmp/talvisk-bench) and reused; the
# build goes to $BENCH_BUILD (default build-bench-matching beside the sources). Results go
# to $BENCH_DATA/results-<mode>.txt (raw) and are printed as Markdown tables. BENCH_FAMILIES
# and BENCH_MODES (cat readgraph talvisk lemon boost procedure) narrow a run.
set -euo pipefail

mode=${1:-quick}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${BENCH_BUILD:-$root/build-bench-matching}
data=${BENCH_DATA:-/tmp/talvisk-bench}
seed=1
families=${BENCH_FAMILIES:-rand2 rand5 grid geo triangles cliquepaths cliquepaths-shuffled hubpaths}
modes=${BENCH_MODES:-cat readgraph talvisk lemon boost procedure}

case $mode in
  quick) sizes="10000 100000"; reps=3; timeout=5; budget=3; octave_sizes="" ;;
  full) sizes="10000 100000 1000000"; reps=5; timeout=60; budget=20; octave_sizes="1000000" ;;
  *) echo "usage: $0 [quick|full]" >&2; exit 2 ;;
esac

. "$here/common.sh"
bench_build talvisk_bench_gen talvisk_bench_match talvisk
gen=$build/bench/matching/talvisk_bench_gen
match=$build/bench/matching/talvisk_bench_match

mkdir -p "$data"
results=$data/results-$mode.txt
: >"$results"

for n in $sizes; do
  for f in $families; do
    file=$data/$f-$n-s$seed.u
    [ -s "$file" ] || "$gen" "$f" "$n" "$seed" "$file"
    for m in $modes; do
      line=$("$match" "$m" "$file" "$reps" "$timeout" "$budget" || echo "mode=$m status=failed")
      echo "family=$f size=$n $line" | tee -a "$results" >&2
    done
  done
done

# The whole call as a host user makes it, output.txt included, in a scratch folder.
if [ -n "$octave_sizes" ]; then
  work=$data/octave-work
  mkdir -p "$work"
  for n in $octave_sizes; do
    for f in $families; do
      file=$data/$f-$n-s$seed.u
      # A matching that timed out alone would only time out again inside the host.
      if ! grep -q "^family=$f size=$n mode=talvisk .*status=ok" "$results"; then
        echo "family=$f size=$n mode=octave status=skipped" | tee -a "$results" >&2
        continue
      fi
      line=$(cd "$work" && timeout 900 octave-cli --no-gui --norc --quiet --no-history --eval "
        addpath('$build/mex'); t = zeros(1, 3);
        for k = 1:3, tic; mate = talvisk('$file', $n); t(k) = toc; end
        printf('mode=octave status=ok card=%d median_s=%.6f min_s=%.6f reps=3 out_bytes=%d\n', ...
               nnz(mate) / 2, median(t), min(t), dir('output.txt').bytes);" 2>/dev/null \
        || echo "mode=octave status=failed")
      echo "family=$f size=$n $(echo "$line" | grep '^mode=octave' || echo mode=octave status=failed)" \
        | tee -a "$results" >&2
    done
  done
fi

BENCH_TIMEOUT=$timeout "$here/report.sh" "$results"
