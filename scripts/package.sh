#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian packages varnel and varnel-gui (and their -dbgsym packages)
# with dpkg-buildpackage from debian/, in a copy of the source tree under
# build-package/, after installing the build dependencies, and checks them with
# lintian --pedantic, which must report no errors and no warnings:
#   scripts/package.sh   prints the path of varnel_*.deb, then of varnel-gui_*.deb
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/deps.sh"
varnel_install_packages "${VARNEL_PACKAGE_PACKAGES[@]}"

version=$(dpkg-parsechangelog -l "$root/debian/changelog" -S Version)
out="$root/build-package"
source="$out/varnel-${version%-*}"
# dpkg-buildpackage writes the packages beside the source tree, so the tree is
# a copy: the files git knows, as they are in the working tree.
rm -rf "$out"
mkdir -p "$source"
(cd "$root" && git ls-files -z --cached --others --exclude-standard |
  xargs -0 sh -c 'for f; do [ -e "$f" ] && printf "%s\0" "$f"; done' sh |
  tar --null -T - -cf -) | tar -xf - -C "$source"

sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)
(cd "$source" && DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get build-dep -y -qq ./ >&2)
# A compiler cache, where one is installed, makes a second build quick; it
# gives the same objects, so the same packages.
[ -d /usr/lib/ccache ] && export PATH="/usr/lib/ccache:$PATH"
(cd "$source" && dpkg-buildpackage -us -uc -b >&2)

changes=$(ls "$out"/varnel_*.changes)
report=$(lintian --pedantic --tag-display-limit 0 "$changes" 2>&1 || true)
[ -n "$report" ] && echo "$report" >&2
if grep -qE '^[EW]:' <<<"$report"; then
  echo "package.sh: lintian reports errors or warnings for $changes" >&2
  exit 1
fi
ls "$out"/varnel_*.deb
ls "$out"/varnel-gui_*.deb
