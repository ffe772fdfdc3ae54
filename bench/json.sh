#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# JSON measured (Release build), on real files from the npm registry:
#
#   bash bench/json.sh
#
# 1. Scanner throughput: the JSON scanner on a large real JSON file (the web's
#    browser compatibility data, 20 MB on one line, and an indented copy)
#    beside the HTML scanner on the largest corpus file (varnel_bench), in
#    MB/s, and the ratio (target: at least 0.7).
# 2. `varnel IN OUT` on the indented file against each peer that highlights
#    JSON, timed as black boxes on the same file in one hyperfine run
#    (target: 10 times faster than the fastest).
# 3. Linear time: `varnel IN OUT` on the one-line file and on ten copies of it
#    in one array, a line of about 200 MB (target: about ten times the CPU time).
# 4. Agreement with Python's json module on the package.json, tsconfig and
#    other .json files and the source maps of a few packages' installed trees,
#    and a new project's tsconfig.json with its comments, as the TypeScript
#    compiler writes it (bench/json_agreement.py).
#
# Settings (environment): VARNEL_CORPUS_DIR (default ../shared/corpus),
# VARNEL_BENCH_RUNS (default 10), VARNEL_BENCH_BUILD (default build-bench).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/deps.sh"
varnel_install_packages cmake ninja-build g++ libbenchmark-dev libgtest-dev libgmock-dev python3 hyperfine \
  libkf5syntaxhighlighting-tools python3-pygments source-highlight highlight
# Node may come from elsewhere than Debian, with its own npm.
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
# On tmpfs where there is one, as bench/languages.sh does; the 200 MB line and
# its page need about 2 GB there.
tmp=/dev/shm
[ -d "$tmp" ] && [ -w "$tmp" ] && [ "$(df --output=avail -k "$tmp" | tail -1)" -gt 4000000 ] || tmp=$build
work=$(mktemp -d "$tmp/varnel-json.XXXXXX")
trap 'rm -rf "$work"' EXIT

echo "== Fetching real files (npm)"
(cd "$work" && npm init -y >/dev/null &&
  npm install --no-audit --no-fund --ignore-scripts --silent \
    @mdn/browser-compat-data eslint webpack rxjs @angular/core typescript >/dev/null)
modules="$work/node_modules"
cp "$corpus/large-whatwg-html-source-2010.html" "$work/"
cp "$modules/@mdn/browser-compat-data/data.json" "$work/browser-compat-data.json"
python3 -c 'import json, sys; json.dump(json.load(open(sys.argv[1])), open(sys.argv[2], "w"), indent=2)' \
  "$work/browser-compat-data.json" "$work/browser-compat-data-indented.json"
line="$work/browser-compat-data.json"
indented="$work/browser-compat-data-indented.json"

echo "== Scanner throughput (median of 5 repetitions)"
VARNEL_CORPUS_DIR="$work" "$build/bench/varnel_bench" \
  --benchmark_filter='Scan(File|Json)/(html_source_4MB|json_compat_data.*)' \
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
for name in ("json_compat_data", "json_compat_data_indented"):
    ratio = rate["ScanJson/" + name] / html
    print(f"JSON ({name}) / HTML: {ratio:.2f} (target >= 0.7: {'met' if ratio >= 0.7 else 'NOT met'})")
PY

echo "== $(basename "$indented") ($(stat -c %s "$indented") bytes): varnel against the peers that highlight JSON"
commands=(-n varnel "$varnel $indented $work/varnel.html")
command -v pygmentize >/dev/null && commands+=(-n pygmentize "/usr/bin/pygmentize -l json -f html -O full -o $work/pygmentize.html $indented")
command -v source-highlight >/dev/null && commands+=(-n source-highlight "source-highlight --src-lang=json --out-format=xhtml --doc -i $indented -o $work/source-highlight.html")
command -v highlight >/dev/null && commands+=(-n highlight "highlight -S json --out-format=xhtml -i $indented -o $work/highlight.html")
command -v kate-syntax-highlighter >/dev/null && commands+=(-n kate-syntax-highlighter "kate-syntax-highlighter -s JSON -f html -o $work/kate.html $indented")
# The peers take seconds to minutes on this file: fewer runs of them.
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

echo "== One line: $(basename "$line") and ten copies of it in one array"
python3 - "$line" "$work/ten.json" <<'PY'
import sys
data = open(sys.argv[1], "rb").read().strip()
with open(sys.argv[2], "wb") as out:
    out.write(b"[" + b",".join([data] * 10) + b"]")
PY
echo "$(stat -c %s "$line") and $(stat -c %s "$work/ten.json") bytes, one line each"
env -u DISPLAY -u WAYLAND_DISPLAY hyperfine --style basic -N --warmup 1 --runs 3 --export-json "$work/line.json" \
  -n one "$varnel $line $work/one.html" -n ten "$varnel $work/ten.json $work/ten.html" >/dev/null
python3 - "$work/line.json" <<'PY'
import json, sys
results = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
one, ten = results["one"], results["ten"]
cpu = lambda r: r["user"] + r["system"]
# On a busy machine the wall time of a 1.3 GB page varies most: the CPU time
# is the measure.
print(f"one copy {one['median']:7.2f} s ({cpu(one):.2f} s CPU), ten copies {ten['median']:7.2f} s "
      f"({cpu(ten):.2f} s CPU): {ten['median'] / one['median']:.1f} times as long, "
      f"{cpu(ten) / cpu(one):.1f} times the CPU (linear: about 10; {'met' if cpu(ten) / cpu(one) < 12 else 'NOT met'})")
PY
rm -f "$work/ten.json" "$work/ten.html" "$work/one.html"

echo "== Agreement with Python's json module"
# A tsconfig.json as the compiler writes one for a new project: comments.
mkdir "$work/new-project"
(cd "$work/new-project" && node "$modules/typescript/bin/tsc" --init >/dev/null)
mapfile -t files < <(find "$modules" "$work/new-project" -type f \( -name '*.json' -o -name '*.map' \) -size -30M | sort)
echo "${#files[@]} files"
python3 "$root/bench/json_agreement.py" "$dump" "${files[@]}"
