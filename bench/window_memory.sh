#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The window's memory against the command line's for the same large source:
# the corpus repeated to VARNEL_WINDOW_SOURCE_MB (default 29) MB, converted by
# `varnel IN OUT` (peak, with /usr/bin/time -v; without a display, and with
# one, where the page goes to the clipboard too) and by the window's Convert
# under Xvfb, with the desktop clipboard (peak, and held after Convert).
#
#   bash bench/window_memory.sh
#
# Builds Release with the window module and the benchmarks (bench/window_build.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
size_mb=${VARNEL_WINDOW_SOURCE_MB:-29}
corpus=${VARNEL_CORPUS_DIR:-$root/../shared/corpus}
window_targets=(varnel_window_memory)
. "$root/bench/window_build.sh"

work="$build/window-memory"
mkdir -p "$work"
source="$work/source-${size_mb}MB.html"
if [ ! -f "$source" ]; then
  : >"$source"
  while [ "$(stat -c %s "$source")" -lt $((size_mb * 1000 * 1000)) ]; do
    cat "$corpus/large-whatwg-html-source-2010.html" >>"$source"
  done
  truncate -s $((size_mb * 1000 * 1000)) "$source"
fi

peak_mib() { echo $(($(awk -F': ' '/Maximum resident set size/ {print $2}' "$1") / 1024)); }
env -u DISPLAY -u WAYLAND_DISPLAY /usr/bin/time -v -o "$work/time.txt" "$build/src/app/varnel" "$source" "$work/page.html"
echo "source $(($(stat -c %s "$source") / 1048576)) MiB, page $(($(stat -c %s "$work/page.html") / 1048576)) MiB"
echo "command line, no display: peak $(peak_mib "$work/time.txt") MiB"
# With a display the command line also puts the page on the clipboard, as
# Convert does; another copy then ends the holder it leaves.
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  /usr/bin/time -v -o "$1/time.txt" "$2" "$3" "$1/page.html"
  echo "command line, with the desktop clipboard: peak $(($(awk -F": " "/Maximum resident/ {print \$2}" "$1/time.txt") / 1024)) MiB"
  echo x | xclip -i -selection clipboard -loops 1 &
  "$4" "$3"' _ "$work" "$build/src/app/varnel" "$source" "$build/bench/varnel_window_memory"
rm -f "$work/page.html" "$work/time.txt"
