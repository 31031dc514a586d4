#!/usr/bin/env bash
# Compiles (syntax only) the gateways and host/ as MATLAB's mex command would, with
# MATLAB_MEX_FILE defined, so that the MATLAB path beside each Octave-only facility stays
# buildable. MATLAB is not on these machines: Octave's mex.h, which declares the same
# interface, stands in for MATLAB's.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
include=$(mkoctfile -p INCFLAGS)
cbc=$(pkg-config --cflags cbc coinutils)
status=0
for source in "$root"/host/*.cpp "$root"/*/*_gateway.cpp; do
  # shellcheck disable=SC2086
  if ! g++ -std=c++17 -fsyntax-only -DMATLAB_MEX_FILE -I"$root" $include $cbc "$source"; then
    echo "does not compile for MATLAB: ${source#$root/}" >&2
    status=1
  fi
done
[ $status -eq 0 ] && echo "the MATLAB path compiles: host/ and every gateway"
exit $status
