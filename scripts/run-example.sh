#!/bin/sh
# Builds the toolkit and runs the pass on a bundled example, printing the
# simple-form listing of each of its procedures.
set -e
cd "$(dirname "$0")/.."
sh scripts/build.sh
BUILD=${VORL_BUILD_DIR:-build}
EXAMPLE="$BUILD/examples/sum.vorl"
if [ -f "$EXAMPLE" ]; then
  echo "== vorl-simple $EXAMPLE"
  "$BUILD/pass/vorl-simple" "$EXAMPLE"
else
  echo "== no compiled example yet; vorl-simple with no file names:"
  "$BUILD/pass/vorl-simple" || true
fi
