#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# `cmake --install` into a temporary prefix, which is then moved elsewhere: the
# installed program must find its core library, its window module and its guide
# relative to itself, and an unattended run must load no GUI library.
#   install_test.sh BUILD_DIR APP_ID BINDIR LIBDIR GUIDEDIR DOCDIR REVIEWED_SAMPLE_PAGE
# (BINDIR, LIBDIR, GUIDEDIR and DOCDIR relative to the prefix, as CMake installs them.)
# Last, without the window module, it is the command-line part installed alone.
set -uo pipefail
build=$1 id=$2 bindir=$3 libdir=$4 guidedir=$5 docdir=$6 reviewed=$7

. "$(dirname "$0")/test_lib.sh"
# Every run with a display gets an X server of its own, whatever else runs beside it.
x_server="$(dirname "$0")/../tools/with_x_server.sh"

if ! cmake --install "$build" --prefix "$work/first" >"$work/install.log" 2>&1; then
  cat "$work/install.log" >&2
  fail "cmake --install failed"
  exit 1
fi
# Anything that remembered the first prefix would break here.
mv "$work/first" "$work/moved prefix"
prefix=$(realpath "$work/moved prefix")

for file in "$bindir/varnel" "$libdir/libvarnel_core.so" "$libdir/libvarnel_gui.so" \
  "$guidedir/user-guide.html" "$guidedir/converters.html" "$guidedir/images/main-window.png" \
  "$guidedir/translations/varnel_en.ts" "$docdir/examples/sample.txt" \
  share/man/man1/varnel.1.gz share/bash-completion/completions/varnel \
  "share/applications/$id.desktop" "share/icons/hicolor/scalable/apps/$id.svg" "share/metainfo/$id.metainfo.xml" \
  "share/icons/hicolor/48x48/apps/$id.png" "share/icons/hicolor/256x256/apps/$id.png"; do
  [ -f "$prefix/$file" ] || fail "the installation lacks $file"
done
[ -x "$prefix/$bindir/varnel" ] || fail "$bindir/varnel is not executable"
[ "$(cd "$prefix" && find . -type f | wc -l)" -eq 15 ] ||
  fail "the installation holds other files than these:" "$(cd "$prefix" && find . -type f)"

runpath=$(readelf -d "$prefix/$bindir/varnel" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')
[[ $runpath == '$ORIGIN/'* ]] || fail "the program's library path is '$runpath', not relative to it"

desktop-file-validate "$prefix/share/applications/$id.desktop" || fail "desktop-file-validate"
# The window's X11 class is the application id (tests/gui/app_icon_test.cpp).
grep -qx "StartupWMClass=$id" "$prefix/share/applications/$id.desktop" || fail "the desktop entry's StartupWMClass is not $id"
appstreamcli validate --no-net "$prefix/share/metainfo/$id.metainfo.xml" >"$work/appstream.log" 2>&1 ||
  { cat "$work/appstream.log" >&2; fail "appstreamcli validate"; }
xmllint --noout "$prefix/share/icons/hicolor/scalable/apps/$id.svg" || fail "the icon is no well-formed SVG"

program="$prefix/$bindir/varnel"
unset LD_LIBRARY_PATH
# The installed program's libraries, and what one run loads (the dynamic
# loader's own report, in a file apart from the program's output).
loaded() {
  rm -f "$work"/ld.*
  LD_DEBUG=files LD_DEBUG_OUTPUT="$work/ld" "$@"
  local code=$?
  cat "$work"/ld.* >"$work/loaded"
  return $code
}

[ "$("$program" --version)" = "Varnel 2.0" ] || fail "the installed program does not give its version"
core=$(ldd "$program" | sed -n 's/^[[:space:]]*libvarnel_core.so => \(.*\) (0x.*/\1/p')
[ "$core" -ef "$prefix/$libdir/libvarnel_core.so" ] ||
  fail "the installed program takes its core library from '$core', not from $libdir"

# Unattended, without a display: the page, and no GUI library at all.
if ! loaded env -u DISPLAY -u WAYLAND_DISPLAY "$program" "$prefix/$docdir/examples/sample.txt" "$work/sample.html"; then
  fail "the installed program failed to convert the sample"
fi
cmp -s "$work/sample.html" "$reviewed" || fail "the installed program's page of the sample differs from $reviewed"
if grep -E 'file=[^ ]*(libQt|libvarnel_gui)' "$work/loaded"; then
  fail "an unattended run loaded a GUI library"
fi

# With a display the desktop clipboard is used: the module must come from the
# private folder of this installation.
if ! loaded env ASAN_OPTIONS=detect_leaks=0:new_delete_type_mismatch=0 \
  bash "$x_server" "$program" "$prefix/$docdir/examples/sample.txt" "$work/sample-x11.html"; then
  fail "the installed program failed to convert the sample with a display"
fi
grep -q "file=$prefix/$libdir/libvarnel_gui.so " "$work/loaded" ||
  fail "with a display, the installed program did not load $libdir/libvarnel_gui.so"

# The command-line part alone: it converts, and asking it for a window or the
# desktop clipboard names the package that brings them.
rm "$prefix/$libdir/libvarnel_gui.so"
env -u DISPLAY -u WAYLAND_DISPLAY "$program" "$prefix/$docdir/examples/sample.txt" "$work/alone.html" &&
  cmp -s "$work/alone.html" "$reviewed" || fail "without the window module, the program does not convert the sample"
# The window is refused before any display is looked for.
env -u DISPLAY -u WAYLAND_DISPLAY "$program" >"$work/out" 2>"$work/err"
code=$?
[ $code -eq 1 ] && [ ! -s "$work/out" ] && [ "$(wc -l <"$work/err")" -eq 1 ] && grep -q "varnel-gui" "$work/err" ||
  fail "without the window module, 'varnel' exits $code saying:" "$(cat "$work/err")"
bash "$x_server" "$program" "$prefix/$docdir/examples/sample.txt" >"$work/out" 2>"$work/err"
code=$?
[ $code -eq 1 ] && [ "$(wc -l <"$work/err")" -eq 1 ] && grep -q "varnel-gui" "$work/err" ||
  fail "without the window module, 'varnel INPUT' with a display exits $code saying:" "$(cat "$work/err")"

[ $status -eq 0 ] && echo "Installed, moved and run from: $prefix"
exit $status
