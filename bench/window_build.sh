#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the bench scripts that measure the window: builds Release with the
# window module and the benchmarks in build-bench-window (a folder of its own,
# so that no build configured without the benchmarks is reused), the program,
# the module and the targets named in $window_targets; sets $build. Needs $root.
build="$root/build-bench-window"
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARNEL_WERROR=ON -DVARNEL_BENCH=ON \
    -DVARNEL_BUILD_TESTS=OFF >/dev/null
fi
cmake --build "$build" --target varnel varnel_gui "${window_targets[@]}" >/dev/null
