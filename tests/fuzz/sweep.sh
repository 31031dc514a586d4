#!/usr/bin/env bash
# korvane with the real solver on random models and parameter values (tests/fuzz/solver_sweep),
# split over parallel processes, each a range of the seed's models. Built with the sanitizers
# in the fuzz build folder (as tests/fuzz/run.sh configures it).
#
#   tests/fuzz/sweep.sh MODELS [PROCESSES] [SEED]      (default 4 processes, seed 1)
#
# Environment: FUZZ_BUILD (default build-fuzz at the root), FUZZ_JOBS (build jobs, default 4).
# Prints every finding with the call that repeats it, then one summary line per process;
# exits non-zero when any process found something.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
models=${1:?usage: sweep.sh MODELS [PROCESSES] [SEED]}
procs=${2:-4}
seed=${3:-1}
build=${FUZZ_BUILD:-$root/build-fuzz}
if [ ! -f "$build/CMakeCache.txt" ]; then
  mkdir -p "$build"
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DFUZZING=ON -DSANITIZE=ON -DBUILD_OCTAVE_PLUGINS=OFF \
    -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link \
    > "$build/configure.log" 2>&1 || { cat "$build/configure.log"; exit 1; }
fi
cmake --build "$build" --target solver_sweep -j "${FUZZ_JOBS:-4}" > "$build/build-sweep.log" 2>&1 ||
  { cat "$build/build-sweep.log"; exit 1; }

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/tests/fuzz/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
per=$(( (models + procs - 1) / procs ))
logs=()
pids=()
for ((k = 0; k < procs; k++)); do
  first=$((k * per))
  [ "$first" -lt "$models" ] || break
  count=$(( models - first < per ? models - first : per ))
  log="$build/sweep-$seed-$k.log"
  "$build/tests/fuzz/solver_sweep" "$seed" "$first" "$count" 60 > "$log" 2>&1 &
  pids+=($!)
  logs+=("$log")
done
failed=0
for p in "${pids[@]}"; do wait "$p" || failed=1; done
for log in "${logs[@]}"; do grep -v '^solver sweep:' "$log" || true; done
for log in "${logs[@]}"; do tail -n 1 "$log"; done
exit $failed
