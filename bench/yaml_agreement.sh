#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The YAML scanner reads real files as the npm yaml package reads them,
# character by character (bench/yaml_agreement.mjs; Release build):
#
#   bash bench/yaml_agreement.sh [--diff FILE] [--show N] [FILE|FOLDER...]
#
# Without files: the .yml and .yaml files of the packages listed below, fetched
# with `npm pack` and unpacked once, and those that a few popular packages'
# installed trees hold (CI settings, lint settings, funding notes):
# translations and settings of site themes, OpenAPI descriptions, icon
# metadata and service templates. Files the package reports errors in are
# skipped and counted.
#
# Exits 1 if any category's agreement is below 99 %.
#
# Not part of the tests: it needs the npm registry.
#
# Settings (environment): VARNEL_BENCH_BUILD (default build-agree),
# VARNEL_YAML_CACHE (default $XDG_CACHE_HOME/varnel-yaml-agreement, else
# ~/.cache/varnel-yaml-agreement): the parser and the fetched packages.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/deps.sh"
varnel_install_packages cmake ninja-build g++ libgtest-dev libgmock-dev
command -v npm >/dev/null || varnel_install_packages npm

PARSER=yaml@2.9.1
# Packages whose own files are YAML, as NAME@VERSION.
PACKAGES=(@readme/oas-examples@8.2.2 @fortawesome/fontawesome-free@6.5.2 serverless@3.38.0
  hexo-theme-next@8.29.0 hexo-theme-butterfly@5.7.0 hexo-theme-fluid@1.9.9 hexo-theme-icarus@6.1.1
  hexo-theme-landscape@1.1.0)
# Installed together: their trees hold the YAML that packages ship beside their code.
TREE=(eslint@8.57.0 webpack@5.90.3 jest@29.7.0 mocha@10.4.0 nyc@15.1.0 express@4.19.2)

options=()
while [ $# -gt 0 ]; do
  case "$1" in
    --diff | --show) [ $# -ge 2 ] || { echo "$1 needs a value" >&2; exit 2; }; options+=("$1" "$2"); shift 2 ;;
    -*) echo "unknown option $1" >&2; exit 2 ;;
    *) break ;;
  esac
done

build=${VARNEL_BENCH_BUILD:-$root/build-agree}
cache=${VARNEL_YAML_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/varnel-yaml-agreement}
# The token dump is built with the tests' tools.
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARNEL_BUILD_TESTS=ON -DVARNEL_GUI=OFF >/dev/null
fi
cmake --build "$build" --target varnel_token_dump >/dev/null
dump="$build/tests/tools/varnel_token_dump"

tools="$cache/parser"
if [ "$(cat "$tools/installed" 2>/dev/null)" != "$PARSER" ]; then
  echo "== Installing $PARSER (npm) into $tools"
  rm -rf "$tools"
  mkdir -p "$tools"
  (cd "$tools" && npm init -y >/dev/null &&
    npm install --no-audit --no-fund --ignore-scripts --silent --save-exact "$PARSER" >/dev/null)
  echo "$PARSER" >"$tools/installed"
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
  tree="$cache/tree"
  if [ "$(cat "$tree/installed" 2>/dev/null)" != "${TREE[*]}" ]; then
    echo "== Installing ${TREE[*]} (npm) into $tree"
    rm -rf "$tree"
    mkdir -p "$tree"
    (cd "$tree" && npm init -y >/dev/null &&
      npm install --no-audit --no-fund --ignore-scripts --silent --save-exact "${TREE[@]}" >/dev/null)
    echo "${TREE[*]}" >"$tree/installed"
  fi
  paths+=("$tree/node_modules")
fi
node "$root/bench/yaml_agreement.mjs" --modules "$tools/node_modules" "${options[@]}" "$dump" "${paths[@]}"
