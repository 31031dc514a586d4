# Sourced by the matching benchmarks: the Release build with the benchmarks, configured (and the
# peers' packages installed) the first time, then the named targets built; JOBS caps the jobs.
bench_build() {
  if [ ! -f "$build/CMakeCache.txt" ]; then
    "$root/scripts/install-deps.sh" "$root/scripts/packages.txt" "$root/bench/packages.txt"
    cmake -S "$root" -B "$build" -DBUILD_BENCHMARKS=ON -DCMAKE_BUILD_TYPE=Release >/dev/null
  fi
  cmake --build "$build" -j"${JOBS:-4}" --target "$@" >/dev/null
}
