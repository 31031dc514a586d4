#!/usr/bin/env bash
# The main job: installs what is missing, builds the plug-ins and runs the Octave demo.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$root/build"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
octave-cli --no-gui --norc --quiet --no-history \
  --eval "addpath('$root/build/mex'); addpath('$root/examples'); run_examples"
