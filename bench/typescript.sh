#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# TypeScript, TSX and JSX, and JavaScript's broken lines, measured (Release build):
#
#   bash bench/typescript.sh
#
# 1. Scanner throughput: the TypeScript scanner on lib.dom.d.ts (the typescript
#    package's, 2.3 MB), the TSX scanner on the .tsx sources of
#    @blueprintjs/core and the JSX scanner on the .jsx components of
#    @salesforce/design-system-react (each concatenated), beside the HTML
#    scanner on the largest corpus file, in MB/s, and each ratio (target: at
#    least 0.7); and the JavaScript scanner on one line of "a=/[" at 320 KB
#    and at 3.2 MB (linear: the same MB/s).
# 2. `varnel IN OUT` on lib.dom.d.ts against each peer that highlights
#    TypeScript, timed as black boxes in one hyperfine run (target: 10 times
#    faster than the fastest).
#
# The packages come from the npm registry, as bench/js_agreement.sh fetches
# them (into the same cache). Settings (environment): VARNEL_CORPUS_DIR
# (default ../shared/corpus), VARNEL_BENCH_RUNS (default 10),
# VARNEL_JS_CACHE (default ${XDG_CACHE_HOME:-~/.cache}/varnel-js-agreement).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/deps.sh"
varnel_install_packages cmake ninja-build g++ libbenchmark-dev python3 hyperfine \
  libkf5syntaxhighlighting-tools python3-pygments highlight
command -v npm >/dev/null || varnel_install_packages npm

corpus=${VARNEL_CORPUS_DIR:-$root/../shared/corpus}
runs=${VARNEL_BENCH_RUNS:-10}
cache=${VARNEL_JS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/varnel-js-agreement}
. "$root/bench/release_build.sh"
tmp=/dev/shm
[ -d "$tmp" ] && [ -w "$tmp" ] || tmp=$build
work=$(mktemp -d "$tmp/varnel-typescript.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The package's files, fetched once: NAME@VERSION, unpacked under the cache.
package() {
  local spec=$1 folder="$cache/packages/${1//\//+}"
  if [ ! -d "$folder/package" ]; then
    mkdir -p "$folder" "$cache/packs"
    local tarball
    tarball=$(cd "$cache/packs" && npm pack --silent "$spec" | tail -1)
    tar -xzf "$cache/packs/$tarball" -C "$folder"
  fi
  echo "$folder/package"
}
typescript=$(package typescript@6.0.3)
blueprint=$(package @blueprintjs/core@6.20.0)
salesforce=$(package @salesforce/design-system-react@0.10.65)
cp "$corpus/large-whatwg-html-source-2010.html" "$typescript/lib/lib.dom.d.ts" "$work/"
find "$blueprint/src" -name '*.tsx' -print0 | sort -z | xargs -0 cat > "$work/components.tsx"
find "$salesforce/components" -name '*.jsx' -print0 | sort -z | xargs -0 cat > "$work/components.jsx"
source="$work/lib.dom.d.ts"

echo "== Scanner throughput (median of 5 repetitions)"
VARNEL_CORPUS_DIR="$work" "$build/bench/varnel_bench" \
  --benchmark_filter='Scan(File/html_source_4MB|Ts|Tsx|Jsx|JsBrokenLine)' \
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
for name in ("ScanTs/ts_lib_dom", "ScanTsx/tsx_components", "ScanJsx/jsx_components"):
    ratio = rate[name] / html
    print(f"{name} / HTML: {ratio:.2f} (target >= 0.7: {'met' if ratio >= 0.7 else 'NOT met'})")
short, long = rate["ScanJsBrokenLine/327680"], rate["ScanJsBrokenLine/3276800"]
print(f"a=/[ line, 3.2 MB against 320 KB: {long / short:.2f} of the MB/s (linear: about 1)")
PY

echo "== $(basename "$source") ($(stat -c %s "$source") bytes): varnel against the peers that highlight TypeScript"
commands=(-n varnel "$varnel $source $work/varnel.html")
command -v pygmentize >/dev/null && commands+=(-n pygmentize "/usr/bin/pygmentize -l typescript -f html -O full -o $work/pygmentize.html $source")
command -v highlight >/dev/null && commands+=(-n highlight "highlight -S ts --out-format=xhtml -i $source -o $work/highlight.html")
command -v kate-syntax-highlighter >/dev/null && commands+=(-n kate-syntax-highlighter "kate-syntax-highlighter -s TypeScript -f html -o $work/kate.html $source")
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
