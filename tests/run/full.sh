#!/bin/sh
# The whole round-trip corpus: every gcc torture execute test, csmith seeds
# 1 to 500, the examples and tests/run/programs. Usage: tests/run/full.sh
# [build-dir] [extra run.py options]; installs the corpora first.
set -e
cd "$(dirname "$0")/../.."
BUILD=${1:-${VORL_BUILD_DIR:-build}}
[ $# -gt 0 ] && shift
sh scripts/corpora.sh "$BUILD"
exec python3 tests/run/run.py --build "$BUILD" "$@" \
  "$BUILD/corpora/torture/execute" --csmith 1-500 --csmith-wide 1-500 \
  examples tests/run/programs
