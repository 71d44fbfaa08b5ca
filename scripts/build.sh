#!/usr/bin/env bash
# Configures and builds into build/ (or $BUILD_DIR): the given targets, else everything.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${BUILD_DIR:-build}
# Paths relative to the checkout in ccache's keys, so a fresh clone in another folder reuses the
# objects an earlier build compiled.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
# Each library's precompiled header (cmake/pch) is checked by its contents, not its time stamps,
# so the units compiled with it are found again in the cache.
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} >/dev/null
cmake --build "$build_dir" ${1:+--target "$@"}
