#!/usr/bin/env bash
# Every test: installs what is missing, builds, checks that the plug-ins import nothing from the
# host beyond the interface both hosts offer and that the C++ files follow .clang-format, runs
# the C++ and Octave tests (with the allocation-failure sweeps and the short soak), runs the
# README's demo command in a fresh clone of what is committed, with nothing beside it, so that
# a file the checkout lacks fails here and not on a user's machine; then builds everything again under AddressSanitizer and
# UndefinedBehaviorSanitizer and runs the tests once more (the Octave ones with the sanitizer
# runtimes preloaded into the host), then a short fuzz run of every target.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"

jobs=${JOBS:-$(nproc)}
"$root/scripts/build.sh" "$root/build"
echo "== host functions the plug-ins import"
"$root/scripts/check-host-symbols.sh" "$root/build/mex"
"$root/scripts/check-matlab-path.sh"
"$root/scripts/check-format.sh"
(cd "$root/build" && ctest --output-on-failure -j "$jobs" -LE slow)

lone=$(mktemp -d)
trap 'rm -rf "$lone"' EXIT
echo "== the demo in a lone clone of $(git -C "$root" rev-parse --short HEAD) (uncommitted changes are not in it)"
git clone --quiet "$root" "$lone/clone"
(cd "$lone/clone" && bash scripts/demo.sh) > "$lone/demo.log" 2>&1 ||
  { cat "$lone/demo.log"; echo "the demo failed in a lone clone (log above)" >&2; exit 1; }
grep -q '^all examples finished$' "$lone/demo.log" ||
  { cat "$lone/demo.log"; echo "the demo in a lone clone did not finish" >&2; exit 1; }
echo "all examples finished"
rm -rf "$lone"

"$root/scripts/build.sh" "$root/build-asan" -DSANITIZE=ON
(cd "$root/build-asan" &&
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --output-on-failure -j "$jobs" -LE slow)

FUZZ_BUILD="$root/build-fuzz" "$root/tests/fuzz/run.sh" "${FUZZ_SECONDS:-20}"
