#!/bin/sh
# Installs the test corpora of the C round trip (tests/run) when missing:
# the Debian packages gcc-12-source (the gcc C torture tests, as a tarball),
# csmith and libcsmith-dev (the random program generator and its headers),
# gcc-multilib (the 32-bit C library, for the round trip under -m32);
# then extracts only gcc/testsuite/gcc.c-torture/execute (single-file
# programs) and gcc/testsuite/gcc.dg/{lto,compat} (programs of several C
# files) into the build folder, as <build>/corpora/torture/execute and
# <build>/corpora/linked/{lto,compat}. Nothing is copied into the
# repository. Usage: scripts/corpora.sh [build-dir] (default: build, or
# $VORL_BUILD_DIR). Needs root (or sudo) when a package is missing.
set -e
cd "$(dirname "$0")/.."
BUILD=${1:-${VORL_BUILD_DIR:-build}}
sh scripts/deps.sh gcc-12-source csmith libcsmith-dev gcc-multilib
TARBALL=/usr/src/gcc-12/gcc-12.2.0-dfsg.tar.xz
TESTSUITE=gcc-12.2.0/gcc/testsuite
DEST="$BUILD/corpora"
# One pass over the tarball (decompressing it is what takes the time) takes
# the single-file torture tests and the multi-file programs of the lto and
# compat folders.
if [ ! -f "$DEST/.extracted-2" ]; then
  [ -f "$TARBALL" ] || { echo "corpora.sh: $TARBALL is missing" >&2; exit 1; }
  echo "== extracting the gcc test programs into $DEST"
  rm -rf "$DEST/torture" "$DEST/linked" "$DEST/.extracted-2"
  mkdir -p "$DEST"
  tar -xJf "$TARBALL" -C "$DEST" \
    --transform "s,^$TESTSUITE/gcc.c-torture/,torture/,;s,^$TESTSUITE/gcc.dg/,linked/," \
    "$TESTSUITE/gcc.c-torture/execute" "$TESTSUITE/gcc.dg/lto" "$TESTSUITE/gcc.dg/compat"
  touch "$DEST/.extracted-2"
fi
echo "== corpora ready: $DEST/torture/execute ($(ls "$DEST/torture/execute" | grep -c '\.c$') C files), $DEST/linked/lto and compat ($(ls "$DEST/linked/lto" "$DEST/linked/compat" | grep -c '\.c$') C files), csmith $(cd "${TMPDIR:-/tmp}" && csmith --version 2>/dev/null | head -1 | sed 's/^[^0-9]*//')"
