#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Peak memory of `varnel IN OUT` with the page going to a file and to a stream
# (standard output), measured with /usr/bin/time -v, on:
#   lines      15 MB: 1,000,000 lines of "N <b>x</b>"
#   one-line   50 MiB of HTML-like text as a single line
#   many       200 MiB of HTML-like text in its generated lines
#   big        1 GiB of the same (VARNEL_MEMORY_BIG_MB=0 leaves it out)
# With no desktop clipboard to fill, the page is not held: the budget is the
# input and 128 MiB, whatever the page's size.
#
#   bash bench/memory.sh
#
# Settings (environment):
#   VARNEL_MEMORY_PROGRAM  the program to measure (default: the Release build in build-bench)
#   VARNEL_MEMORY_BIG_MB   size of the last input in MiB (default 1024; 0: none)
#   VARNEL_MEMORY_DIR      where the inputs and pages go, removed afterwards
#                          (default: a new folder in ${TMPDIR:-/tmp})
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/deps.sh"
varnel_install_packages cmake ninja-build g++ libbenchmark-dev time

. "$root/bench/release_build.sh"
varnel=${VARNEL_MEMORY_PROGRAM:-$varnel}
big_mb=${VARNEL_MEMORY_BIG_MB:-1024}

work=${VARNEL_MEMORY_DIR:-$(mktemp -d "${TMPDIR:-/tmp}/varnel-memory.XXXXXX")}
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT
needed_mb=$((15 + 50 + 200 + big_mb * 9))  # inputs, and the largest page beside them
free_mb=$(df -Pm "$work" | awk 'NR == 2 {print $4}')
if [ "$free_mb" -lt "$needed_mb" ]; then
  echo "memory.sh: $work has $free_mb MiB free; the inputs and pages need about $needed_mb" >&2
  exit 1
fi

echo "Generating the inputs in $work" >&2
seq 1000000 | sed 's|$| <b>x</b>|' >"$work/lines.html"
"$build/bench/varnel_bench_input" "$work/many.html" $((200 * 1048576))
head -c $((50 * 1048576)) "$work/many.html" | tr '\r\n' '  ' >"$work/one-line.html"
inputs=("$work/lines.html" "$work/one-line.html" "$work/many.html")
if [ "$big_mb" -gt 0 ]; then
  "$build/bench/varnel_bench_input" "$work/big.html" $((big_mb * 1048576))
  inputs+=("$work/big.html")
fi

mib() { echo $(($1 / 1048576)); }
# Peak resident memory in bytes of the command, run with no display, so that
# the clipboard is the program's own, as on a build machine.
peak() {
  env -u DISPLAY -u WAYLAND_DISPLAY /usr/bin/time -v -o "$work/time.txt" "$@"
  echo $(($(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/time.txt") * 1024))
}

status=0
printf '%-10s %8s %9s %10s %12s %10s  %s\n' input "in MiB" "page MiB" "file peak" "stream peak" budget result
for input in "${inputs[@]}"; do
  page="$work/page.html"
  rm -f "$page"
  to_file=$(peak "$varnel" "$input" "$page")
  to_stream=$(peak sh -c '"$1" "$2" - >/dev/null' sh "$varnel" "$input")
  in_bytes=$(stat -c %s "$input")
  page_bytes=$(stat -c %s "$page")
  budget=$((in_bytes + 128 * 1048576))
  result=met
  if [ "$to_file" -gt "$budget" ] || [ "$to_stream" -gt "$budget" ]; then
    result="NOT met"
    status=1
  fi
  printf '%-10s %8s %9s %10s %12s %10s  %s\n' "$(basename "$input" .html)" "$(mib "$in_bytes")" \
    "$(mib "$page_bytes")" "$(mib "$to_file")" "$(mib "$to_stream")" "$(mib "$budget")" "$result"
  rm -f "$page"
done
exit $status
