#!/usr/bin/env bash
# Builds the Debian package in build-package/ (Release, Debian's hardening flags)
# and checks it with lintian, which must report no errors:
#   scripts/package.sh            prints the package's path on the last line
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/deps.sh"
varnel_install_packages "${VARNEL_BUILD_PACKAGES[@]}" "${VARNEL_PACKAGE_PACKAGES[@]}"

build="$root/build-package"
if [ ! -f "$build/build.ninja" ]; then
  # The flags Debian builds its own packages with (hardening included).
  eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
  CXXFLAGS="$CXXFLAGS $CPPFLAGS" cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DVARNEL_BUILD_TESTS=OFF >/dev/null
fi
cmake --build "$build" >&2
rm -f "$build"/varnel_*.deb
(cd "$build" && cpack -G DEB >&2)
package=$(ls "$build"/varnel_*.deb)

# lintian: errors fail the build; warnings are shown (the README lists the
# ones we keep and why).
report=$(lintian --tag-display-limit 0 "$package" 2>&1 || true)
[ -n "$report" ] && echo "$report" >&2
if grep -q '^E:' <<<"$report"; then
  echo "package.sh: lintian reports errors for $package" >&2
  exit 1
fi
echo "$package"
