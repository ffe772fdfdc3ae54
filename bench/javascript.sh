#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# JavaScript, and CSS and JavaScript inside HTML, measured (Release build):
#
#   bash bench/javascript.sh
#
# 1. Scanner throughput: the JavaScript scanner on jQuery beside the HTML
#    scanner on the largest corpus file (varnel_bench), in MB/s, and the ratio
#    (target: at least 0.7); the HTML scanner with its embedded languages on
#    the same file beside the plain one.
# 2. `varnel IN OUT` on jQuery against each peer that highlights JavaScript,
#    timed as black boxes on the same file in one hyperfine run (target: 10
#    times faster than the fastest).
# 3. `varnel --embedded IN OUT` against `varnel IN OUT` on the largest corpus
#    file (target: at most 10% more).
#
# Settings (environment): VARNEL_CORPUS_DIR (default ../shared/corpus),
# VARNEL_BENCH_RUNS (default 10).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/deps.sh"
varnel_install_packages cmake ninja-build g++ libbenchmark-dev python3 hyperfine \
  libkf5syntaxhighlighting-tools python3-pygments source-highlight highlight

corpus=${VARNEL_CORPUS_DIR:-$root/../shared/corpus}
runs=${VARNEL_BENCH_RUNS:-10}
. "$root/bench/release_build.sh"
# On tmpfs where there is one, as bench/languages.sh does.
tmp=/dev/shm
[ -d "$tmp" ] && [ -w "$tmp" ] || tmp=$build
work=$(mktemp -d "$tmp/varnel-javascript.XXXXXX")
trap 'rm -rf "$work"' EXIT
cp "$corpus/script-jquery-3.6.1.js" "$corpus/large-whatwg-html-source-2010.html" "$work/"
script="$work/script-jquery-3.6.1.js"
page="$work/large-whatwg-html-source-2010.html"

echo "== Scanner throughput (median of 5 repetitions)"
VARNEL_CORPUS_DIR="$corpus" "$build/bench/varnel_bench" \
  --benchmark_filter='Scan(File|Js|Embedded)/(html_source_4MB|js_jquery)' \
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
html = rate["ScanFile/html_source_4MB"]
ratio = rate["ScanJs/js_jquery"] / html
print(f"JavaScript / HTML: {ratio:.2f} (target >= 0.7: {'met' if ratio >= 0.7 else 'NOT met'})")
cost = html / rate["ScanEmbedded/html_source_4MB"] - 1
print(f"embedded languages on the HTML file: {cost * 100:+.1f}% scanning time")
PY

echo "== $(basename "$script") ($(stat -c %s "$script") bytes): varnel against the peers that highlight JavaScript"
commands=(-n varnel "$varnel $script $work/varnel.html")
command -v pygmentize >/dev/null && commands+=(-n pygmentize "/usr/bin/pygmentize -l javascript -f html -O full -o $work/pygmentize.html $script")
command -v source-highlight >/dev/null && commands+=(-n source-highlight "source-highlight --src-lang=javascript --out-format=xhtml --doc -i $script -o $work/source-highlight.html")
command -v highlight >/dev/null && commands+=(-n highlight "highlight -S js --out-format=xhtml -i $script -o $work/highlight.html")
command -v kate-syntax-highlighter >/dev/null && commands+=(-n kate-syntax-highlighter "kate-syntax-highlighter -s JavaScript -f html -o $work/kate.html $script")
env -u DISPLAY -u WAYLAND_DISPLAY hyperfine --style basic -N --warmup 2 --runs "$runs" \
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

echo "== $(basename "$page") ($(stat -c %s "$page") bytes): --embedded against plain html"
env -u DISPLAY -u WAYLAND_DISPLAY hyperfine --style basic -N --warmup 2 --runs "$((runs * 3))" \
  --export-json "$work/embedded.json" \
  -n html "$varnel $page $work/plain.html" -n embedded "$varnel --embedded $page $work/embedded.html" >/dev/null
python3 - "$work/embedded.json" <<'PY'
import json, sys
results = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
plain, embedded = results["html"], results["embedded"]
for name, r in (("html", plain), ("--embedded", embedded)):
    print(f"{name:12s} median {r['median'] * 1000:7.1f} ms  CPU {(r['user'] + r['system']) * 1000:7.1f} ms")
cost = embedded["median"] / plain["median"] - 1
cpu = (embedded["user"] + embedded["system"]) / (plain["user"] + plain["system"]) - 1
print(f"--embedded costs {cost * 100:+.1f}% (median), {cpu * 100:+.1f}% (CPU) (target <= 10%: "
      f"{'met' if cost <= 0.10 else 'NOT met'})")
PY
