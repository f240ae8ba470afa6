#!/usr/bin/env bash
# Sets up, builds and starts Tavix.
set -euo pipefail

# --help and --version answer without a display; anything else needs one, which is said
# before anything is installed or built.
needs_display=1
for arg in "$@"; do
  case "$arg" in -h | --help | --help-all | -v | --version) needs_display=0 ;; esac
done
if [ "$needs_display" = 1 ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "Tavix needs a graphical display to start, and none is available (DISPLAY and WAYLAND_DISPLAY are unset)."
  exit 1
fi

# Only what the programs need is installed, and only they are built: the tests, benchmarks
# and fuzzers wait for test.sh.
TAVIX_TARGETS="tavix tavix-cli"
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
exec "$TAVIX_BUILD/app/tavix" "$@"
