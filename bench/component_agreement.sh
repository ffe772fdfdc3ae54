#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Vue and Svelte readings against the frameworks' compilers: where each
# side puts a component's script and style blocks and its template's
# expressions, character by character (bench/component_agreement.mjs;
# Release build):
#
#   bash bench/component_agreement.sh [--diff FILE] [--show N] [FILE|FOLDER...]
#
# Without files: the .vue and .svelte files of the component libraries listed
# below, fetched with `npm pack` and unpacked once. Files a compiler reports
# errors in are skipped and counted.
#
# Exits 1 if any category's agreement is below 99 %.
#
# Not part of the tests: it needs the npm registry.
#
# Settings (environment): VARNEL_BENCH_BUILD (default build-agree),
# VARNEL_COMPONENT_CACHE (default $XDG_CACHE_HOME/varnel-component-agreement,
# else ~/.cache/varnel-component-agreement): the compilers and the packages.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/deps.sh"
varnel_install_packages cmake ninja-build g++ libgtest-dev libgmock-dev
command -v npm >/dev/null || varnel_install_packages npm

COMPILERS=(@vue/compiler-sfc@3.5.47 svelte@5.60.2)
# Component libraries that ship their .vue or .svelte sources, as NAME@VERSION.
PACKAGES=(vitepress@1.6.4 primevue@3.53.0 @nuxt/ui@4.12.2 flowbite-svelte@1.33.1 carbon-components-svelte@0.112.1
  bits-ui@2.22.0)

options=()
while [ $# -gt 0 ]; do
  case "$1" in
    --diff | --show) [ $# -ge 2 ] || { echo "$1 needs a value" >&2; exit 2; }; options+=("$1" "$2"); shift 2 ;;
    -*) echo "unknown option $1" >&2; exit 2 ;;
    *) break ;;
  esac
done

build=${VARNEL_BENCH_BUILD:-$root/build-agree}
cache=${VARNEL_COMPONENT_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/varnel-component-agreement}
# The token dump is built with the tests' tools.
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARNEL_BUILD_TESTS=ON -DVARNEL_GUI=OFF >/dev/null
fi
cmake --build "$build" --target varnel_token_dump >/dev/null
dump="$build/tests/tools/varnel_token_dump"

tools="$cache/compilers"
if [ "$(cat "$tools/installed" 2>/dev/null)" != "${COMPILERS[*]}" ]; then
  echo "== Installing ${COMPILERS[*]} (npm) into $tools"
  rm -rf "$tools"
  mkdir -p "$tools"
  (cd "$tools" && npm init -y >/dev/null &&
    npm install --no-audit --no-fund --ignore-scripts --silent --save-exact "${COMPILERS[@]}" >/dev/null)
  echo "${COMPILERS[*]}" >"$tools/installed"
fi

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

paths=("$@")
if [ ${#paths[@]} -eq 0 ] && ! [[ " ${options[*]} " == *" --diff "* ]]; then
  echo "== Fetching: ${PACKAGES[*]}"
  for pinned in "${PACKAGES[@]}"; do
    paths+=("$(package "$pinned")")
  done
fi
node "$root/bench/component_agreement.mjs" --modules "$tools/node_modules" "${options[@]}" "$dump" "${paths[@]}"
