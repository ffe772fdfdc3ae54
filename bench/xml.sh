#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# XML measured (Release build), on real files:
#
#   bash bench/xml.sh
#
# 1. Scanner throughput: the XML scanner on a large real XML file (Debian's
#    shared MIME database, 2.4 MB of elements, attributes and comments)
#    beside the HTML scanner on the largest corpus file (varnel_bench), in
#    MB/s, and the ratio (target: at least 0.7).
# 2. `varnel IN OUT` on that file against each peer that highlights XML,
#    timed as black boxes on the same file in one hyperfine run (target: 10
#    times faster than the fastest).
# 3. Agreement with Python's expat parser (bench/xml_agreement.py) on two SVG
#    icon sets from the npm registry and on the XML, SVG, XSL, RSS and plist
#    files that Debian packages install under /usr/share.
#
# Settings (environment): VARNEL_CORPUS_DIR (default ../shared/corpus),
# VARNEL_BENCH_RUNS (default 10), VARNEL_BENCH_BUILD (default build-bench).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/deps.sh"
varnel_install_packages cmake ninja-build g++ libbenchmark-dev libgtest-dev libgmock-dev python3 hyperfine \
  shared-mime-info iso-codes breeze-icon-theme libvulkan-dev \
  libkf5syntaxhighlighting-tools python3-pygments source-highlight highlight

# npm from Debian where the machine has none of its own.
command -v npm >/dev/null || varnel_install_packages npm
corpus=${VARNEL_CORPUS_DIR:-$root/../shared/corpus}
runs=${VARNEL_BENCH_RUNS:-10}
build=${VARNEL_BENCH_BUILD:-$root/build-bench}
# The token dump is built with the tests' tools.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARNEL_BENCH=ON -DVARNEL_BUILD_TESTS=ON \
  -DVARNEL_GUI=OFF >/dev/null
cmake --build "$build" --target varnel varnel_bench varnel_token_dump >/dev/null
varnel="$build/src/app/varnel"
dump="$build/tests/tools/varnel_token_dump"
# On tmpfs where there is one, as bench/languages.sh does.
tmp=/dev/shm
[ -d "$tmp" ] && [ -w "$tmp" ] || tmp=$build
work=$(mktemp -d "$tmp/varnel-xml.XXXXXX")
trap 'rm -rf "$work"' EXIT
cp "$corpus/large-whatwg-html-source-2010.html" /usr/share/mime/packages/freedesktop.org.xml "$work/"
document="$work/freedesktop.org.xml"

echo "== Scanner throughput (median of 5 repetitions)"
VARNEL_CORPUS_DIR="$work" "$build/bench/varnel_bench" \
  --benchmark_filter='Scan(File|Xml)/(html_source_4MB|xml_mime_database)' \
  --benchmark_repetitions=5 --benchmark_report_aggregates_only=true --benchmark_format=json \
  --benchmark_out="$work/scan.json" --benchmark_out_format=json >/dev/null
python3 - "$work/scan.json" <<'PY'
import json, sys
rate = {}
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if b.get("aggregate_name") != "median":
        continue
    name = b["run_name"]
    rate[name] = b["bytes_per_second"] / 1e6
    print(f"{name:40s} {rate[name]:8.1f} MB/s")
ratio = rate["ScanXml/xml_mime_database"] / rate["ScanFile/html_source_4MB"]
print(f"XML / HTML: {ratio:.2f} (target >= 0.7: {'met' if ratio >= 0.7 else 'NOT met'})")
PY

echo "== $(basename "$document") ($(stat -c %s "$document") bytes): varnel against the peers that highlight XML"
commands=(-n varnel "$varnel $document $work/varnel.html")
command -v pygmentize >/dev/null && commands+=(-n pygmentize "/usr/bin/pygmentize -l xml -f html -O full -o $work/pygmentize.html $document")
command -v source-highlight >/dev/null && commands+=(-n source-highlight "source-highlight --src-lang=xml --out-format=xhtml --doc -i $document -o $work/source-highlight.html")
command -v highlight >/dev/null && commands+=(-n highlight "highlight -S xml --out-format=xhtml -i $document -o $work/highlight.html")
command -v kate-syntax-highlighter >/dev/null && commands+=(-n kate-syntax-highlighter "kate-syntax-highlighter -s XML -f html -o $work/kate.html $document")
env -u DISPLAY -u WAYLAND_DISPLAY hyperfine --style basic -N --warmup 1 --runs 3 \
  --export-json "$work/peers.json" "${commands[@]}" >/dev/null
python3 - "$work/peers.json" <<'PY'
import json, sys
runs = json.load(open(sys.argv[1]))["results"]
results = {r["command"]: r["median"] for r in runs}
mine = results.pop("varnel")
print(f"varnel                   {mine * 1000:8.1f} ms")
for name, median in sorted(results.items(), key=lambda item: item[1]):
    print(f"{name:24s} {median * 1000:8.1f} ms  (varnel {median / mine:5.1f} times faster)")
if results:
    ratio = min(results.values()) / mine
    print(f"against the fastest peer: {ratio:.1f} times (target >= 10: {'met' if ratio >= 10 else 'NOT met'})")
PY

echo "== Agreement with Python's expat parser"
(cd "$work" && npm init -y >/dev/null &&
  npm install --no-audit --no-fund --ignore-scripts --silent feather-icons bootstrap-icons >/dev/null)
mapfile -t files < <({
  find "$work/node_modules" -type f -name '*.svg'
  find /usr/share -xdev -type f -size -30M \( -name '*.xml' -o -name '*.svg' -o -name '*.xsl' -o -name '*.xslt' \
    -o -name '*.xsd' -o -name '*.rss' -o -name '*.atom' -o -name '*.plist' \) 2>/dev/null
} | sort)
echo "${#files[@]} files"
python3 "$root/bench/xml_agreement.py" "$dump" "${files[@]}"
