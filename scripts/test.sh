#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds everything and runs every test: the AddressSanitizer and
# UndefinedBehaviorSanitizer build (every test), a Release build with -Werror
# (every target; the core and program tests), a ThreadSanitizer build (the core
# and program tests), the package round trip, then each fuzz target.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/deps.sh"
varnel_install_packages "${VARNEL_BUILD_PACKAGES[@]}" "${VARNEL_TEST_PACKAGES[@]}"

# Configures a build folder once; later calls build incrementally.
configure() {
  local folder=$1
  shift
  if [ ! -f "$folder/build.ninja" ]; then
    cmake -S "$root" -B "$folder" -G Ninja "$@" >/dev/null
  fi
}
# The GoogleTest cases of the core and the program ("Suite.Case"), not the
# window, installation and module tests.
core_and_program='^[A-Za-z]+\.'

build="$root/build-test"
configure "$build" -DCMAKE_BUILD_TYPE=Debug -DVARNEL_SANITIZE=ON -DVARNEL_WERROR=ON
cmake --build "$build"
ctest --test-dir "$build" --output-on-failure -j2

# What the optimiser sees differently: warnings, and code that only breaks
# when inlined.
release="$root/build-release"
configure "$release" -DCMAKE_BUILD_TYPE=Release -DVARNEL_WERROR=ON
cmake --build "$release"
ctest --test-dir "$release" --output-on-failure -j2 -R "$core_and_program"

# The threads of the parallel export, of -d and of the page writer. Any report
# ends the process that made it with status 66, which fails its test.
tsan="$root/build-tsan"
configure "$tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARNEL_TSAN=ON -DVARNEL_GUI=OFF -DVARNEL_WERROR=ON
cmake --build "$tsan" --target varnel varnel_core_tests varnel_program_tests
# The window module is not built here: the two program tests that load it are left out.
TSAN_OPTIONS="halt_on_error=1 exitcode=66 ${TSAN_OPTIONS:-}" \
  ctest --test-dir "$tsan" --output-on-failure -j2 -R "$core_and_program" \
  -E '^Program\.(RunsThatWriteNoFile|WithAnXServer)$'


# The Debian packages: built, checked by lintian, then installed, run from
# /usr/bin and removed again; skipped, saying so, where nothing can be installed.
built=$(bash "$root/scripts/package.sh" | tail -n 2)
mapfile -t packages <<<"$built"
bash "$root/tests/install/package_round_trip.sh" "${packages[@]}" "$root/examples/sample.txt" \
  "$root/tests/program/data/sample.html"

# Every fuzz target for a bounded time, 90 seconds shared among them unless
# VARNEL_FUZZ_SECONDS gives the time per target; saved crash inputs are
# replayed first. One line per target here, the full output in build-fuzz/logs/.
targets=("$root"/tests/fuzz/*_fuzz.cpp)
bash "$root/scripts/fuzz.sh" "${VARNEL_FUZZ_SECONDS:-$((90 / ${#targets[@]}))}"
