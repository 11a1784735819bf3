#!/bin/sh
# The kit as its users get it: install the build into a fresh prefix, build
# a pass outside the tree with nothing but the installed files (CMake and
# pkg-config), run it as a program, through vorl-opt and through the
# installed harness, and make the Debian package.
#
# install_test.sh BUILD SOURCE WORK [EXTRA_CXX_FLAGS]
set -eu
BUILD=$1 SRC=$2 WORK=$3 FLAGS=${4:-}
rm -rf "$WORK"
mkdir -p "$WORK/project"
P=$WORK/prefix
cmake --install "$BUILD" --prefix "$P" > "$WORK/install.log"

# Nothing installed may point back into the source or build folder.
if grep -rlI -e "$SRC" -e "$BUILD" "$P/include" "$P/lib" 2>/dev/null; then
    echo "FAIL: installed files name the source or build folder"; exit 1
fi
for f in bin/vorl-opt bin/vorl-simple bin/vorl-dump bin/vorl-to-c bin/vorl-cfg include/vorl/vorl/vorl.h \
         include/vorl/simple/simple.h include/vorl/pass/pass_registry.h; do
    test -e "$P/$f" || { echo "FAIL: $f not installed"; exit 1; }
done

# CMake: the project of docs/first-pass.md, out of the tree.
cp "$SRC/tests/install/project/CMakeLists.txt" "$SRC/tests/pass/hooks/pow2.cc" "$WORK/project/"
cmake -S "$WORK/project" -B "$WORK/project/build" -DCMAKE_PREFIX_PATH="$P" \
    -DCMAKE_CXX_FLAGS="$FLAGS" > "$WORK/configure.log"
cmake --build "$WORK/project/build" > "$WORK/build.log"
PASS=$WORK/project/build

# The walk-through's program, compiled by the installed vorl-cc when it is
# there (else by the build's).
CC=$P/bin/vorl-cc
test -x "$CC" || CC=$BUILD/tools/vorl-cc/vorl-cc
cp "$SRC/tests/lit/hooks/pow2.c" "$WORK/p.c"
"$CC" "$WORK/p.c" -o "$WORK/p.vorl"

"$PASS/pow2" "$WORK/p.vorl" "$WORK/alone.vorl" > "$WORK/alone.out"
grep -q "Procedure scale: 2 reduced" "$WORK/alone.out"
"$P/bin/vorl-opt" -load "$PASS/pow2.so" -pass pow2 "$WORK/p.vorl" "$WORK/opt.vorl" > "$WORK/opt.out"
cmp "$WORK/alone.out" "$WORK/opt.out"
"$P/bin/vorl-simple" "$WORK/opt.vorl" > "$WORK/opt.list"
grep -q "lsl " "$WORK/opt.list"
"$P/bin/vorl-simple" "$WORK/alone.vorl" | cmp - "$WORK/opt.list"
"$PASS/pow2" -version 2>&1 | grep -q "^pow2 0.1 built"

# The installed harness over one program, with the pass and its counts.
python3 "$P/share/vorl/run.py" -j 2 --count --passes "-load $PASS/pow2.so -pass pow2" "$WORK/p.c" \
    > "$WORK/run.out"
grep -q "^PASS .*p.c: count [0-9]* -> [0-9]*" "$WORK/run.out"

# The installed Python filters through the installed harness, as the
# walk-through runs them: each filter imports the helper module beside it.
PY=$P/share/vorl/python
if ! python3 "$P/share/vorl/run.py" -j 2 --count \
       --passes "-filter 'python3 $PY/fold.py' -filter 'python3 $PY/dce.py'" "$WORK/p.c" \
       > "$WORK/filters.out" ||
   ! grep -q "^PASS .*p.c: count [0-9]* -> [0-9]*" "$WORK/filters.out"; then
    echo "FAIL: the installed Python filters"; cat "$WORK/filters.out"; exit 1
fi

# pkg-config: the same pass as a module and as a program, by hand.
export PKG_CONFIG_PATH="$(dirname "$(find "$P" -name vorl.pc)")"
c++ $FLAGS -std=c++17 -shared -fPIC $(pkg-config --cflags vorl) "$WORK/project/pow2.cc" \
    -o "$WORK/pc.so"
c++ $FLAGS -std=c++17 $(pkg-config --cflags vorl) "$WORK/project/pow2.cc" $(pkg-config --libs vorl) \
    -o "$WORK/pc-pass"
"$P/bin/vorl-opt" -load "$WORK/pc.so" -pass pc "$WORK/p.vorl" | cmp - "$WORK/opt.out"
"$WORK/pc-pass" "$WORK/p.vorl" | cmp - "$WORK/opt.out"
# The Debian package holds the same kit under /usr.
if command -v dpkg-deb > /dev/null; then
    cpack --config "$BUILD/CPackConfig.cmake" -G DEB -B "$WORK/deb" > "$WORK/cpack.log"
    dpkg-deb -c "$WORK"/deb/vorl_*.deb > "$WORK/deb.list"
    for f in usr/bin/vorl-opt usr/include/vorl/pass/pass_registry.h usr/share/vorl/run.py \
             vorl/vorl-config.cmake usr/lib/.*libvorlpass.a pkgconfig/vorl.pc; do
        grep -q "$f" "$WORK/deb.list" || { echo "FAIL: $f not in the Debian package"; exit 1; }
    done
    rm -rf "$WORK/deb"   # tens of megabytes of debug information
fi
echo "install test passed"
