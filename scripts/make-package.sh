#!/usr/bin/env bash
# Assembles the Octave package tarball <name>-<version>.tar.gz from pkg/ and the plug-ins'
# sources, into the given folder (default: build/pkg). Prints the tarball's path.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/build/pkg}

field() { sed -n "s/^$1:[[:space:]]*//p" "$root/pkg/DESCRIPTION" | head -n 1; }
name=$(field Name)
version=$(field Version)
[ -n "$name" ] && [ -n "$version" ] || { echo "pkg/DESCRIPTION lacks Name or Version" >&2; exit 1; }

# The source folders the plug-ins are built from (see pkg/src/Makefile).
parts=(host milp cpx matching mps process intlin)
for part in "${parts[@]}"; do
  [ -d "$root/$part" ] || { echo "missing source folder: $part" >&2; exit 1; }
done

mkdir -p "$out"
out=$(cd "$out" && pwd)
stage=$(mktemp -d "$out/stage.XXXXXX")
trap 'rm -rf "$stage"' EXIT
top="$stage/$name-$version"

mkdir -p "$top/inst" "$top/src"
cp "$root/pkg/DESCRIPTION" "$root/pkg/INDEX" "$root/pkg/COPYING" "$root/pkg/pre_install.m" \
  "$root/NEWS" "$top/"
cp -R "$root"/pkg/inst/. "$top/inst/"
cp "$root/pkg/src/Makefile" "$top/src/"
for part in "${parts[@]}"; do
  mkdir -p "$top/src/$part"
  find "$root/$part" -maxdepth 1 -type f \( -name '*.h' -o -name '*.cpp' \) \
    -exec cp {} "$top/src/$part/" \;
done

tarball="$out/$name-$version.tar.gz"
tar -C "$stage" --sort=name --owner=0 --group=0 --numeric-owner --mtime='2000-01-01 00:00Z' \
  -czf "$tarball.tmp" "$name-$version"
mv -f "$tarball.tmp" "$tarball"
echo "$tarball"
