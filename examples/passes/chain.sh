#!/bin/sh
# chain.sh PASSES_DIR [PASS...]: the vorl-opt arguments that load the
# example passes built in PASSES_DIR and run the given ones in order
# (default: the chain constprop, copyprop, lvn, licm, dce, twice), every
# list checked after each pass (-verify-each).
set -eu
if [ $# -lt 1 ] || [ ! -d "$1" ]; then
  echo "usage: chain.sh PASSES_DIR [PASS...] (PASSES_DIR: where constprop.so and the others were built)" >&2
  exit 1
fi
D=$1
shift
[ $# -gt 0 ] || set -- constprop copyprop lvn licm dce constprop copyprop lvn licm dce
args="-verify-each"
for p in constprop copyprop dce lvn licm; do args="$args -load $D/$p.so"; done
for p in "$@"; do args="$args -pass $p"; done
echo "$args"
