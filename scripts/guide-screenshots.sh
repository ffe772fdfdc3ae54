#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Takes the user guide's pictures of the window afresh, under a private X
# server, and puts them into docs/images/:
#   scripts/guide-screenshots.sh
# It uses the test build (build-test/, as scripts/test.sh makes it) and builds
# only the screenshot test there.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/deps.sh"
varnel_install_packages "${VARNEL_BUILD_PACKAGES[@]}" "${VARNEL_TEST_PACKAGES[@]}"

build="$root/build-test"
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug >/dev/null
fi
cmake --build "$build" --target varnel_screenshot_x11_test varnel_gui >/dev/null

rm -f "$build/screenshots/main-window-converted.png"
# The window's pictures need no leak report; the web engine's would drown them.
xvfb-run -a -s "-screen 0 1280x1024x24" env QT_QPA_PLATFORM=xcb \
  ASAN_OPTIONS=new_delete_type_mismatch=0:detect_leaks=0 \
  "$build/tests/gui/varnel_screenshot_x11_test" mainWindow >/dev/null
mkdir -p "$root/docs/images"
cp "$build/screenshots/main-window-converted.png" "$root/docs/images/main-window.png"
echo "Updated docs/images/main-window.png"
