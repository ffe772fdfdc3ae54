#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Shell scripts measured (Release build):
#
#   bash bench/shell.sh
#
# 1. Scanner throughput: the shell scanner on this system's shell scripts that
#    bash -n accepts (bench/shell_scripts.sh), joined into one large script,
#    beside the HTML scanner on the largest corpus file, in MB/s, and the
#    ratio (target: at least 0.7).
# 2. `varnel IN OUT` on that script against each peer that highlights shell
#    scripts, timed as black boxes in one hyperfine run (target: 10 times
#    faster than the fastest).
# Agreement with a shell parser is bench/shell_agreement.sh.
#
# Settings (environment): VARNEL_CORPUS_DIR (default ../shared/corpus),
# VARNEL_BENCH_RUNS (default 10).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/deps.sh"
. "$root/bench/shell_scripts.sh"
varnel_install_packages cmake ninja-build g++ libbenchmark-dev python3 hyperfine \
  libkf5syntaxhighlighting-tools python3-pygments source-highlight highlight

corpus=${VARNEL_CORPUS_DIR:-$root/../shared/corpus}
runs=${VARNEL_BENCH_RUNS:-10}
. "$root/bench/release_build.sh"
tmp=/dev/shm
[ -d "$tmp" ] && [ -w "$tmp" ] || tmp=$build
work=$(mktemp -d "$tmp/varnel-shell.XXXXXX")
trap 'rm -rf "$work"' EXIT

cp "$corpus/large-whatwg-html-source-2010.html" "$work/"
mapfile -t scripts < <(shell_scripts)
# A package being installed meanwhile may take a script away.
for script in "${scripts[@]}"; do cat "$script" 2>/dev/null || true; done > "$work/shell-scripts.sh"
source="$work/shell-scripts.sh"
echo "${#scripts[@]} scripts joined: $(stat -c %s "$source") bytes, $(wc -l < "$source") lines"

echo "== Scanner throughput (median of 5 repetitions)"
VARNEL_CORPUS_DIR="$work" "$build/bench/varnel_bench" \
  --benchmark_filter='Scan(File/html_source_4MB|Shell)' \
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
ratio = rate["ScanShell/shell_scripts"] / rate["ScanFile/html_source_4MB"]
print(f"shell / HTML: {ratio:.2f} (target >= 0.7: {'met' if ratio >= 0.7 else 'NOT met'})")
PY

echo "== $(basename "$source"): varnel against the peers that highlight shell scripts"
commands=(-n varnel "$varnel -l shell $source $work/varnel.html")
command -v pygmentize >/dev/null && commands+=(-n pygmentize "pygmentize -l bash -f html -O full -o $work/pygmentize.html $source")
command -v source-highlight >/dev/null && commands+=(-n source-highlight "source-highlight --src-lang=sh --out-format=xhtml --doc -i $source -o $work/source-highlight.html")
command -v highlight >/dev/null && commands+=(-n highlight "highlight -S sh --out-format=xhtml -i $source -o $work/highlight.html")
command -v kate-syntax-highlighter >/dev/null && commands+=(-n kate-syntax-highlighter "kate-syntax-highlighter -s Bash -f html -o $work/kate.html $source")
# The peers take seconds on this file: fewer runs of them.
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
