#!/bin/sh
# Installs the test corpora of the C round trip (tests/run) when missing:
# the Debian packages gcc-12-source (the gcc C torture tests, as a tarball),
# csmith and libcsmith-dev (the random program generator and its headers);
# then extracts only gcc/testsuite/gcc.c-torture/execute into the build
# folder, as <build>/corpora/torture/execute. Nothing is copied into the
# repository. Usage: scripts/corpora.sh [build-dir] (default: build, or
# $VORL_BUILD_DIR). Needs root (or sudo) when a package is missing.
set -e
cd "$(dirname "$0")/.."
BUILD=${1:-${VORL_BUILD_DIR:-build}}
PKGS="gcc-12-source csmith libcsmith-dev"
missing=""
for p in $PKGS; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  echo "== installing:$missing"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO=sudo
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y $missing ||
    { $SUDO apt-get update && DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y $missing; }
fi
TARBALL=/usr/src/gcc-12/gcc-12.2.0-dfsg.tar.xz
INNER=gcc-12.2.0/gcc/testsuite/gcc.c-torture/execute
DEST="$BUILD/corpora/torture"
if [ ! -f "$DEST/.extracted" ]; then
  [ -f "$TARBALL" ] || { echo "corpora.sh: $TARBALL is missing" >&2; exit 1; }
  echo "== extracting the torture execute tests into $DEST"
  rm -rf "$DEST"
  mkdir -p "$DEST"
  tar -xJf "$TARBALL" -C "$DEST" --strip-components=4 "$INNER"
  touch "$DEST/.extracted"
fi
echo "== corpora ready: $DEST/execute ($(ls "$DEST/execute" | grep -c '\.c$') C files), csmith $(csmith --version 2>/dev/null | head -1 | sed 's/^[^0-9]*//')"
