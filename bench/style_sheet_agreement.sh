#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The SCSS or Less scanner reads real files as postcss-scss or postcss-less
# reads them, character by character (bench/style_sheet_agreement.mjs;
# Release build):
#
#   bash bench/style_sheet_agreement.sh scss|less [--diff FILE] [--show N] [FILE|FOLDER...]
#
# Without files: the .scss (or .less) files of the packages listed below,
# fetched with `npm pack` and unpacked once. bench/scss_agreement.sh and
# bench/less_agreement.sh run it for each language.
#
# Exits 1 if the agreement on comments, strings or numbers is below 99 %.
#
# Not part of the tests: it needs the npm registry.
#
# Settings (environment): VARNEL_BENCH_BUILD (default build-agree),
# VARNEL_STYLE_CACHE (default $XDG_CACHE_HOME/varnel-style-agreement, else
# ~/.cache/varnel-style-agreement): the parsers and the fetched packages.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/deps.sh"
varnel_install_packages cmake ninja-build g++ libgtest-dev libgmock-dev
command -v npm >/dev/null || varnel_install_packages npm

language=${1:-}
case "$language" in
  scss) PACKAGES=(bootstrap@5.3.3 foundation-sites@6.8.1 bulma@1.0.2 @primer/css@21.3.1) ;;
  less) PACKAGES=(bootstrap@3.4.1 semantic-ui-less@2.5.0 antd@4.24.16) ;;
  *) echo "usage: style_sheet_agreement.sh scss|less [--diff FILE] [--show N] [FILE|FOLDER...]" >&2; exit 2 ;;
esac
shift
PARSERS=(postcss@8.4.38 postcss-scss@4.0.9 postcss-less@6.0.0 postcss-value-parser@4.2.0)

options=()
while [ $# -gt 0 ]; do
  case "$1" in
    --diff | --show) [ $# -ge 2 ] || { echo "$1 needs a value" >&2; exit 2; }; options+=("$1" "$2"); shift 2 ;;
    -*) echo "unknown option $1" >&2; exit 2 ;;
    *) break ;;
  esac
done

build=${VARNEL_BENCH_BUILD:-$root/build-agree}
cache=${VARNEL_STYLE_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/varnel-style-agreement}
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARNEL_BUILD_TESTS=ON -DVARNEL_GUI=OFF >/dev/null
fi
cmake --build "$build" --target varnel_token_dump >/dev/null
dump="$build/tests/tools/varnel_token_dump"

tools="$cache/parser"
if [ "$(cat "$tools/installed" 2>/dev/null)" != "${PARSERS[*]}" ]; then
  echo "== Installing ${PARSERS[*]} (npm) into $tools"
  rm -rf "$tools"
  mkdir -p "$tools"
  (cd "$tools" && npm init -y >/dev/null &&
    npm install --no-audit --no-fund --ignore-scripts --silent --save-exact "${PARSERS[@]}" >/dev/null)
  echo "${PARSERS[*]}" >"$tools/installed"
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
node "$root/bench/style_sheet_agreement.mjs" --language "$language" --modules "$tools/node_modules" \
  "${options[@]}" "$dump" "${paths[@]}"
