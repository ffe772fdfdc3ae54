#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# What reading the text's encoding costs: `varnel IN OUT` (auto) against the
# same run with the encoding forced, on the corpus's Windows-1252 and UTF-8
# files. Times come from hyperfine (median); instruction counts from callgrind,
# which stay the same however busy the machine is.
#
#   bash bench/encoding.sh [BASELINE_VARNEL]
#
# With BASELINE_VARNEL (a varnel built from an earlier commit) its default run
# is measured beside them.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/deps.sh"
varnel_install_packages cmake ninja-build g++ libbenchmark-dev hyperfine valgrind

corpus=${VARNEL_CORPUS_DIR:-$root/../shared/corpus}
. "$root/bench/release_build.sh"
baseline=${1:-}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

instructions() {
  valgrind --tool=callgrind --callgrind-out-file="$out/callgrind.out" "$@" 2>&1 >/dev/null |
    sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}

printf '%-44s %-22s %12s %16s\n' file run median_ms instructions
for pair in "large-whatwg-html-source-2010.html:windows-1252" "medium-w3c-html-aria-index.html:utf-8"; do
  file="$corpus/${pair%%:*}"
  forced=${pair##*:}
  [ -f "$file" ] || { echo "bench/encoding.sh: $file is missing" >&2; exit 1; }
  runs=("auto|$varnel $file $out/page.html" "-e $forced|$varnel -e $forced $file $out/page.html")
  [ -n "$baseline" ] && runs+=("baseline|$baseline $file $out/page.html")
  for run in "${runs[@]}"; do
    label=${run%%|*}
    command=${run#*|}
    hyperfine -N --warmup 3 --runs 40 --export-json "$out/t.json" "$command" >/dev/null
    median=$(python3 -c "import json,sys; print('%.2f' % (json.load(open(sys.argv[1]))['results'][0]['median']*1000))" "$out/t.json")
    # shellcheck disable=SC2086
    count=$(instructions $command)
    printf '%-44s %-22s %12s %16s\n' "$(basename "$file")" "$label" "$median" "$count"
  done
done
