#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages as a user would, on a system set to leave out
# /usr/share/doc (as containers and minimal images are): first varnel alone,
# which must convert and, asked for a window, name varnel-gui; then varnel-gui,
# whose window must start and whose Help must open its page. Then both are
# purged and nothing of them may be left. Needs root or password-less sudo;
# without either it says so and is skipped (exit 0 with SKIPPED on its last
# line), never passed.
#   package_round_trip.sh VARNEL.deb VARNEL_GUI.deb SAMPLE REVIEWED_SAMPLE_PAGE
set -uo pipefail
cli=$(realpath "$1")
gui=$(realpath "$2")
sample=$(realpath "$3")
reviewed=$(realpath "$4")

sudo=()
if [ "$(id -u)" -ne 0 ]; then
  if ! sudo -n true 2>/dev/null; then
    echo "SKIPPED: the package round trip needs root or password-less sudo to install $cli and $gui"
    exit 0
  fi
  sudo=(sudo -n)
fi
for package in varnel varnel-gui; do
  if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    echo "FAIL: the package $package is installed already; remove it first (apt-get purge varnel varnel-gui)" >&2
    exit 1
  fi
done

. "$(dirname "$0")/test_lib.sh"
x_server="$(dirname "$0")/../tools/with_x_server.sh"
apt=("${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -y -q -o DPkg::Lock::Timeout=300)
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
private=/usr/lib/$multiarch/varnel

# Documentation left out while the packages are installed, as dpkg does on
# minimal systems; the setting goes again at exit.
nodoc=/etc/dpkg/dpkg.cfg.d/varnel-round-trip-nodoc
echo 'path-exclude=/usr/share/doc/*' | "${sudo[@]}" tee "$nodoc" >/dev/null
trap '"${sudo[@]}" rm -f "$nodoc"; rm -rf "$work"' EXIT

# The packages' own files and folders (not shared ones such as /usr/share/man).
for deb in "$cli" "$gui"; do
  dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ || $6 ~ /varnel/ { sub(/^\./, "", $6); sub(/\/$/, "", $6); print $6 }'
done >"$work/files"

install() {
  if ! "${apt[@]}" install --no-install-recommends "$@" >"$work/apt.log" 2>&1; then
    cat "$work/apt.log" >&2
    fail "apt-get install $*"
    exit 1
  fi
}

# varnel alone: no Qt or X library among its dependencies, and a converter.
depends=$(dpkg-deb -f "$cli" Depends)
grep -qiE 'qt|libx|libgl|libwayland' <<<"$depends" && fail "varnel depends on a desktop library: $depends"
install "$cli"
[ "$(command -v varnel)" = /usr/bin/varnel ] || fail "varnel on the PATH is '$(command -v varnel)', not /usr/bin/varnel"
version=$(dpkg-deb -f "$cli" Version)
[ "$(/usr/bin/varnel --version)" = "Varnel ${version%-*}" ] || fail "/usr/bin/varnel --version is not Varnel ${version%-*}"
if env -u DISPLAY -u WAYLAND_DISPLAY /usr/bin/varnel "$sample" "$work/sample.html"; then
  cmp -s "$work/sample.html" "$reviewed" || fail "the installed program's page of $sample differs from $reviewed"
else
  fail "/usr/bin/varnel $sample failed"
fi
[ -e /usr/share/doc/varnel ] && fail "/usr/share/doc/varnel was installed although dpkg was told to leave it out"
manual=$(man -w varnel 2>/dev/null)
[ "$manual" = /usr/share/man/man1/varnel.1.gz ] || fail "man -w varnel gives '$manual'"
[ -f /usr/share/bash-completion/completions/varnel ] || fail "no bash completion"
for display in "env -u DISPLAY -u WAYLAND_DISPLAY" "bash $x_server"; do
  $display /usr/bin/varnel >"$work/out" 2>"$work/err"
  code=$?
  [ $code -eq 1 ] && [ "$(wc -l <"$work/err")" -eq 1 ] && grep -q 'varnel-gui' "$work/err" ||
    fail "varnel alone, without arguments ($display), exits $code saying:" "$(cat "$work/err")"
done

# With varnel-gui: the clipboard through the window module from the private
# folder, the desktop's files, the window, and Help.
install "$gui"
if LD_DEBUG=files LD_DEBUG_OUTPUT="$work/ld" bash "$x_server" /usr/bin/varnel "$sample" "$work/sample-x11.html"; then
  grep -qs "file=$private/libvarnel_gui.so " "$work"/ld.* ||
    fail "with a display, /usr/bin/varnel did not load $private/libvarnel_gui.so"
else
  fail "/usr/bin/varnel $sample failed with a display"
fi
id=org.varnel.Varnel
for file in /usr/share/applications/$id.desktop /usr/share/metainfo/$id.metainfo.xml \
  /usr/share/icons/hicolor/{scalable/apps/$id.svg,48x48/apps/$id.png,256x256/apps/$id.png} \
  /usr/share/varnel/user-guide.html /usr/share/varnel/converters.html; do
  [ -f "$file" ] || fail "varnel-gui did not install $file"
done

# The window under a private X server: it shows, with its class, and Help
# hands the desktop's opener (here one that notes what it is given) a page
# that is there although the documentation is not.
mkdir -p "$work/bin"
cat >"$work/bin/xdg-open" <<'OPENER'
#!/bin/sh
echo "$1" >"$OPENED.part" && mv "$OPENED.part" "$OPENED"
OPENER
chmod +x "$work/bin/xdg-open"
export OPENED="$work/opened" WORK="$work"
bash "$x_server" bash -c '
  PATH="$WORK/bin:$PATH" /usr/bin/varnel >"$WORK/window.log" 2>&1 &
  program=$!
  status=0
  window=$(timeout 60 xdotool search --sync --name "^Varnel\$" | head -n 1)
  if [ -z "$window" ]; then
    echo "the window did not show within 60 seconds" >"$WORK/window.fault"
  else
    xprop -id "$window" WM_CLASS >"$WORK/class"
    # Help is F1, wherever the focus is in the window.
    xdotool windowfocus --sync "$window"
    xdotool key --clearmodifiers F1
    for i in $(seq 100); do [ -f "$OPENED" ] && break; sleep 0.2; done
  fi
  kill "$program" 2>/dev/null
  wait "$program" 2>/dev/null
  true'
[ -f "$work/window.fault" ] && fail "$(cat "$work/window.fault")" "$(cat "$work/window.log")"
grep -q "\"$id\"" "$work/class" 2>/dev/null || fail "the window's X11 class is not $id: $(cat "$work/class" 2>/dev/null)"
opened=$(cat "$work/opened" 2>/dev/null)
[ "$opened" = "file:///usr/share/varnel/user-guide.html" ] || fail "Help opened '$opened', not file:///usr/share/varnel/user-guide.html"

if ! "${apt[@]}" purge varnel varnel-gui >"$work/apt.log" 2>&1; then
  cat "$work/apt.log" >&2
  fail "apt-get purge varnel varnel-gui"
fi
for package in varnel varnel-gui; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'installed' && fail "dpkg still lists $package as installed"
done
while read -r file; do
  [ -e "$file" ] && fail "left behind after removal: $file"
done <"$work/files"
for folder in "$private" /usr/share/varnel /usr/share/doc/varnel /usr/share/doc/varnel-gui; do
  [ -e "$folder" ] && fail "left behind after removal: $folder"
done

[ $status -eq 0 ] && echo "Package round trip: varnel alone converted and named varnel-gui; with varnel-gui the window and Help came up; both purged, nothing left."
exit $status
