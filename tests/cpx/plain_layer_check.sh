#!/usr/bin/env bash
# The plug-ins carry none of the layer's test hooks, and the plain layer's calls take no lock.
#
#   plain_layer_check.sh MEX_FOLDER PLAIN_LIBRARY HOOKED_LIBRARY
set -euo pipefail
mex=$1 plain=$2 hooked=$3
hooks='cpxInjectFault|cpxClearFaults|cpxCloseAllEnvironments|faultFires|CPXopenenvcount|CPXopenprobcount'
status=0
# The hooked library must show them, or the search below proves nothing.
grep -Eq "$hooks" <<<"$(nm -C "$hooked")" || { echo "no hooks found in $hooked" >&2; exit 1; }
for plugin in "$mex"/korvane.mex "$mex"/intlinprog.mex "$plain"; do
  if found=$(grep -E "$hooks" <<<"$(nm -C "$plugin")"); then
    echo "$plugin has test hooks:" >&2
    echo "$found" >&2
    status=1
  fi
done
# CBC's own threads lock inside the worker process; the calls the host makes do not.
for member in cpx_api.cpp.o isolated_run.cpp.o; do
  undefined=$(nm -u "$plain" | awk -v m="$member:" '$0 == m {on = 1; next} /:$/ {on = 0} on')
  if grep -q 'pthread_mutex_lock' <<<"$undefined"; then
    echo "$member in $plain takes a lock" >&2
    status=1
  fi
done
exit $status
