#!/usr/bin/env bash
# Installs the Debian package as a user would, runs the installed program,
# checks the files are where the system looks, removes the package and checks
# nothing of it is left. Needs root or password-less sudo; without either it
# says so and is skipped (exit 0 with SKIPPED on its last line), never passed.
#   package_round_trip.sh PACKAGE.deb REVIEWED_SAMPLE_PAGE
set -uo pipefail
package=$(realpath "$1")
reviewed=$2

sudo=()
if [ "$(id -u)" -ne 0 ]; then
  if ! sudo -n true 2>/dev/null; then
    echo "SKIPPED: the package round trip needs root or password-less sudo to install $package"
    exit 0
  fi
  sudo=(sudo -n)
fi
if dpkg-query -W -f='${Status}' varnel 2>/dev/null | grep -q 'install ok installed'; then
  echo "FAIL: a varnel package is installed already; remove it first (apt-get purge varnel)" >&2
  exit 1
fi

. "$(dirname "$0")/test_lib.sh"
apt=("${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -y -q -o DPkg::Lock::Timeout=300)

# The package's own files and folders (not shared ones such as /usr/share/man).
dpkg-deb --contents "$package" | awk '$1 !~ /^d/ || $6 ~ /varnel/ { sub(/^\./, "", $6); sub(/\/$/, "", $6); print $6 }' >"$work/files"

if ! "${apt[@]}" install --no-install-recommends "$package" >"$work/apt.log" 2>&1; then
  cat "$work/apt.log" >&2
  echo "FAIL: apt-get install $package" >&2
  exit 1
fi

# The installed program, from /usr/bin, as a user without a display would run it.
[ "$(command -v varnel)" = /usr/bin/varnel ] || fail "varnel on the PATH is '$(command -v varnel)', not /usr/bin/varnel"
[ "$(/usr/bin/varnel --version)" = "Varnel 2.0" ] || fail "/usr/bin/varnel --version"
sample=/usr/share/doc/varnel/examples/sample.txt
if env -u DISPLAY -u WAYLAND_DISPLAY /usr/bin/varnel "$sample" "$work/sample.html"; then
  cmp -s "$work/sample.html" "$reviewed" || fail "the installed program's page of $sample differs from $reviewed"
else
  fail "/usr/bin/varnel $sample failed"
fi
# With a display the page also goes to the desktop clipboard, through the
# window module, which must come from the package's private folder.
if LD_DEBUG=files LD_DEBUG_OUTPUT="$work/ld" xvfb-run -a /usr/bin/varnel "$sample" "$work/sample-x11.html"; then
  grep -qs "file=/usr/lib/varnel/libvarnel_gui.so " "$work"/ld.* ||
    fail "with a display, /usr/bin/varnel did not load /usr/lib/varnel/libvarnel_gui.so"
else
  fail "/usr/bin/varnel $sample failed with a display"
fi
[ -f /usr/share/applications/org.varnel.Varnel.desktop ] || fail "no desktop entry in /usr/share/applications"
[ -f /usr/share/icons/hicolor/scalable/apps/org.varnel.Varnel.svg ] || fail "no icon in the hicolor theme"
manual=$(man -w varnel 2>/dev/null)
[ "$manual" = /usr/share/man/man1/varnel.1.gz ] || fail "man -w varnel gives '$manual'"
[ -f /usr/share/doc/varnel/user-guide.html ] || fail "no user guide in /usr/share/doc/varnel"

if ! "${apt[@]}" purge varnel >"$work/apt.log" 2>&1; then
  cat "$work/apt.log" >&2
  fail "apt-get purge varnel"
fi
dpkg-query -W -f='${Status}' varnel 2>/dev/null | grep -q 'installed' && fail "dpkg still lists varnel as installed"
while read -r file; do
  [ -e "$file" ] && fail "left behind after removal: $file"
done <"$work/files"

[ $status -eq 0 ] && echo "Package round trip: installed $(basename "$package"), ran /usr/bin/varnel, removed it; nothing left."
exit $status
