// Initial data of variables, in every form the definitions carry it: gaps
// left zero ("fill"), long runs of one value ("repeat_init", stored by a
// doubling copy), lists of values of one size ("multi_init"), addresses of
// variables and procedures with offsets, floats of both widths, 64-bit
// integers, static locals hoisted out of their procedure, and data written
// before main starts (a constructor).
// REQUIRES: vorl-cc, vorl-simple, vorl-to-c
// RUN: vorl-cc %s -o %t.vorl
// RUN: vorl-simple %t.vorl %t.s.vorl > /dev/null
// RUN: vorl-to-c %t.s.vorl -o %t.c
// RUN: gcc -std=c99 -O2 -w %t.c -o %t
// RUN: %t | FileCheck %s
// RUN: FileCheck --check-prefix=TEXT %s < %t.c
#include <stdio.h>

struct rec { char tag; int n; double d; const char *s; struct rec *self; };

int filled[300] = {[0] = 1, [299] = 2};
long long runs[2000] = {5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5,
                        5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5,
                        5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5,
                        5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5};
static struct rec recs[2] = {{'a', -7, 0.5, "first", &recs[1]}, {'b', 8, -1e300, 0, &recs[0]}};
static const char *const names[] = {"x", "yy", "zzz"};
static const char *tail = &"abcdef"[4];
static int *into = &filled[299];
static int twice(int x) { return 2 * x; }
static int (*fn)(int) = twice;
float f = 0.1f;
unsigned long long wide = 0x8000000000000001ULL;
signed char neg = -3;

static int counter(void)
{
    static int calls = 40;
    return ++calls;
}

int main(void)
{
    int k;
    long long s = 0;
    for (k = 0; k < 2000; k++) s += runs[k];
    // CHECK: filled 1 0 2 runs 480
    printf("filled %d %d %d runs %lld\n", filled[0], filled[150], filled[299], s);
    // CHECK-NEXT: recs a -7 0.5 first b 8 -1e+300 1 1
    printf("recs %c %d %g %s %c %d %g %d %d\n", recs[0].tag, recs[0].n, recs[0].d, recs[0].s,
           recs[0].self->tag, recs[1].n, recs[1].d, recs[1].s == 0, recs[1].self == recs);
    // CHECK-NEXT: pointers zzz ef 2 42
    printf("pointers %s %s %d %d\n", names[2], tail, *into, fn(21));
    // CHECK-NEXT: numbers 0.100000001 8000000000000001 -3
    printf("numbers %.9g %llx %d\n", f, wide, neg);
    counter();
    // CHECK-NEXT: static 42
    printf("static %d\n", counter());
    return 0;
}
// The static local lives at file scope under its procedure's name; the
// data is stored by the constructor.
// TEXT: static int counter_calls{{[ ;]}}
// TEXT: __attribute__((constructor(101)))
