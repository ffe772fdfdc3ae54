#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Markdown's blocks and code spans as a real parser reads them, on real files
# (bench/markdown_agreement.mjs; Release build):
#
#   bash bench/markdown_agreement.sh [--show N] [FILE|FOLDER...]
#
# The reference is markdown-it, installed from the npm registry at the version
# below. Without files: the Markdown files of /usr/share/doc (Node.js's API
# documents and changelogs among them) and those of the npm packages listed
# below, fetched with `npm pack` and unpacked once.
#
# Exits 1 if any category's agreement is below 99 %. Not part of the tests:
# it needs the npm registry.
#
# Settings (environment): VARNEL_BENCH_BUILD (default build-agree),
# VARNEL_MARKDOWN_CACHE (default $XDG_CACHE_HOME/varnel-markdown-agreement,
# else ~/.cache/varnel-markdown-agreement).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/deps.sh"
varnel_install_packages cmake ninja-build g++ libgtest-dev libgmock-dev nodejs
command -v npm >/dev/null || varnel_install_packages npm

PARSERS=(markdown-it@14.1.0)
PACKAGES=(typescript@5.4.5 eslint@8.57.0 webpack@5.90.3 express@4.19.2 axios@1.6.8 chalk@5.3.0 commander@12.0.0
  prettier@3.2.5 rollup@4.14.1 yargs@17.7.2 debug@4.3.4 dotenv@16.4.5 lodash@4.17.21 moment@2.30.1 react@18.3.1
  vue@3.4.21 jquery@3.7.1 marked@12.0.1 markdown-it@14.1.0 ajv@8.12.0 uuid@9.0.1 semver@7.6.0 glob@10.3.12
  minimist@1.2.8 async@3.2.5 bluebird@3.7.2 request@2.88.2 socket.io@4.7.5 mongoose@8.3.1 sequelize@6.37.3
  jest@29.7.0 mocha@10.4.0 chai@5.1.0 sinon@17.0.1 nodemon@3.1.0 pm2@5.3.1 knex@3.1.0 pg@8.11.5 redis@4.6.13
  ws@8.16.0 yaml@2.4.1 js-yaml@4.1.0 esbuild@0.20.2 vite@5.2.8 tailwindcss@3.4.3 postcss@8.4.38 sass@1.75.0
  less@4.2.0 three@0.160.0 d3@7.9.0 rxjs@7.8.1 immer@10.0.4 zod@3.22.4 date-fns@3.6.0 dayjs@1.11.10
  @babel/core@7.24.4 core-js@3.37.0 caniuse-lite@1.0.30001609 node-fetch@3.3.2 cheerio@1.0.0-rc.12)

build=${VARNEL_BENCH_BUILD:-$root/build-agree}
cache=${VARNEL_MARKDOWN_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/varnel-markdown-agreement}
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

options=()
if [ "${1:-}" = --show ]; then
  options=(--show "$2")
  shift 2
fi
paths=("$@")
if [ ${#paths[@]} -eq 0 ]; then
  paths=(/usr/share/doc)
  echo "== Fetching ${#PACKAGES[@]} packages' documents"
  for package in "${PACKAGES[@]}"; do
    dir="$cache/packages/${package//\//+}"
    if [ ! -d "$dir" ]; then
      rm -rf "$dir.unpacking"
      mkdir -p "$cache/packs" "$dir.unpacking"
      tarball=$(cd "$cache/packs" && npm pack --silent "$package" | tail -n 1)
      tar -xzf "$cache/packs/$tarball" -C "$dir.unpacking"
      mv "$dir.unpacking" "$dir"
    fi
    paths+=("$dir")
  done
fi
node "$root/bench/markdown_agreement.mjs" --modules "$tools/node_modules" "${options[@]}" "$dump" "${paths[@]}"
