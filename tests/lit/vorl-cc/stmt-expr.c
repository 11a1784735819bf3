// GNU statement expressions ({ ...; value; }): the statements run in order
// inside the enclosing expression, locals declared in them are their own,
// and the last expression gives the value (of any type, or none). glibc's
// assert is one, so a program with assert compiles and its failure still
// aborts. Checked against the native build, directly and after a pass
// through the simple form.
// REQUIRES: vorl-cc, vorl-simple, vorl-to-c
// RUN: rm -rf %t && mkdir %t
// RUN: gcc -std=gnu11 -w %s -o %t/native
// RUN: %t/native > %t/expected
// RUN: vorl-cc %s -o %t/prog.vorl
// RUN: vorl-to-c %t/prog.vorl -o %t/direct.c
// RUN: gcc -std=c99 -O2 -w %t/direct.c -o %t/direct
// RUN: %t/direct > %t/direct.out
// RUN: diff %t/expected %t/direct.out
// RUN: vorl-simple %t/prog.vorl %t/simple.vorl > /dev/null
// RUN: vorl-to-c %t/simple.vorl -o %t/simple.c
// RUN: gcc -std=c99 -O2 -w %t/simple.c -o %t/simple
// RUN: %t/simple > %t/simple.out
// RUN: diff %t/expected %t/simple.out
// RUN: FileCheck %s < %t/simple.out
// RUN: sh -c '%t/simple fail; echo "status $?"' 2>&1 | FileCheck --check-prefix=ABORT %s
#include <assert.h>
#include <stdio.h>

struct pt { int x, y; };
static int calls;
static int twice(int v) { calls++; return v * 2; }
#define MAX(a, b) ({ int a_ = (a), b_ = (b); a_ > b_ ? a_ : b_; })

int main(int argc, char **argv)
{
    int i, s = 0, x = 3;
    (void)argv;
    for (i = 0; i < 5; i++) {
        /* Operands on both sides with effects: the left one is held. */
        s += MAX(twice(i), 4) + ({ int t = x; x++; t; });
        assert(s > 0);
    }
    struct pt p = ({ struct pt q = {1, 2}; q.y += s; q; });
    ({ if (p.x) s += 100; else s -= 100; });
    int y = ({ int k, acc = 0; for (k = 0; k < 4; k++) { if (k == 2) continue; acc += k; } acc; });
    double d = ({ double z = 1.5; z * x; });
    int w = ({ x; }) + (s > 0 && ({ int g = twice(1); g == 2; }));
    // CHECK: 151 6 1 53 4 12 9
    printf("%d %d %d %d %d %g %d\n", s, calls, p.x, p.y, y, d, w);
    assert(calls == 6);
    // ABORT: Assertion `argc == 1' failed
    // ABORT: status 134
    assert(argc == 1);
    return 0;
}
