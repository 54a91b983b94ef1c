#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test; then builds the whole
# suite again with AddressSanitizer and UndefinedBehaviorSanitizer (build-asan)
# and runs it there once. SKIP_SANITIZE=1 leaves the sanitizer run out.
# Both use the presets of CMakePresets.json (default and asan); the asan test
# preset sets ASAN_OPTIONS, UBSAN_OPTIONS and LSAN_OPTIONS (leak suppressions,
# if any, only for leaks inside system libraries, each saying why, in
# scripts/lsan.supp).
# CTEST_PARALLEL_LEVEL caps the tests run at once (default: one a core).
# Besides the tests: the benchmarks are built (not run) in build/, the two
# programs are built as anyone would build them, with CMake's default
# generator and no options (build-plain), and the Debian package is built and
# checked (scripts/package.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh default -DCO2_BENCH=ON
ctest --preset default -j"${CTEST_PARALLEL_LEVEL:-$(nproc)}"

env -u CMAKE_GENERATOR cmake -S . -B build-plain >/dev/null
cmake --build build-plain --target co2tool co2sim --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" >/dev/null
echo "The plain build (default generator, no options) built co2tool and co2sim in build-plain."

bash scripts/package.sh

if [ "${SKIP_SANITIZE:-0}" = 1 ]; then
  echo "Sanitizer run skipped (SKIP_SANITIZE=1)."
  exit 0
fi
bash scripts/build.sh asan
ctest --preset asan -j"${CTEST_PARALLEL_LEVEL:-$(nproc)}"
