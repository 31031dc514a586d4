#!/usr/bin/env bash
# One run of every figure talvisk is held to against LEMON, per graph family at one size:
#
#   bench/matching/all.sh [N] [ROUNDS]        (default 1000000 and 3)
#
# - call: talvisk(file, N) inside octave-cli (output.txt included) against LEMON's read, build
#   and MaxMatching in a process of its own, alternating, ROUNDS times each; medians.
# - memory: each call's peak above what its process held before it (Octave: the plug-in loaded
#   by a call on a small graph; /proc/self/clear_refs resets the peak); medians.
# - reading: talvisk's reader (ReadMatchingEdges) against cat of the same file, warm cache, the
#   fastest of READ_REPS runs.
# - fast: maxmatching's fast mode against LEMON's MaxMatching, the graph in memory (fast_bench).
#
# Graphs come from talvisk_bench_gen into $BENCH_DATA (default /tmp/talvisk-bench), the build
# is $BENCH_BUILD (default build-bench-matching beside the sources), BENCH_FAMILIES narrows the
# run. A LEMON or talvisk run beyond $BENCH_TIMEOUT seconds (default 60) counts as a time-out,
# and a ratio against it is a bound. Raw lines go to $BENCH_DATA/results-all.txt.
set -euo pipefail

n=${1:-1000000}
rounds=${2:-3}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${BENCH_BUILD:-$root/build-bench-matching}
data=${BENCH_DATA:-/tmp/talvisk-bench}
limit=${BENCH_TIMEOUT:-60}
read_reps=${READ_REPS:-5}
families=${BENCH_FAMILIES:-rand2 rand5 grid geo triangles cliquepaths cliquepaths-shuffled hubpaths}

. "$here/common.sh"
bench_build talvisk_bench_gen talvisk_bench_match talvisk_bench_read maxmatching_bench talvisk
gen=$build/bench/matching/talvisk_bench_gen
match=$build/bench/matching/talvisk_bench_match
read=$build/bench/matching/talvisk_bench_read
fast=$build/bench/matching/maxmatching_bench
mkdir -p "$data" "$data/octave-work"
results=$data/results-all.txt
: >"$results"
small=$data/warm-16-s1.u
[ -s "$small" ] || "$gen" rand2 16 1 "$small"

record() { echo "family=$1 round=$2 $3" | tee -a "$results" >&2; }

