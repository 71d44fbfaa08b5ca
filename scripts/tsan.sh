#!/usr/bin/env bash
# Builds the suites that run threads (links, polling, alarms, jobs, tables, sensor stores, script
# runs) with ThreadSanitizer into build-tsan/ (or $BUILD_DIR) and runs them. A developer's tool:
# slow, and not part of the regular test run. Extra arguments go to every suite (say --gtest_filter='LinkTest.*').
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${BUILD_DIR:-build-tsan}
suites=(test_comm_link test_comm_manual test_comm_polling test_comm_alarms test_automation_jobs test_platform
        test_platform_port test_core test_script_engine_runtime test_script_env test_script_env_functions test_automation_web)

cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTOR_BUILD_BENCH=OFF \
      -DCMAKE_CXX_FLAGS="-fsanitize=thread" -DCMAKE_C_FLAGS="-fsanitize=thread" \
      -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=thread" >/dev/null
ninja -C "$build_dir" -j3 "${suites[@]}"

# Qt itself is not built with the sanitizer; a report whose stack is all inside Qt is noise.
export TSAN_OPTIONS="halt_on_error=0 second_deadlock_stack=1 suppressions=$PWD/scripts/tsan.supp ${TSAN_OPTIONS:-}"
export QT_QPA_PLATFORM=offscreen VANTOR_TEST_DATA=$PWD/tests/data
failed=()
for suite in "${suites[@]}"; do
  echo "== $suite"
  "$build_dir/tests/$suite" --gtest_brief=1 "$@" || failed+=("$suite")
done
if ((${#failed[@]})); then
  echo "failed or raced: ${failed[*]}"
  exit 1
fi
