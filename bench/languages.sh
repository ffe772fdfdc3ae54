#!/usr/bin/env bash
# The languages beside HTML, measured (Release build):
#
#   bash bench/languages.sh
#
# 1. Scanner throughput: the CSS scanner on the bootstrap style sheet beside
#    the HTML scanner on the largest corpus file (varnel_bench), in MB/s, and
#    the ratio (target: at least 0.7).
# 2. `varnel IN OUT` on the style sheet against each peer that highlights CSS,
#    timed as black boxes on the same file in one hyperfine run (target: 10
#    times faster than the fastest).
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
# On tmpfs where there is one: every program writes its page there, and
# Varnel's flush to disk before the page replaces its file costs nothing.
tmp=/dev/shm
[ -d "$tmp" ] && [ -w "$tmp" ] || tmp=$build
work=$(mktemp -d "$tmp/varnel-languages.XXXXXX")
trap 'rm -rf "$work"' EXIT
cp "$corpus/style-bootstrap-4.6.1.css" "$work/"
sheet="$work/style-bootstrap-4.6.1.css"

echo "== Scanner throughput (median of 5 repetitions)"
VARNEL_CORPUS_DIR="$corpus" "$build/bench/varnel_bench" --benchmark_filter='Scan(File|Css)/(html_source_4MB|css_bootstrap)' \
  --benchmark_repetitions=5 --benchmark_report_aggregates_only=true --benchmark_format=json \
  --benchmark_out="$work/scan.json" --benchmark_out_format=json >/dev/null
python3 - "$work/scan.json" <<'PY'
import json, sys
rate = {}
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if b.get("aggregate_name") != "median":
        continue
    name = "css" if "css_bootstrap" in b["name"] else "html"
    rate[name] = b["bytes_per_second"] / 1e6
    print(f"{name:5s} {rate[name]:8.1f} MB/s  ({b['name']})")
ratio = rate["css"] / rate["html"]
print(f"CSS / HTML: {ratio:.2f} (target >= 0.7: {'met' if ratio >= 0.7 else 'NOT met'})")
PY

echo "== $(basename "$sheet") ($(stat -c %s "$sheet") bytes): varnel against the peers that highlight CSS"
commands=(-n varnel "$varnel $sheet $work/varnel.html")
command -v pygmentize >/dev/null && commands+=(-n pygmentize "/usr/bin/pygmentize -l css -f html -O full -o $work/pygmentize.html $sheet")
command -v source-highlight >/dev/null && commands+=(-n source-highlight "source-highlight --src-lang=css --out-format=xhtml --doc -i $sheet -o $work/source-highlight.html")
command -v highlight >/dev/null && commands+=(-n highlight "highlight -S css --out-format=xhtml -i $sheet -o $work/highlight.html")
command -v kate-syntax-highlighter >/dev/null && commands+=(-n kate-syntax-highlighter "kate-syntax-highlighter -s CSS -f html -o $work/kate.html $sheet")
env -u DISPLAY -u WAYLAND_DISPLAY hyperfine --style basic -N --warmup 2 --runs "$runs" \
  --export-json "$work/peers.json" "${commands[@]}" >/dev/null
python3 - "$work/peers.json" <<'PY'
import json, sys
runs = json.load(open(sys.argv[1]))["results"]
results = {r["command"]: r["median"] for r in runs}
cpu = {r["command"]: r["user"] + r["system"] for r in runs}
mine = results.pop("varnel")
print(f"{'':24s} {'median':>8s}     {'CPU (user + system, mean)':>25s}")
print(f"varnel                   {mine * 1000:8.1f} ms  {cpu['varnel'] * 1000:8.1f} ms")
for name, median in sorted(results.items(), key=lambda item: item[1]):
    print(f"{name:24s} {median * 1000:8.1f} ms  {cpu[name] * 1000:8.1f} ms  "
          f"(varnel {median / mine:5.1f} times faster; CPU {cpu[name] / cpu['varnel']:5.1f} times less)")
if results:
    fastest = min(results.values())
    ratio = fastest / mine
    print(f"against the fastest peer: {ratio:.1f} times (target >= 10: {'met' if ratio >= 10 else 'NOT met'})")
PY