# One talvisk call in a fresh Octave: seconds, cardinality and peak above the loaded plug-in.
octave_call() {
  (cd "$data/octave-work" && timeout "$limit" octave-cli --no-gui --norc --quiet --no-history --eval "
    addpath('$build/mex'); talvisk('$small', 16);
    kb = @(key) sscanf(regexp(fileread('/proc/self/status'), [key ':\s*(\d+)'], 'tokens', 'once'){1}, '%d');
    base = kb('VmRSS'); f = fopen('/proc/self/clear_refs', 'w'); fputs(f, '5'); fclose(f);
    tic; mate = talvisk('$1', $n); t = toc;
    printf('mode=octave status=ok card=%d median_s=%.6f match_peak_mb=%.1f\n', ...
           nnz(mate) / 2, t, (kb('VmHWM') - base) * 1024 / 1e6);" 2>/dev/null) \
    | grep '^mode=octave' || echo "mode=octave status=timeout"
}

for f in $families; do
  file=$data/$f-$n-s1.u
  [ -s "$file" ] || "$gen" "$f" "$n" 1 "$file"
  record "$f" 0 "$("$read" cat "$file" "$read_reps")"
  record "$f" 0 "$("$read" readedges "$file" "$read_reps")"
  for r in $(seq 1 "$rounds"); do
    record "$f" "$r" "$(octave_call "$file")"
    record "$f" "$r" "$("$match" lemoncall "$file" 1 "$limit" || echo "mode=lemoncall status=failed")"
  done
  line=$(timeout "$((limit * rounds + 30))" "$fast" "$file" "$rounds") || line="$line lemon_s=timeout"
  line=${line//family=/file=}  # the program names the file
  record "$f" 0 "mode=fast $line"
done

awk -v limit="$limit" '
function med(list,   k, a, c, i, j, t) {
  c = split(list, a, " ")
  for (i = 1; i <= c; ++i) for (j = i + 1; j <= c; ++j) if (a[j] + 0 < a[i] + 0) { t = a[i]; a[i] = a[j]; a[j] = t }
  return c == 0 ? "" : (c % 2 ? a[(c + 1) / 2] : (a[c / 2] + a[c / 2 + 1]) / 2)
}
function ratio(a, b, ta, tb) {
  if (a != "" && b != "") return sprintf("%.2f", a / b)
  if (a != "" && tb) return sprintf("< %.2f", a / limit)
  if (b != "" && ta) return sprintf("> %.2f", limit / b)
  return "-"
}
{
  delete kv
  for (i = 1; i <= NF; ++i) { p = index($i, "="); kv[substr($i, 1, p - 1)] = substr($i, p + 1) }
  f = kv["family"]; m = kv["mode"]
  if (!(f in seen)) { seen[f] = 1; order[++count] = f }
  if (m == "cat" || m == "readedges") { mbs[f, m] = kv["mb_s"]; if (m == "cat") bytes[f] = kv["bytes"] }
  if (m == "octave" || m == "lemoncall") {
    if (kv["status"] == "ok") {
      t[f, m] = t[f, m] " " kv["median_s"]; pk[f, m] = pk[f, m] " " kv["match_peak_mb"]
      if (card[f, m] != "" && card[f, m] != kv["card"]) card[f, m] = "varies"; else card[f, m] = kv["card"]
    } else out[f, m] = 1
  }
  if (m == "fast") {
    fs[f] = kv["fast_s"]; fl[f] = kv["lemon_s"]; fsz[f] = kv["size_fast"]; flsz[f] = kv["size_lemon"]
  }
}
END {
  print "| family | file MB | cardinality | talvisk call s | LEMON read+build+match s | call/LEMON | talvisk peak MB | LEMON peak MB | peak/LEMON | cat MB/s | reader MB/s | fast s | LEMON match s | fast/LEMON |"
  print "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|"
  for (c = 1; c <= count; ++c) {
    f = order[c]
    ct = card[f, "octave"]; cl = card[f, "lemoncall"]
    cd = ct != "" ? ct : cl
    if (ct != "" && cl != "" && ct != cl) { cd = "MISMATCH " ct "/" cl; bad++ }
    if (fsz[f] != "" && flsz[f] != "" && fsz[f] != flsz[f]) { cd = cd " (fast MISMATCH " fsz[f] "/" flsz[f] ")"; bad++ }
    to = med(t[f, "octave"]); tl = med(t[f, "lemoncall"])
    po = med(pk[f, "octave"]); pl = med(pk[f, "lemoncall"])
    lt = fl[f] ~ /^[0-9.]+$/ ? fl[f] : ""
    printf "| %s | %.1f | %s | %s | %s | %s | %s | %s | %s | %.0f | %.0f | %s | %s | %s |\n", f, bytes[f] / 1e6, cd,
      to == "" ? "timeout" : sprintf("%.3f", to), tl == "" ? "timeout" : sprintf("%.3f", tl),
      ratio(to, tl, out[f, "octave"], out[f, "lemoncall"]),
      po == "" ? "-" : sprintf("%.1f", po), pl == "" ? "-" : sprintf("%.1f", pl), (po != "" && pl != "") ? sprintf("%.2f", po / pl) : "-",
      mbs[f, "cat"], mbs[f, "readedges"], fs[f] == "" ? "-" : fs[f], lt == "" ? "> " limit * 1 : lt,
      (fs[f] != "" && lt != "") ? sprintf("%.3f", fs[f] / lt) : (fs[f] != "" ? sprintf("< %.3f", fs[f] / limit) : "-")
  }
  if (bad) { print "\n**" bad " cardinality mismatch(es)**"; exit 1 }
}' "$results"
