#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test; then builds the whole
# suite again with AddressSanitizer and UndefinedBehaviorSanitizer (build-asan)
# and runs it there once. SKIP_SANITIZE=1 leaves the sanitizer run out.
# Both use the presets of CMakePresets.json (default and asan); the asan test
# preset sets ASAN_OPTIONS, UBSAN_OPTIONS and LSAN_OPTIONS (leak suppressions,
# if any, only for leaks inside system libraries, each saying why, in
# scripts/lsan.supp).
# Between the two runs scripts/windows.sh: the Windows zip and its smoke test
# under Wine (SKIP_WINDOWS=1 leaves it out).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh default
ctest --preset default -j"$(nproc)"

# The Windows build and its smoke test under Wine; SKIP_WINDOWS=1 leaves it out.
if [ "${SKIP_WINDOWS:-0}" = 1 ]; then
  echo "Windows build skipped (SKIP_WINDOWS=1)."
else
  bash scripts/windows.sh
fi

if [ "${SKIP_SANITIZE:-0}" = 1 ]; then
  echo "Sanitizer run skipped (SKIP_SANITIZE=1)."
  exit 0
fi
bash scripts/build.sh asan
ctest --preset asan -j"$(nproc)"
