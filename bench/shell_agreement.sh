#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The shell scanner reads real scripts as a shell parser does, character by
# character and category by category: comments, strings ('...', "...",
# $'...'), parameter expansions, command substitutions, arithmetic and
# here-document bodies (bench/shell_agreement.mjs; Release build):
#
#   bash bench/shell_agreement.sh [--diff FILE] [--show N] [FILE...]
#
# The scripts are this system's that bash's own syntax check accepts
# (bench/shell_scripts.sh), or the FILEs given; the reference is mvdan-sh,
# the sh package's parser, from the npm registry at the version below.
# --diff FILE prints every line of FILE where the two differ, with each
# byte's category as each reads it; --show N lists at most N files with
# differences (default 20).
#
# Exits 1 if any category's agreement is below 99 %. Not part of the tests: it
# needs the npm registry.
#
# Settings (environment): VARNEL_BENCH_BUILD (default build-agree),
# VARNEL_SHELL_CACHE (default ${XDG_CACHE_HOME:-~/.cache}/varnel-shell-agreement):
# the parser.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/deps.sh"
. "$root/bench/shell_scripts.sh"
varnel_install_packages cmake ninja-build g++ libgtest-dev libgmock-dev
command -v npm >/dev/null || varnel_install_packages npm

PARSER=mvdan-sh@0.10.1
# Scripts from the npm registry beside the system's, as NAME@VERSION: bats is
# written in bash, with its arrays, [[ ]] and (( )).
SCRIPT_PACKAGES=(bats@1.11.0)

options=()
files=()
while [ $# -gt 0 ]; do
  case "$1" in
    --diff | --show) [ $# -ge 2 ] || { echo "$1 needs a value" >&2; exit 2; }; options+=("$1" "$2"); shift 2 ;;
    *) files+=("$1"); shift ;;
  esac
done

build=${VARNEL_BENCH_BUILD:-$root/build-agree}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARNEL_BUILD_TESTS=ON -DVARNEL_GUI=OFF >/dev/null
cmake --build "$build" --target varnel_token_dump >/dev/null
dump="$build/tests/tools/varnel_token_dump"

cache=${VARNEL_SHELL_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/varnel-shell-agreement}
if [ ! -d "$cache/node_modules/${PARSER%@*}" ]; then
  mkdir -p "$cache"
  (cd "$cache" && { [ -f package.json ] || npm init -y >/dev/null; } &&
    npm install --no-audit --no-fund --ignore-scripts --silent "$PARSER" >/dev/null)
fi

if [ ${#files[@]} -eq 0 ] && ! [[ " ${options[*]} " == *" --diff "* ]]; then
  mapfile -t files < <(shell_scripts)
  system=${#files[@]}
  for pinned in "${SCRIPT_PACKAGES[@]}"; do
    folder="$cache/packages/${pinned//\//+}"
    if [ ! -d "$folder/package" ]; then
      mkdir -p "$folder" "$cache/packs"
      tarball=$(cd "$cache/packs" && npm pack --silent "$pinned" | tail -1)
      tar -xzf "$cache/packs/$tarball" -C "$folder"
    fi
    while IFS= read -r file; do
      head -n 1 "$file" | grep -qE '^#!.*[/ ](ba)?sh( |$)' && bash -n "$file" 2>/dev/null && files+=("$file")
    done < <(find "$folder/package" -type f | sort)
  done
  echo "${#files[@]} scripts that bash -n accepts: $system of this system's, $((${#files[@]} - system)) from ${SCRIPT_PACKAGES[*]}"
fi
node "$root/bench/shell_agreement.mjs" --modules "$cache" "${options[@]}" "$dump" "${files[@]}"
