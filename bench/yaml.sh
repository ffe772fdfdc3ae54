#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# YAML measured (Release build), on real files from the npm registry:
#
#   bash bench/yaml.sh
#
# 1. Scanner throughput: the YAML scanner on the icon families of
#    @fortawesome/fontawesome-free (840 KB of nested keys and lists) and on the
#    OpenAPI descriptions of @readme/oas-examples (one stream of documents, with
#    quoted, block and flow scalars), beside the HTML scanner on the largest
#    corpus file (varnel_bench), in MB/s, and each ratio (target: at least 0.7).
# 2. `varnel IN OUT` on the icon families against each peer that highlights
#    YAML, timed as black boxes in one hyperfine run (target: 10 times faster
#    than the fastest). Debian's source-highlight has no YAML: it is no peer.
#
# Agreement with the npm yaml package's reading: bench/yaml_agreement.sh.
# Settings (environment): VARNEL_CORPUS_DIR (default ../shared/corpus),
# VARNEL_YAML_CACHE (default ${XDG_CACHE_HOME:-~/.cache}/varnel-yaml-agreement):
# the fetched packages, shared with bench/yaml_agreement.sh.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/deps.sh"
varnel_install_packages cmake ninja-build g++ libbenchmark-dev python3 hyperfine \
  libkf5syntaxhighlighting-tools python3-pygments highlight
command -v npm >/dev/null || varnel_install_packages npm

corpus=${VARNEL_CORPUS_DIR:-$root/../shared/corpus}
cache=${VARNEL_YAML_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/varnel-yaml-agreement}
. "$root/bench/release_build.sh"
tmp=/dev/shm
[ -d "$tmp" ] && [ -w "$tmp" ] || tmp=$build
work=$(mktemp -d "$tmp/varnel-yaml.XXXXXX")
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
fontawesome=$(package @fortawesome/fontawesome-free@6.5.2)
examples=$(package @readme/oas-examples@8.2.2)
cp "$corpus/large-whatwg-html-source-2010.html" "$fontawesome/metadata/icon-families.yml" "$work/"
# One stream: each description a document of its own.
find "$examples/3.0/yaml" "$examples/3.1/yaml" -name '*.yaml' -print0 | sort -z |
  xargs -0 awk 'FNR == 1 { print "---" } { print }' > "$work/openapi.yaml"
source="$work/icon-families.yml"

echo "== Scanner throughput (median of 5 repetitions)"
VARNEL_CORPUS_DIR="$work" "$build/bench/varnel_bench" \
  --benchmark_filter='Scan(File/html_source_4MB|Yaml)' \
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
for name in ("ScanYaml/yaml_icon_families", "ScanYaml/yaml_openapi"):
    ratio = rate[name] / html
    print(f"{name} / HTML: {ratio:.2f} (target >= 0.7: {'met' if ratio >= 0.7 else 'NOT met'})")
PY

echo "== $(basename "$source") ($(stat -c %s "$source") bytes): varnel against the peers that highlight YAML"
commands=(-n varnel "$varnel $source $work/varnel.html")
command -v pygmentize >/dev/null && commands+=(-n pygmentize "/usr/bin/pygmentize -l yaml -f html -O full -o $work/pygmentize.html $source")
command -v highlight >/dev/null && commands+=(-n highlight "highlight -S yaml --out-format=xhtml -i $source -o $work/highlight.html")
command -v kate-syntax-highlighter >/dev/null && commands+=(-n kate-syntax-highlighter "kate-syntax-highlighter -s YAML -f html -o $work/kate.html $source")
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
