#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Where the preview's web view stops showing a whole page within 5 seconds and
# 2 GB: pages of the corpus's HTML source cut to growing sizes, each shown whole
# in the preview under Xvfb, with the time until it has loaded and the peak
# memory of the web engine's processes. The preview's limit
# (kPreviewWholeLimit in src/app/gui/preview_window.h) is set from this table.
#
#   bash bench/preview_limit.sh [SOURCE-KB...]
#
# Builds Release with the window module and the benchmarks (bench/window_build.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
corpus=${VARNEL_CORPUS_DIR:-$root/../shared/corpus}
window_targets=(varnel_preview_limit)
. "$root/bench/window_build.sh"

work="$build/preview-limit"
mkdir -p "$work"
pages=()
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(500 1000 1500 2000 3000 4000)
for kb in "${sizes[@]}"; do
  head -c $((kb * 1000)) "$corpus/large-whatwg-html-source-2010.html" >"$work/source.html"
  env -u DISPLAY -u WAYLAND_DISPLAY "$build/src/app/varnel" "$work/source.html" "$work/page-$kb.html"
  pages+=("$work/page-$kb.html")
done
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24" "$build/bench/varnel_preview_limit" "${pages[@]}"
