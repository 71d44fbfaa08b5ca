#!/usr/bin/env bash
# Installs what is needed, builds, and starts the program on the example workspace in
# build/example (created on the first run); arguments, when given, go to the program instead.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
build_dir=${BUILD_DIR:-build}
if [ $# -eq 0 ]; then
  "$build_dir/vantor3-example" "$build_dir/example"
  set -- --home "$build_dir/example"
fi
exec "$build_dir/vantor3" "$@"
