#!/usr/bin/env bash
# Lists what each built plug-in imports from the host's libraries and fails on any import
# outside scripts/host-symbols.txt, so that a plug-in keeps to the interface both hosts offer.
#
#   scripts/check-host-symbols.sh FOLDER_OF_PLUGINS
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
folder=${1:?usage: $0 FOLDER_OF_PLUGINS}
libdir=$(mkoctfile -p OCTLIBDIR)
allowed=$(grep -v '^#' "$root/scripts/host-symbols.txt" | sort -u)

host_defined=$(mktemp)
trap 'rm -f "$host_defined"' EXIT
for lib in "$libdir"/liboctinterp.so "$libdir"/liboctave.so; do
  nm -D --defined-only "$lib" | awk '{print $3}'
done | sed 's/@.*//' | sort -u >"$host_defined"

status=0
shopt -s nullglob
plugins=("$folder"/*.mex)
[ ${#plugins[@]} -gt 0 ] || { echo "no plug-ins in $folder" >&2; exit 1; }
for plugin in "${plugins[@]}"; do
  imports=$(nm -D --undefined-only "$plugin" | awk '{print $2}' | sed 's/@.*//' | sort -u |
            comm -12 - "$host_defined")
  outside=$(comm -23 <(echo "$imports") <(echo "$allowed") | sed '/^$/d')
  echo "$(basename "$plugin"): $(echo "$imports" | wc -w) host functions"
  if [ -n "$outside" ]; then
    echo "  outside the shared interface: $(echo "$outside" | tr '\n' ' ')" >&2
    status=1
  fi
done
exit $status
