#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test; then builds the whole
# suite again with AddressSanitizer and UndefinedBehaviorSanitizer (build-asan)
# and runs it there once. SKIP_SANITIZE=1 leaves the sanitizer run out.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
ctest --test-dir build --output-on-failure -j"$(nproc)"

if [ "${SKIP_SANITIZE:-0}" = 1 ]; then
  echo "Sanitizer run skipped (SKIP_SANITIZE=1)."
  exit 0
fi
BUILD_DIR=build-asan bash scripts/build.sh -DCO2_SANITIZE=ON
# Suppressions, if any, only for leaks inside system libraries; each entry says why.
ASAN_OPTIONS=detect_leaks=1 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0" \
  ctest --test-dir build-asan --output-on-failure -j"$(nproc)"
