#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the bench scripts: builds Release (no window module) in
# build-bench and sets $build and $varnel. Needs $root.
build="$root/build-bench"
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARNEL_BENCH=ON \
    -DVARNEL_BUILD_TESTS=OFF -DVARNEL_GUI=OFF >/dev/null
fi
cmake --build "$build" >/dev/null
varnel="$build/src/app/varnel"
