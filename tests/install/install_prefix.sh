#!/usr/bin/env bash
# Installs the build into a scratch prefix as `cmake --install` does for a user, then
# builds the file-type database there as the system's trigger would. Fails on any warning
# of update-mime-database: the system would print the same warning at install time.
set -euo pipefail
build=$1
prefix=$2
rm -rf "$prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
out=$(XDG_DATA_DIRS="$prefix/share:${XDG_DATA_DIRS:-/usr/local/share:/usr/share}" update-mime-database "$prefix/share/mime" 2>&1)
if [ -n "$out" ]; then
  echo "update-mime-database: $out"
  exit 1
fi
