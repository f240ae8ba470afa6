#!/usr/bin/env bash
# The set-up scripts on a machine that has nothing: run.sh asks for a display before it
# installs or builds anything, and installs only what building and running the programs
# needs; test.sh's set-up adds the servers and test tools. apt-get, dpkg-query and cmake are
# stand-ins that record what they were asked, so nothing is installed or built here.
set -uo pipefail
source_dir=${1:?source folder}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/bin"
for tool in apt-get cmake; do
  printf '#!/bin/sh\necho "$*" >>"%s/%s.log"\n' "$scratch" "$tool" >"$scratch/bin/$tool"
done
printf '#!/bin/sh\nexit 1\n' >"$scratch/bin/dpkg-query"
printf '#!/bin/sh\nexec "$@"\n' >"$scratch/bin/sudo"
chmod +x "$scratch/bin"/*
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
run() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM PATH="$scratch/bin:$PATH" TAVIX_BUILD="$scratch/build" "$@"; }

out=$(run bash "$source_dir/scripts/run.sh" 2>&1)
status=$?
[ "$status" -eq 1 ] || fail "run.sh without a display exited $status"
grep -q "needs a graphical display" <<<"$out" || fail "run.sh did not say it needs a display: $out"
[ ! -e "$scratch/apt-get.log" ] && [ ! -e "$scratch/cmake.log" ] || fail "run.sh installed or built before asking for a display"

# The programs' set-up (run.sh past the display check, package.sh) and the tests' set-up.
run bash -c "source '$source_dir/scripts/setup.sh'" >/dev/null 2>&1
app=$(grep "^install " "$scratch/apt-get.log")
for p in qt6-base-dev libpq-dev libmariadb-dev libgraphviz-dev libpg-query-dev; do
  grep -qw -- "$p" <<<"$app" || fail "the programs' set-up does not install $p"
done
for p in postgresql mariadb-server clang libgtest-dev libbenchmark-dev poppler-utils; do
  grep -qw -- "$p" <<<"$app" && fail "the programs' set-up installs $p"
done
grep -q -- "-DTAVIX_BUILD_TESTS=OFF" "$scratch/cmake.log" || fail "the programs' set-up configures the tests"
rm -f "$scratch"/*.log

run env TAVIX_WITH_TESTS=1 bash -c "source '$source_dir/scripts/setup.sh'" >/dev/null 2>&1
all=$(grep "^install " "$scratch/apt-get.log")
for p in qt6-base-dev postgresql mariadb-server mariadb-client sqlite3 clang libgtest-dev; do
  grep -qw -- "$p" <<<"$all" || fail "the tests' set-up does not install $p"
done
grep -q -- "-DTAVIX_BUILD_TESTS=ON" "$scratch/cmake.log" || fail "the tests' set-up does not configure the tests"

[ "$failures" -eq 0 ] && echo "set-up scripts: as expected"
exit "$failures"
