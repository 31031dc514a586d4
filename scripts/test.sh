#!/usr/bin/env bash
# Every test: installs what is missing, builds, runs the C++ and Octave tests (with the
# allocation-failure sweeps and the short soak), then builds everything again under
# AddressSanitizer and UndefinedBehaviorSanitizer and runs the tests once more (the Octave ones
# with the sanitizer runtimes preloaded into the host), then a short fuzz run of every target.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"

jobs=$(nproc)
"$root/scripts/build.sh" "$root/build"
(cd "$root/build" && ctest --output-on-failure -j "$jobs" -LE slow)

"$root/scripts/build.sh" "$root/build-asan" -DSANITIZE=ON
(cd "$root/build-asan" &&
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --output-on-failure -j "$jobs" -LE slow)

FUZZ_BUILD="$root/build-fuzz" "$root/tests/fuzz/run.sh" "${FUZZ_SECONDS:-20}"
