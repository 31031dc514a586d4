#!/usr/bin/env bash
# maxmatching's fast mode against LEMON's MaxMatching on every family of generate_graphs.cpp
# plus hubpaths, the matching alone with the graph in memory, one process at a time.
#
#   bench/matching/fast_bench.sh [SIZE] [REPS]      (default 1000000 and 3)
#
# Graph files go to $BENCH_DATA (default /tmp/talvisk-bench), the build to $BENCH_BUILD
# (default build-bench-matching beside the sources). A LEMON run beyond $BENCH_TIMEOUT seconds
# (default 1800) is cut off and reported as lemon_s=>TIMEOUT.
set -euo pipefail

size=${1:-1000000}
reps=${2:-3}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${BENCH_BUILD:-$root/build-bench-matching}
data=${BENCH_DATA:-/tmp/talvisk-bench}
limit=${BENCH_TIMEOUT:-1800}
families=${BENCH_FAMILIES:-rand2 rand5 grid geo triangles cliquepaths cliquepaths-shuffled hubpaths}

. "$here/common.sh"
bench_build talvisk_bench_gen maxmatching_bench
gen=$build/bench/matching/talvisk_bench_gen
bench=$build/bench/matching/maxmatching_bench
mkdir -p "$data"

for f in $families; do
  if [ "$f" = hubpaths ] && ! "$gen" hubpaths 16 1 /dev/null 2>/dev/null; then
    args=(hubpaths "$size" 1 "$reps")  # the generator lacks it: built in memory
  else
    file=$data/$f-$size-s1.u
    [ -s "$file" ] || "$gen" "$f" "$size" 1 "$file"
    args=("$file" "$reps")
  fi
  line=$(timeout "$limit" "$bench" "${args[@]}") || line="$line lemon_s=>${limit} status=timeout"
  echo "$line"
done
