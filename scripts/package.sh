#!/usr/bin/env bash
# Builds what the Debian package ships (the programs, help and man pages: a configuration
# without the tests and benchmarks), makes the package and checks it: its dependencies are real
# packages that this machine satisfies, and, unpacked into a scratch root with dpkg -x, the
# installed tavix-cli runs from there and renders a diagram. Prints the package's path.
set -euo pipefail

TAVIX_WITH_PACKAGE=1
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

fail() {
  echo "package: $*" >&2
  exit 1
}

cd "$TAVIX_BUILD"
rm -f tavix_*.deb
if ! cpack -G DEB >cpack.log 2>&1; then
  cat cpack.log
  fail "cpack could not make the package"
fi
debs=(tavix_*.deb)
deb=$TAVIX_BUILD/${debs[0]}
depends=$(dpkg-deb -f "$deb" Depends)
echo "package: $deb"
echo "package: Depends: $depends"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# dpkg-checkbuilddeps tells whether the installed packages satisfy a dependency list.
printf 'Source: tavix\n\nPackage: tavix\nArchitecture: any\n' >"$scratch/control"
dpkg-checkbuilddeps -d "$depends" "$scratch/control" || fail "the dependencies are not met on this machine"

root=$scratch/root
dpkg-deb -x "$deb" "$root"
for program in tavix tavix-cli; do
  [ -x "$root/usr/bin/$program" ] || fail "no /usr/bin/$program in the package"
  # Nothing may point back into the build tree, and every library must be found.
  if readelf -d "$root/usr/bin/$program" | grep -qE "RPATH|RUNPATH"; then fail "$program has a run path"; fi
  if ldd "$root/usr/bin/$program" | grep -q "not found"; then
    ldd "$root/usr/bin/$program" | grep "not found"
    fail "$program needs a library that is missing"
  fi
done

cli=$root/usr/bin/tavix-cli
version=$("$cli" --version)
echo "package: $version"
[ "$version" = "tavix-cli $(dpkg-deb -f "$deb" Version)" ] || fail "tavix-cli --version says \"$version\""
# tavix-cli measures text offscreen by itself; the installed copy must find what it needs.
"$cli" render "$TAVIX_ROOT/fuzz/corpus/sales.ERD" "$scratch/sales.png" || fail "the installed tavix-cli cannot render"
[ "$(head -c 4 "$scratch/sales.png" | tail -c 3)" = PNG ] || fail "the render is not a PNG"
[ "$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$root/usr/bin/tavix" --version)" = "Tavix $(dpkg-deb -f "$deb" Version)" ] ||
  fail "the installed tavix does not answer --version"
echo "package: the installed programs run and render"
