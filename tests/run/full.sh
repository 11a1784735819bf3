#!/bin/sh
# The whole round-trip corpus: every gcc torture execute test, the gcc test
# programs of several files (gcc.dg/lto and gcc.dg/compat), csmith seeds
# 1 to 500 (with both option sets), the examples, tests/run/programs and
# the programs of several files in tests/run/multi. Usage: tests/run/full.sh
# [build-dir] [extra run.py options]; installs the corpora first.
set -e
cd "$(dirname "$0")/../.."
BUILD=${1:-${VORL_BUILD_DIR:-build}}
[ $# -gt 0 ] && shift
sh scripts/corpora.sh "$BUILD"
exec python3 tests/run/run.py --build "$BUILD" "$@" \
  "$BUILD/corpora/torture/execute" --csmith 1-500 --csmith-wide 1-500 \
  --linked "$BUILD/corpora/linked/lto" --linked "$BUILD/corpora/linked/compat" \
  --linked tests/run/multi examples tests/run/programs
