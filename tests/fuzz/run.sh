#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer)
# in a build folder of their own, runs each for a bounded time from its seed corpus, and prints
# the executions and crashes per target. Exits non-zero when any target found a crash.
#
#   tests/fuzz/run.sh [SECONDS_PER_TARGET] [TARGET...]     (default 30 seconds, every target)
#
# Environment: FUZZ_BUILD (build folder, default build-fuzz at the root), FUZZ_JOBS (build jobs).
# Crash inputs are kept in $FUZZ_BUILD/artifacts/<target>/; replay one with
#   $FUZZ_BUILD/tests/fuzz/<target> <file>
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
seconds=${1:-30}
shift || true
build=${FUZZ_BUILD:-$root/build-fuzz}
jobs=${FUZZ_JOBS:-$(nproc)}

all=(fuzz_graph_file fuzz_matching_arrays fuzz_euclid_file fuzz_matrix_file fuzz_korvane_intake fuzz_mps_check
     fuzz_mps_file)
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=("${all[@]}")

mkdir -p "$build"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DFUZZING=ON -DSANITIZE=ON -DBUILD_OCTAVE_PLUGINS=OFF \
  -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link \
  > "$build/configure.log" 2>&1 || { cat "$build/configure.log"; exit 1; }

built=()
for t in "${targets[@]}"; do
  if cmake --build "$build" --target "$t" -j "$jobs" > "$build/build-$t.log" 2>&1; then
    built+=("$t")
  elif grep -q "unknown target\|No rule to make target '$t'" "$build/build-$t.log"; then
    echo "$t: not part of this build (its library is missing); skipped"
  else
    cat "$build/build-$t.log"
    exit 1
  fi
done

export ASAN_OPTIONS=${ASAN_OPTIONS:-allocator_may_return_null=1:detect_leaks=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/tests/fuzz/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
failed=0
summary=()
for t in "${built[@]}"; do
  name=${t#fuzz_}
  seeds="$root/tests/fuzz/corpus/$name"
  corpus="$build/corpus/$name"
  artifacts="$build/artifacts/$t"
  rm -rf "$artifacts"
  mkdir -p "$corpus" "$artifacts"
  log="$build/$t.log"
  # The seeds stay as committed; what the run finds goes to the build's corpus.
  set +e
  "$build/tests/fuzz/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2560 -malloc_limit_mb=16384 \
    -max_len=4096 -print_final_stats=1 -artifact_prefix="$artifacts/" \
    "$corpus" "$seeds" > "$log" 2>&1
  status=$?
  set -e
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  crashes=$(find "$artifacts" -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' \
            -o -name 'oom-*' \) | wc -l)
  [ -z "$execs" ] && execs=0
  if [ "$status" -ne 0 ] && [ "$crashes" -eq 0 ]; then crashes=1; fi
  summary+=("$(printf '%-22s %12s executions %4s crashes' "$t" "$execs" "$crashes")")
  if [ "$crashes" -ne 0 ]; then
    failed=1
    echo "---- $t: fault found (log: $log)"
    grep -m 1 -A 25 -E "ERROR: |runtime error|fuzz check failed" "$log" || tail -n 30 "$log"
  fi
done

echo "fuzz run: $seconds s per target"
printf '%s\n' "${summary[@]}"
crashed=0
for line in "${summary[@]}"; do
  case "$line" in *" 0 crashes") ;; *) crashed=$((crashed + 1)) ;; esac
done
echo "fuzz: $(( ${#summary[@]} - crashed )) passed, $crashed failed"
exit $failed
