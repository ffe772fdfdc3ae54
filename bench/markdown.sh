#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Markdown measured (Release build):
#
#   bash bench/markdown.sh
#
# 1. Scanner throughput: the Markdown scanner (with each fenced block read in
#    its language) on Node.js's API documents, joined into one file (about
#    3.5 MB of prose, tables and fenced JavaScript, shell and console), beside
#    the HTML scanner on the largest corpus file, in MB/s, and the ratio
#    (target: at least 0.7).
# 2. `varnel IN OUT` on the largest Markdown file of Node.js's documents (a
#    changelog of about 1 MB, links and lists) against each peer that
#    highlights Markdown, timed as black boxes in one hyperfine run (target:
#    10 times faster than the fastest).
#
# Settings (environment): VARNEL_CORPUS_DIR (default ../shared/corpus),
# VARNEL_BENCH_RUNS (default 10).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/deps.sh"
varnel_install_packages cmake ninja-build g++ libbenchmark-dev python3 hyperfine nodejs \
  libkf5syntaxhighlighting-tools python3-pygments highlight

corpus=${VARNEL_CORPUS_DIR:-$root/../shared/corpus}
runs=${VARNEL_BENCH_RUNS:-10}
. "$root/bench/release_build.sh"
tmp=/dev/shm
[ -d "$tmp" ] && [ -w "$tmp" ] || tmp=$build
work=$(mktemp -d "$tmp/varnel-markdown.XXXXXX")
trap 'rm -rf "$work"' EXIT

docs=/usr/share/doc/nodejs/api
cp "$corpus/large-whatwg-html-source-2010.html" "$work/"
find "$docs" -name '*.md' -print0 | sort -z | xargs -0 cat > "$work/node-api-docs.md"
source=$(find "$(dirname "$docs")" -name '*.md' -printf '%s %p\n' | sort -n | tail -1 | cut -d' ' -f2)

echo "== Scanner throughput (median of 5 repetitions)"
VARNEL_CORPUS_DIR="$work" "$build/bench/varnel_bench" \
  --benchmark_filter='Scan(File/html_source_4MB|Markdown)' \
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
ratio = rate["ScanMarkdown/markdown_node_api"] / rate["ScanFile/html_source_4MB"]
print(f"Markdown / HTML: {ratio:.2f} (target >= 0.7: {'met' if ratio >= 0.7 else 'NOT met'})")
PY

echo "== $(basename "$source") ($(stat -c %s "$source") bytes): varnel against the peers that highlight Markdown"
commands=(-n varnel "$varnel $source $work/varnel.html")
command -v pygmentize >/dev/null && commands+=(-n pygmentize "/usr/bin/pygmentize -l markdown -f html -O full -o $work/pygmentize.html $source")
command -v highlight >/dev/null && commands+=(-n highlight "highlight -S md --out-format=xhtml -i $source -o $work/highlight.html")
command -v kate-syntax-highlighter >/dev/null && commands+=(-n kate-syntax-highlighter "kate-syntax-highlighter -s Markdown -f html -o $work/kate.html $source")
env -u DISPLAY -u WAYLAND_DISPLAY hyperfine --style basic -N --warmup 1 --runs "$runs" \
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
