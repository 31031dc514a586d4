#!/usr/bin/env bash
# talvisk's reading speed against cat, and a call's peak memory against LEMON's, on the graph
# families at one size (default 10^6 vertices).
#
#   bench/matching/read_run.sh [N]
#
# Per family: cat, ReadGraph and the direct reader (ReadMatchingEdges), each the fastest of
# $READ_REPS (default 7) warm runs; then, each in a process of its own, the peak resident
# growth of the talvisk call's path (direct reader + matching), of the store's path (ReadGraph
# + matching) and of LEMON (read, build, MaxMatching). Single-threaded. Graphs come from
# generate_graphs into $BENCH_DATA (default /tmp/talvisk-bench), the build goes to
# $BENCH_BUILD (default build-bench-matching); BENCH_FAMILIES narrows the run. Families the
# generator does not know are skipped. A peak run stops after $READ_TIMEOUT seconds (default
# 300) with the peak so far, marked "(timeout)".
set -euo pipefail

n=${1:-1000000}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${BENCH_BUILD:-$root/build-bench-matching}
data=${BENCH_DATA:-/tmp/talvisk-bench}
reps=${READ_REPS:-7}
timeout=${READ_TIMEOUT:-300}
families=${BENCH_FAMILIES:-rand2 rand5 grid geo triangles cliquepaths cliquepaths-shuffled hubpaths}

. "$here/common.sh"
bench_build talvisk_bench_gen talvisk_bench_read
gen=$build/bench/matching/talvisk_bench_gen
read=$build/bench/matching/talvisk_bench_read
mkdir -p "$data"

field() { sed -n "s/.*[[:space:]]$1=\([^[:space:]]*\).*/\1/p"; }

echo "| family | n | file MB | cat MB/s | ReadGraph MB/s | direct MB/s | call peak MB | of it the edge list MB | store path peak MB | LEMON peak MB | call/LEMON |"
echo "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|"
for f in $families; do
  file=$data/$f-$n-s1.u
  if [ ! -s "$file" ] && ! "$gen" "$f" "$n" 1 "$file" 2>/dev/null; then
    rm -f "$file"
    continue
  fi
  bytes=$(stat -L -c %s "$file")
  cat_mb=$("$read" cat "$file" "$reps" | field mb_s)
  graph_mb=$("$read" readgraph "$file" "$reps" | field mb_s)
  direct_mb=$("$read" readedges "$file" "$reps" | field mb_s)
  call=$("$read" call "$file" 1 "$timeout")
  store=$("$read" storecall "$file" 1 "$timeout")
  lemon=$("$read" lemon "$file" 1 "$timeout")
  call_peak=$(echo "$call" | field peak_mb)
  store_peak=$(echo "$store" | field peak_mb)
  lemon_peak=$(echo "$lemon" | field peak_mb)
  ratio=$(awk -v a="$call_peak" -v b="$lemon_peak" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')
  mark() { echo "$1" | grep -q "status=timeout" && echo " (timeout)" || true; }
  if ! echo "$call $lemon" | grep -q "status=timeout" &&
     [ "$(echo "$call" | field card)" != "$(echo "$lemon" | field card)" ]; then
    ratio="$ratio (cardinality MISMATCH)"
  fi
  call_peak="$call_peak$(mark "$call")"
  store_peak="$store_peak$(mark "$store")"
  lemon_peak="$lemon_peak$(mark "$lemon")"
  awk -v f="$f" -v n="$n" -v b="$bytes" -v c="$cat_mb" -v g="$graph_mb" -v d="$direct_mb" \
      -v cp="$call_peak" -v em="$(echo "$call" | field edges_mb)" -v sp="$store_peak" \
      -v lp="$lemon_peak" -v r="$ratio" \
      'BEGIN { printf "| %s | %d | %.1f | %.0f | %.0f | %.0f | %s | %s | %s | %s | %s |\n",
               f, n, b / 1e6, c, g, d, cp, em, sp, lp, r }'
done
