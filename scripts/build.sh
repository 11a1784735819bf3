#!/bin/sh
# Configures and builds the toolkit into build/ (or $VORL_BUILD_DIR).
# Extra arguments go to cmake's configure step, e.g. -DVORL_SANITIZE=ON.
set -e
cd "$(dirname "$0")/.."
sh scripts/deps.sh
BUILD=${VORL_BUILD_DIR:-build}
echo "== configuring $BUILD"
cmake -S . -B "$BUILD" "$@" >/dev/null
echo "== building $BUILD"
cmake --build "$BUILD" -j "$(nproc)"
