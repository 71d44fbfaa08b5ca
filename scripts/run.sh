#!/usr/bin/env bash
# Installs what is needed, builds, and starts the program with the build tree as program folder.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
exec "${BUILD_DIR:-build}/vantor3" "$@"
