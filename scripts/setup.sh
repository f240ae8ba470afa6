#!/usr/bin/env bash
# Installs the Debian packages Tavix needs when they are missing, then configures and
# builds. Sourced by run.sh, package.sh and test.sh; safe to run again.
#   TAVIX_WITH_TESTS=1  also installs what the tests need (database servers, test tools,
#                       the sanitizers' compiler) and configures the tests and benchmarks;
#                       without it only what building and running the programs needs.
#   TAVIX_WITH_PACKAGE=1  also what making and checking the Debian package needs.
#   TAVIX_TARGETS       the targets to build; everything the configuration has by default.
set -euo pipefail

TAVIX_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
TAVIX_BUILD="${TAVIX_BUILD:-$TAVIX_ROOT/build}"

# Building and running the window and tavix-cli.
packages=(
  build-essential cmake pkg-config
  qt6-base-dev qt6-svg-dev libqt6svg6 libqt6sql6-sqlite libqt6sql6-psql qt6-qpa-plugins
  libgl-dev fonts-dejavu-core
  libpq-dev libsqlite3-dev pxlib-dev libshp-dev libmariadb-dev
  libgraphviz-dev
  libpg-query-dev nlohmann-json3-dev
)
# The tests: frameworks, the real servers and clients they start and run scripts with,
# the fuzzers' compiler, and the tools that check the rendered, installed and packaged files.
test_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-dev
  postgresql mariadb-server mariadb-client sqlite3
  poppler-utils python3-jsonschema
  desktop-file-utils libxml2-utils shared-mime-info hicolor-icon-theme groff-base dpkg-dev
)
with_tests=OFF
if [ "${TAVIX_WITH_PACKAGE:-0}" = 1 ]; then packages+=(dpkg-dev file binutils); fi
if [ "${TAVIX_WITH_TESTS:-0}" = 1 ]; then
  packages+=("${test_packages[@]}")
  with_tests=ON
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  echo "tavix: installing ${missing[*]}"
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

cmake -S "$TAVIX_ROOT" -B "$TAVIX_BUILD" -DCMAKE_BUILD_TYPE="${TAVIX_BUILD_TYPE:-RelWithDebInfo}" \
  -DTAVIX_BUILD_TESTS="$with_tests" -DTAVIX_BUILD_BENCH="$with_tests" >/dev/null
targets=()
for t in ${TAVIX_TARGETS:-}; do targets+=(--target "$t"); done
cmake --build "$TAVIX_BUILD" -j "$(nproc)" "${targets[@]}"
