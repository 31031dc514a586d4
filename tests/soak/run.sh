#!/usr/bin/env bash
# The full soak: builds the plug-ins, then in one Octave session makes CALLS calls of each
# plug-in (default 10000) with the resident memory sampled, and runs the large inputs: a path
# of a million vertices, headers claiming two billion vertices, and two 1 GB garbage files,
# generated into a temporary folder under /tmp and deleted afterwards. Each plug-in's calls
# must leave no file descriptor open and no child process behind.
#
#   tests/soak/run.sh [CALLS]          (environment: SOAK_BUILD, default build-soak at the root)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
calls=${1:-10000}
build=${SOAK_BUILD:-$root/build-soak}
vertices=1000000
# Some of the calls make CLP abort in its child process on purpose; no core file for those.
ulimit -c 0

[ -f "$build/CMakeCache.txt" ] || "$root/scripts/build.sh" "$build"
cmake --build "$build" --target korvane talvisk readmps -j "$(nproc)" > /dev/null

work=$(mktemp -d /tmp/soak.XXXXXX)
trap 'rm -rf "$work"' EXIT
awk -v n=$vertices -f "$root/tests/soak/make_long_path.awk" > "$work/path.u"
head -c 1G /dev/urandom > "$work/random.bin"
{ printf '1 0 U\n2000000000 0 0 0\n'; head -c 1G < <(yes '0 0'); } > "$work/numbers.u"

cd "$work"
TEST_DATA=$root/tests/data \
octave-cli --no-gui --norc --quiet --no-history --eval "
  addpath('$build/mex'); addpath('$root/tests/soak');
  t = tic; soak_korvane($calls); printf('%.1f s\n', toc(t));
  [fds, before] = soak_processes();
  t = tic; soak_talvisk($calls); printf('%.1f s\n', toc(t));
  t = tic; soak_readmps($calls); printf('%.1f s\n', toc(t));
  soak_large_inputs('$work', $vertices);
  [fds(2), after] = soak_processes();
  soak_check_processes('talvisk, readmps and large inputs after korvane', 2 * $calls, fds, ...
                       before, after);
  disp('soak: all passed');" < /dev/null
