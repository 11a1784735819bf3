#!/bin/sh
# cc_bench.sh: how long vorl-cc takes beyond clang's own parsing.
#
#   bench/cc_bench.sh [build-dir] [lines]
#
# Generates a C file of about `lines` lines (default 10000) of ordinary code
# (functions with locals, loops, switches, structures, arrays, calls and
# initialised globals), then compiles it a few times with vorl-cc --time,
# which reports the time clang spent preprocessing and parsing and the time
# the translation and the writing of the VORL file took, and once with
# `clang -fsyntax-only` for comparison. Then one expression of 20,000 and
# one of 100,000 terms (a long chain of operators): the translation should
# grow linearly with the length of the chain. Then 16,000 blocks with a
# local each, all of one name and all of distinct names: the two should
# take about the same time. Nothing here is a test; run
# it by hand (README).
set -eu
build=${1:-build}
lines=${2:-10000}
cc=$build/tools/vorl-cc/vorl-cc
[ -x "$cc" ] || { echo "cc_bench: no vorl-cc in $build" >&2; exit 1; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

# The program of ir_bench's big case (gen_inputs.py), cut to about `lines`
# lines: each function of it takes some 55.
python3 "$(dirname "$0")/gen_inputs.py" big $(( (lines + 54) / 55 )) > "$dir/gen.c"

echo "cc_bench: $(wc -l < "$dir/gen.c") lines"
for run in 1 2 3; do
    "$cc" --time "$dir/gen.c" -o "$dir/gen.vorl"
done
clang=$(command -v clang-14 || command -v clang || true)
if [ -n "$clang" ]; then
    start=$(date +%s.%N)
    "$clang" -fsyntax-only "$dir/gen.c"
    end=$(date +%s.%N)
    echo "cc_bench: clang -fsyntax-only $(echo "$end - $start" | bc) s (whole process)"
fi
ls -l "$dir/gen.vorl" | awk '{print "cc_bench: output " $5 " bytes"}'
for terms in 20000 100000; do
    python3 -c "
import sys
n = int(sys.argv[1])
print('int f(int x) { return ' + ' + '.join('x * %d' % i for i in range(n)) + '; }')
print('int main(void) { return f(0); }')" "$terms" > "$dir/chain.c"
    printf 'cc_bench: a chain of %s terms: ' "$terms"
    "$cc" --time "$dir/chain.c" -o "$dir/chain.vorl" 2>&1
done
# Many block-scope locals of one name ({ int i = k; s += i; } again and
# again): each is renamed i_1, i_2, ...; finding the next free name must
# not grow with the number already made. Distinct names for comparison.
for names in same distinct; do
    python3 -c "
import sys
n, same = int(sys.argv[1]), sys.argv[2] == 'same'
print('int f(int k)\n{\n    int s = 0;')
for j in range(n):
    v = 'i' if same else 'i%d' % j
    print('    { int %s = k + %d; s += %s; }' % (v, j, v))
print('    return s;\n}\nint main(void) { return f(1) & 1; }')" 16000 "$names" > "$dir/locals.c"
    printf 'cc_bench: 16000 blocks with locals of %s names: ' "$names"
    "$cc" --time "$dir/locals.c" -o "$dir/locals.vorl" 2>&1
done
