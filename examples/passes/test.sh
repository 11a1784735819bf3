#!/bin/sh
# The example passes as a user builds them: install the toolkit's build
# into a fresh prefix, build examples/passes against it alone, run the
# listing tests (tests/*.c, lit and FileCheck) and the chain of all five
# passes, twice, over the bundled C programs through the installed harness.
#
# test.sh BUILD SOURCE WORK [EXTRA_CXX_FLAGS]
set -eu
BUILD=$1 SRC=$2 WORK=$3 FLAGS=${4:-}
HERE=$SRC/examples/passes
rm -rf "$WORK"
mkdir -p "$WORK"
P=$WORK/prefix
cmake --install "$BUILD" --prefix "$P" > "$WORK/install.log"
cmake -S "$HERE" -B "$WORK/build" -DCMAKE_PREFIX_PATH="$P" -DCMAKE_CXX_FLAGS="$FLAGS" \
    > "$WORK/configure.log"
cmake --build "$WORK/build" -j 4 > "$WORK/build.log"
for p in constprop copyprop dce lvn licm; do
    test -x "$WORK/build/$p" && test -f "$WORK/build/$p.so" || { echo "FAIL: $p not built"; exit 1; }
done

export PATH="$P/bin:$BUILD/tools/vorl-cc:/usr/lib/llvm-14/bin:$PATH"
VORL_PASSES=$WORK/build VORL_PASSES_WORK=$WORK/lit \
    python3 /usr/lib/llvm-14/build/utils/lit/lit.py -sv "$HERE/tests"

python3 "$P/share/vorl/run.py" -q -j 4 --count --passes "$(sh "$HERE/chain.sh" "$WORK/build")" \
    "$SRC/examples" "$SRC/tests/run/programs" > "$WORK/chain.out"
tail -3 "$WORK/chain.out"
grep -q "^counted: [0-9]* programs, [0-9]* passed, 0 failed" "$WORK/chain.out"
echo "example passes test passed"
