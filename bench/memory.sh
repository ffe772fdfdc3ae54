#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Peak memory of `varnel IN OUT` on a 200 MB HTML-like text, in its generated
# lines, as a single line of the same bytes, and as a single line that is one
# text token (no "<" or "&" left), measured with /usr/bin/time -v. The budget
# is the input, the page and 64 MiB.
#
#   bash bench/memory.sh
#
# Settings (environment):
#   VARNEL_MEMORY_MB       size of the inputs in MB (default 200)
#   VARNEL_MEMORY_PROGRAM  the program to measure (default: the Release build in build-bench)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/deps.sh"
varnel_install_packages cmake ninja-build g++ libbenchmark-dev time

size_mb=${VARNEL_MEMORY_MB:-200}
. "$root/bench/release_build.sh"
varnel=${VARNEL_MEMORY_PROGRAM:-$varnel}

work="$build/memory-run"
mkdir -p "$work"
many="$work/many-lines-${size_mb}MB.html"
one="$work/one-line-${size_mb}MB.html"
token="$work/one-token-${size_mb}MB.txt"
if [ ! -f "$token" ] || [ "$build/bench/varnel_bench_input" -nt "$many" ]; then
  echo "Generating the inputs in $work" >&2
  "$build/bench/varnel_bench_input" "$many" $((size_mb * 1024 * 1024))
  tr '\r\n' '  ' <"$many" >"$one"
  tr '\r\n<&' '    ' <"$many" >"$token"
fi

mib() { echo $(($1 / 1048576)); }
status=0
printf '%-12s %10s %10s %10s %10s  %s\n' input "in MiB" "page MiB" "peak MiB" "budget" result
for input in "$many" "$one" "$token"; do
  page="$work/page.html"
  rm -f "$page"
  # No display: the page goes to the file only, as on a build machine.
  env -u DISPLAY -u WAYLAND_DISPLAY /usr/bin/time -v -o "$work/time.txt" "$varnel" "$input" "$page"
  peak_kib=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/time.txt")
  in_bytes=$(stat -c %s "$input")
  page_bytes=$(stat -c %s "$page")
  peak=$((peak_kib * 1024))
  budget=$((in_bytes + page_bytes + 64 * 1048576))
  result=met
  [ "$peak" -le "$budget" ] || { result="NOT met"; status=1; }
  printf '%-12s %10s %10s %10s %10s  %s\n' "$(basename "$input" | cut -d- -f1,2)" "$(mib "$in_bytes")" \
    "$(mib "$page_bytes")" "$(mib "$peak")" "$(mib "$budget")" "$result"
done
rm -f "$work/page.html" "$work/time.txt"
exit $status
