#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Vue and Svelte components, measured (Release build):
#
#   bash bench/components.sh
#
# Scanner throughput: the Vue scanner on the .vue files of the libraries that
# bench/component_agreement.sh fetches, and the Svelte scanner on their
# .svelte files (each concatenated), beside the HTML scanner on the largest
# corpus file, in MB/s, and each ratio (target: at least 0.7).
#
# Settings (environment): VARNEL_CORPUS_DIR (default ../shared/corpus),
# VARNEL_COMPONENT_CACHE as bench/component_agreement.sh takes it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/deps.sh"
varnel_install_packages cmake ninja-build g++ libbenchmark-dev python3
command -v npm >/dev/null || varnel_install_packages npm

corpus=${VARNEL_CORPUS_DIR:-$root/../shared/corpus}
cache=${VARNEL_COMPONENT_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/varnel-component-agreement}
. "$root/bench/release_build.sh"
tmp=/dev/shm
[ -d "$tmp" ] && [ -w "$tmp" ] || tmp=$build
work=$(mktemp -d "$tmp/varnel-components.XXXXXX")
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
vue=(vitepress@1.6.4 primevue@3.53.0 @nuxt/ui@4.12.2)
svelte=(flowbite-svelte@1.33.1 carbon-components-svelte@0.112.1 bits-ui@2.22.0)
for pinned in "${vue[@]}"; do find "$(package "$pinned")" -name '*.vue' -print0; done | sort -z | xargs -0 cat > "$work/components.vue"
for pinned in "${svelte[@]}"; do find "$(package "$pinned")" -name '*.svelte' -print0; done | sort -z |
  xargs -0 cat > "$work/components.svelte"
cp "$corpus/large-whatwg-html-source-2010.html" "$work/"

echo "== Scanner throughput (median of 5 repetitions)"
VARNEL_CORPUS_DIR="$work" "$build/bench/varnel_bench" \
  --benchmark_filter='Scan(File/html_source_4MB|Vue|Svelte)' \
  --benchmark_repetitions=5 --benchmark_report_aggregates_only=true --benchmark_format=json \
  --benchmark_out="$work/scan.json" --benchmark_out_format=json >/dev/null
python3 - "$work/scan.json" "$work/components.vue" "$work/components.svelte" <<'PY'
import json, os, sys
rate = {}
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if b.get("aggregate_name") != "median":
        continue
    name = b["run_name"]
    rate[name] = b["bytes_per_second"] / 1e6
    print(f"{name:40s} {rate[name]:8.1f} MB/s")
print(f"input: components.vue {os.path.getsize(sys.argv[2])} bytes, components.svelte {os.path.getsize(sys.argv[3])} bytes")
html = rate["ScanFile/html_source_4MB"]
for name in ("ScanVue/vue_components", "ScanSvelte/svelte_components"):
    ratio = rate[name] / html
    print(f"{name} / HTML: {ratio:.2f} (target >= 0.7: {'met' if ratio >= 0.7 else 'NOT met'})")
PY
