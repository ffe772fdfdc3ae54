#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SCSS or Less measured (Release build), on real style sheets from the npm
# registry; bench/scss.sh and bench/less.sh run it for each language:
#
#   bash bench/style_sheets.sh scss|less
#
# 1. Scanner throughput: the SCSS scanner on the .scss files of bootstrap,
#    foundation-sites and bulma joined into one file, or the Less scanner on the
#    .less files of antd and bootstrap 3, beside the HTML scanner on the largest
#    corpus file (varnel_bench), in MB/s, and the ratio (target: at least 0.7).
# 2. `varnel IN OUT` on that file against each peer that highlights the
#    language, timed as black boxes in one hyperfine run (target: 10 times
#    faster than the fastest).
#
# Agreement with postcss-scss and postcss-less: bench/scss_agreement.sh,
# bench/less_agreement.sh.
# Settings (environment): VARNEL_CORPUS_DIR (default ../shared/corpus),
# VARNEL_STYLE_CACHE (default ${XDG_CACHE_HOME:-~/.cache}/varnel-style-agreement):
# the fetched packages, shared with the agreement scripts.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/deps.sh"
varnel_install_packages cmake ninja-build g++ libbenchmark-dev python3 hyperfine \
  libkf5syntaxhighlighting-tools python3-pygments highlight
command -v npm >/dev/null || varnel_install_packages npm

language=${1:-}
case "$language" in
  scss) PACKAGES=(bootstrap@5.3.3 foundation-sites@6.8.1 bulma@1.0.2) file=frameworks.scss bench=ScanScss/scss_frameworks
    kate=SCSS ;;
  less) PACKAGES=(antd@4.24.16 bootstrap@3.4.1) file=themes.less bench=ScanLess/less_themes kate=LESSCSS ;;
  *) echo "usage: style_sheets.sh scss|less" >&2; exit 2 ;;
esac

corpus=${VARNEL_CORPUS_DIR:-$root/../shared/corpus}
cache=${VARNEL_STYLE_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/varnel-style-agreement}
. "$root/bench/release_build.sh"
tmp=/dev/shm
[ -d "$tmp" ] && [ -w "$tmp" ] || tmp=$build
work=$(mktemp -d "$tmp/varnel-style.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The package's files, fetched once: NAME@VERSION, unpacked under the cache.
package() {
  local folder="$cache/packages/${1//\//+}"
  if [ ! -d "$folder/package" ]; then
    mkdir -p "$folder" "$cache/packs"
    local tarball
    tarball=$(cd "$cache/packs" && npm pack --silent "$1" | tail -1)
    tar -xzf "$cache/packs/$tarball" -C "$folder"
  fi
  echo "$folder/package"
}
cp "$corpus/large-whatwg-html-source-2010.html" "$work/"
for pinned in "${PACKAGES[@]}"; do
  find "$(package "$pinned")" -name "*.$language" -print0 | sort -z | xargs -0 cat
done >"$work/$file"
source="$work/$file"

echo "== Scanner throughput (median of 5 repetitions)"
VARNEL_CORPUS_DIR="$work" "$build/bench/varnel_bench" \
  --benchmark_filter="Scan(File/html_source_4MB|${bench#Scan})" \
  --benchmark_repetitions=5 --benchmark_report_aggregates_only=true --benchmark_format=json \
  --benchmark_out="$work/scan.json" --benchmark_out_format=json >/dev/null
python3 - "$work/scan.json" "$bench" <<'PY'
import json, sys
rate = {}
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if b.get("aggregate_name") != "median":
        continue
    rate[b["run_name"]] = b["bytes_per_second"] / 1e6
    print(f"{b['run_name']:40s} {rate[b['run_name']]:8.1f} MB/s")
ratio = rate[sys.argv[2]] / rate["ScanFile/html_source_4MB"]
print(f"{sys.argv[2]} / HTML: {ratio:.2f} (target >= 0.7: {'met' if ratio >= 0.7 else 'NOT met'})")
PY

echo "== $(basename "$source") ($(stat -c %s "$source") bytes): varnel against the peers that highlight it"
commands=(-n varnel "$varnel $source $work/varnel.html")
command -v pygmentize >/dev/null && commands+=(-n pygmentize "/usr/bin/pygmentize -l $language -f html -O full -o $work/pygmentize.html $source")
command -v highlight >/dev/null && commands+=(-n highlight "highlight -S $language --out-format=xhtml -i $source -o $work/highlight.html")
command -v kate-syntax-highlighter >/dev/null && commands+=(-n kate-syntax-highlighter "kate-syntax-highlighter -s $kate -f html -o $work/kate.html $source")
env -u DISPLAY -u WAYLAND_DISPLAY hyperfine --style basic -N --warmup 1 --runs 5 \
  --export-json "$work/peers.json" "${commands[@]}" >/dev/null
python3 - "$work/peers.json" <<'PY'
import json, sys
results = {r["command"]: r["median"] for r in json.load(open(sys.argv[1]))["results"]}
mine = results.pop("varnel")
print(f"varnel                   {mine * 1000:8.1f} ms")
for name, median in sorted(results.items(), key=lambda item: item[1]):
    print(f"{name:24s} {median * 1000:8.1f} ms  (varnel {median / mine:5.1f} times faster)")
if results:
    ratio = min(results.values()) / mine
    print(f"against the fastest peer: {ratio:.1f} times (target >= 10: {'met' if ratio >= 10 else 'NOT met'})")
PY
