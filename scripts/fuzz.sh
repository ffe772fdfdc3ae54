#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the libFuzzer targets with clang and runs each one for a bounded time:
#   scripts/fuzz.sh [SECONDS_PER_TARGET]      (default 30)
# First every saved crash input in tests/fuzz/regressions/<target>/ is replayed,
# so a fixed crash stays fixed; then the target fuzzes from its seeds in
# tests/fuzz/corpus/<target>/. A new crash input is kept in the regressions
# directory to be committed with its fix.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/deps.sh"
varnel_install_packages cmake ninja-build clang libclang-rt-14-dev

seconds=${1:-30}
build="$root/build-fuzz"
if [ ! -f "$build/build.ninja" ]; then
  CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVARNEL_FUZZ=ON -DVARNEL_BUILD_TESTS=OFF -DVARNEL_SANITIZE=ON -DVARNEL_GUI=OFF >/dev/null
fi
cmake --build "$build" -j2

# Each target's full libFuzzer output goes to build-fuzz/logs/<target>.log;
# the terminal gets one line per target: runs, coverage, findings.
logs="$build/logs"
mkdir -p "$logs"
status=0
shopt -s nullglob
for binary in "$build"/tests/fuzz/varnel_*_fuzz; do
  name=$(basename "$binary")
  target=${name#varnel_}
  target=${target%_fuzz}
  regressions="$root/tests/fuzz/regressions/$target"
  seeds="$root/tests/fuzz/corpus/$target"
  work="$build/corpus/$target"   # grows while fuzzing; kept out of the tree
  log="$logs/$target.log"
  mkdir -p "$regressions" "$work"
  : > "$log"

  saved=("$regressions"/*)
  if [ ${#saved[@]} -gt 0 ]; then
    if ! "$binary" "${saved[@]}" >> "$log" 2>&1; then
      echo "== $target: a saved crash input fails again (log: $log)" >&2
      tail -n 30 "$log" >&2
      status=1
      continue
    fi
  fi

  inputs=("$work")
  [ -d "$seeds" ] && inputs+=("$seeds")
  before=$(ls "$regressions" | wc -l)
  fuzzed=0
  "$binary" -max_total_time="$seconds" -artifact_prefix="$regressions/" "${inputs[@]}" >> "$log" 2>&1 || fuzzed=$?
  findings=$(( $(ls "$regressions" | wc -l) - before ))
  # libFuzzer's last status line: "#RUNS DONE cov: N ft: N corp: N/SIZE ..." (or
  # the last progress line where it stopped on a finding).
  last=$(grep -E '^#[0-9]+' "$log" | tail -n 1 || true)
  runs=$(sed -nE 's/^#([0-9]+).*/\1/p' <<< "$last")
  cov=$(sed -nE 's/.* cov: ([0-9]+).*/\1/p' <<< "$last")
  corp=$(sed -nE 's/.* corp: ([0-9]+).*/\1/p' <<< "$last")
  echo "== $target: ${seconds} s, ${runs:-0} runs, coverage ${cov:-0}, corpus ${corp:-0}, ${findings} findings (log: $log)"
  if [ "$fuzzed" -ne 0 ] || [ "$findings" -gt 0 ]; then
    echo "== $target: crash input saved in $regressions/" >&2
    tail -n 30 "$log" >&2
    status=1
  fi
done
exit $status
