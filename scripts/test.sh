#!/bin/sh
# Builds the toolkit and runs every test (unit tests and end-to-end tests)
# through CTest. Extra arguments go to cmake's configure step.
set -e
cd "$(dirname "$0")/.."
sh scripts/build.sh "$@"
BUILD=${VORL_BUILD_DIR:-build}
# The C round-trip test runs programs from corpora installed from Debian
# packages into the build folder.
sh scripts/corpora.sh "$BUILD"
echo "== testing $BUILD"
ctest --test-dir "$BUILD" --output-on-failure -j "$(nproc)"
# Each fuzz target for a few seconds from the checked-in seeds (a build of
# its own with clang; VORL_FUZZ_SECONDS=0 skips it).
if [ "${VORL_FUZZ_SECONDS:-5}" != 0 ]; then
  sh scripts/fuzz.sh "${VORL_FUZZ_SECONDS:-5}"
fi
