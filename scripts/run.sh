#!/usr/bin/env bash
# Installs what is needed, builds the program, and starts it on the example workspace in
# build/example (created on the first run); arguments, when given, go to the program instead.
# Only the program and the example builder are built here, so the first start does not wait for
# the tests and benchmarks (scripts/test.sh and scripts/build.sh build those).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh vantor3 vantor3-example
build_dir=${BUILD_DIR:-build}
if [ $# -eq 0 ]; then
  "$build_dir/vantor3-example" "$build_dir/example"
  set -- --home "$build_dir/example"
fi
exec "$build_dir/vantor3" "$@"
