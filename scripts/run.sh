#!/usr/bin/env bash
# Sets up, builds and starts Tavix.
set -euo pipefail
# Only the programs are built: the tests, benchmarks and fuzzer wait for test.sh.
TAVIX_TARGETS="tavix tavix-cli"
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "Tavix needs a graphical display to start, and none is available (DISPLAY and WAYLAND_DISPLAY are unset)."
  exit 1
fi
exec "$TAVIX_BUILD/app/tavix" "$@"
