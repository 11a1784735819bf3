#!/bin/sh
# Installs Debian packages, only those that are missing: the ones given as
# arguments, or by default those the toolkit builds and tests with.
# Needs root (or sudo) when something is missing.
# Usage: scripts/deps.sh [package...]
set -e
PKGS="$*"
[ -n "$PKGS" ] || PKGS="cmake make g++ pkg-config python3 libgtest-dev libgmock-dev libbenchmark-dev llvm-14-tools libclang-14-dev libclang-cpp14-dev graphviz"
missing=""
for p in $PKGS; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  echo "== installing:$missing"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y $missing
else
  echo "== packages present:$(printf ' %s' $PKGS)"
fi
