#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The JavaScript scanner and its dialects read real files as real parsers do,
# character by character (bench/js_agreement.mjs; Release build):
#
#   bash bench/js_agreement.sh [OPTION...] [LANGUAGE [FILE|FOLDER...]]
#
# LANGUAGE is javascript, jsx, typescript or tsx; without one, all four. The
# reference is acorn (with acorn-jsx for jsx), and the typescript package's
# parser for typescript and tsx, installed from the npm registry at the
# versions below. Without files, the language's files from the packages listed
# below, fetched with `npm pack` and unpacked once. A language the scanner
# does not know yet is read by the parser alone (--reference-only).
#
# Options, passed to the helper:
#   --reference-only  the parser's categories alone
#   --diff FILE       every difference in FILE (LANGUAGE then names no files)
#   --show N          list at most N files with differences (default 20)
# and one of its own:
#   --parser-tests    for javascript, the passing cases of the test262 parser
#                     tests (small files of rare syntax: "<!--" comments, a
#                     regular expression after "}" or "if (...)") instead of
#                     the libraries
#
# Exits 1 if any category's agreement is below 99.9 % in any language.
#
# Not part of the tests: it needs the npm registry.
#
# Settings (environment): VARNEL_BENCH_BUILD (default build-agree),
# VARNEL_JS_CACHE (default $XDG_CACHE_HOME/varnel-js-agreement, else
# ~/.cache/varnel-js-agreement): the parsers and the fetched packages.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/deps.sh"
varnel_install_packages cmake ninja-build g++ libgtest-dev libgmock-dev
# Node may come from elsewhere than Debian, with its own npm.
command -v npm >/dev/null || varnel_install_packages npm

# The parsers. (typescript 7's package names no main module to require.)
PARSERS=(acorn@8.19.2 acorn-jsx@5.3.2 typescript@6.0.3)
# Real files, as NAME@VERSION or NAME@VERSION:FOLDER inside the unpacked package, by language.
# Some packages ship a component twice (source and a copy for another build):
# a folder then picks one.
JAVASCRIPT_FILES=(jquery@3.7.1 lodash@4.17.21 moment@2.30.1 three@0.160.0:package/src
  three@0.160.0:package/examples/jsm eslint@8.57.0 webpack@5.90.3 handlebars@4.7.8 d3@7.9.0 vue@3.4.21
  react-dom@18.3.1 @babel/parser@7.24.4 esprima@4.0.1 uglify-js@3.17.4 terser@5.30.3 katex@0.16.10 leaflet@1.9.4
  bootstrap@5.3.3 @angular/core@17.3.0 pdfjs-dist@4.0.379)
JSX_FILES=(@salesforce/design-system-react@0.10.65:package/components @openedx/paragon@24.0.0:package/src)
TYPESCRIPT_FILES=(typescript@6.0.3 rxjs@7.8.1 @types/node@20.11.30 @tanstack/react-router@1.170.46
  @blueprintjs/core@6.20.0 @wordpress/components@41.0.0)
TSX_FILES=(@tanstack/react-router@1.170.46 @blueprintjs/core@6.20.0 @wordpress/components@41.0.0)
PARSER_TEST_FILES=(test262-parser-tests@0.0.5:package/pass)

options=()
parser_tests=
while [ $# -gt 0 ]; do
  case "$1" in
    --parser-tests) parser_tests=1; shift ;;
    --reference-only) options+=("$1"); shift ;;
    --diff | --show) [ $# -ge 2 ] || { echo "$1 needs a value" >&2; exit 2; }; options+=("$1" "$2"); shift 2 ;;
    -*) echo "unknown option $1" >&2; exit 2 ;;
    *) break ;;
  esac
done
if [ $# -gt 0 ]; then
  languages=("$1")
  shift
else
  languages=(javascript jsx typescript tsx)
fi
for language in "${languages[@]}"; do
  case "$language" in
    javascript | jsx | typescript | tsx) ;;
    *) echo "unknown language $language: use javascript, jsx, typescript or tsx" >&2; exit 2 ;;
  esac
done

build=${VARNEL_BENCH_BUILD:-$root/build-agree}
cache=${VARNEL_JS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/varnel-js-agreement}
# The token dump is built with the tests' tools.
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARNEL_BUILD_TESTS=ON -DVARNEL_GUI=OFF >/dev/null
fi
cmake --build "$build" --target varnel_token_dump >/dev/null
dump="$build/tests/tools/varnel_token_dump"

tools="$cache/parsers"
if [ "$(cat "$tools/installed" 2>/dev/null)" != "${PARSERS[*]}" ]; then
  echo "== Installing ${PARSERS[*]} (npm) into $tools"
  rm -rf "$tools"
  mkdir -p "$tools"
  (cd "$tools" && npm init -y >/dev/null &&
    npm install --no-audit --no-fund --ignore-scripts --silent --save-exact "${PARSERS[@]}" >/dev/null)
  echo "${PARSERS[*]}" >"$tools/installed"
fi

# The folder a NAME@VERSION[:FOLDER] stands for, the package fetched and unpacked
# into the cache the first time.
unpacked() {
  local package=${1%%:*} folder=
  [ "$package" != "$1" ] && folder=${1#*:}
  local dir="$cache/packages/${package//\//+}"
  if [ ! -d "$dir" ]; then
    rm -rf "$dir.unpacking"
    mkdir -p "$cache/packs" "$dir.unpacking"
    local tarball
    tarball=$(cd "$cache/packs" && npm pack --silent "$package" | tail -n 1)
    tar -xzf "$cache/packs/$tarball" -C "$dir.unpacking"
    mv "$dir.unpacking" "$dir"
  fi
  echo "$dir${folder:+/$folder}"
}

status=0
for language in "${languages[@]}"; do
  paths=("$@")
  if [ ${#paths[@]} -eq 0 ] && ! [[ " ${options[*]} " == *" --diff "* ]]; then
    case "$language" in
      javascript) if [ -n "$parser_tests" ]; then packages=("${PARSER_TEST_FILES[@]}"); else packages=("${JAVASCRIPT_FILES[@]}"); fi ;;
      jsx) packages=("${JSX_FILES[@]}") ;;
      typescript) packages=("${TYPESCRIPT_FILES[@]}") ;;
      tsx) packages=("${TSX_FILES[@]}") ;;
    esac
    echo "== Fetching the $language files: ${packages[*]}"
    for package in "${packages[@]}"; do
      paths+=("$(unpacked "$package")")
    done
  fi
  these=("${options[@]}")
  if ! "$dump" -l "$language" /dev/null >/dev/null 2>&1 && ! [[ " ${these[*]} " == *" --reference-only "* ]]; then
    echo "== The scanner has no $language yet: the parser's reading alone"
    these+=(--reference-only)
  fi
  echo "== $language"
  result=0
  node "$root/bench/js_agreement.mjs" --modules "$tools/node_modules" "${these[@]}" "$dump" "$language" "${paths[@]}" ||
    result=$?
  [ "$result" -gt "$status" ] && status=$result
  echo
done
exit "$status"
