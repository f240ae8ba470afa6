#!/usr/bin/env bash
# Installs the Debian packages Tavix needs when they are missing, then configures and
# builds. Sourced by run.sh and test.sh; safe to run again.
set -euo pipefail

TAVIX_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
TAVIX_BUILD="${TAVIX_BUILD:-$TAVIX_ROOT/build}"

packages=(
  build-essential cmake pkg-config
  qt6-base-dev qt6-svg-dev libqt6svg6 libqt6sql6-sqlite libqt6sql6-psql
  libgl-dev fonts-dejavu-core
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-dev
  postgresql libpq-dev libsqlite3-dev pxlib-dev libshp-dev
  mariadb-server libmariadb-dev
  libgraphviz-dev
  libpg-query-dev nlohmann-json3-dev
  poppler-utils python3-jsonschema
  desktop-file-utils libxml2-utils shared-mime-info hicolor-icon-theme groff-base dpkg-dev
)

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

cmake -S "$TAVIX_ROOT" -B "$TAVIX_BUILD" -DCMAKE_BUILD_TYPE="${TAVIX_BUILD_TYPE:-RelWithDebInfo}" >/dev/null
# TAVIX_TARGETS names the targets to build (run.sh builds only the programs); all by default.
targets=()
for t in ${TAVIX_TARGETS:-}; do targets+=(--target "$t"); done
cmake --build "$TAVIX_BUILD" -j "$(nproc)" "${targets[@]}"
