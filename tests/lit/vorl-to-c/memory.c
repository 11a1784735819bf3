// Memory: loads and stores of other types than the one written (type
// punning without unions: the back end copies bytes, so gcc's aliasing
// rules at -O2 cannot reorder them), unaligned accesses, pointer
// arithmetic in bytes and pointer differences, block copies of structures
// (overlapping ones included).
// REQUIRES: vorl-cc, vorl-simple, vorl-to-c
// RUN: vorl-cc %s -o %t.vorl
// RUN: vorl-simple %t.vorl %t.s.vorl > /dev/null
// RUN: vorl-to-c %t.s.vorl -o %t.c
// RUN: gcc -std=c99 -O2 -w %t.c -o %t
// RUN: %t | FileCheck %s
#include <stdio.h>
#include <string.h>

struct pair { int a; short b; char c[6]; };

static float as_float(unsigned *u, float *f)
{
    *u = 0x40490fdbu;  // pi as a float
    return *f;         // u and f are the same storage
}

static int swap_halves(int *p)
{
    short *h = (short *)p;
    short t = h[0];
    h[0] = h[1];
    h[1] = t;
    return *p;
}

int main(void)
{
    unsigned word = 0;
    int x = 0x11112222;
    char buf[16];
    int arr[5] = {10, 20, 30, 40, 50};
    int *p = arr + 4, *q = &arr[1];
    struct pair s = {1, 2, "hello"}, t;
    struct pair two[2];
    int k, v;

    // CHECK: pun 3.14159
    printf("pun %g\n", as_float(&word, (float *)&word));
    // CHECK-NEXT: halves 22221111
    printf("halves %x\n", swap_halves(&x));
    for (k = 0; k < 16; k++) buf[k] = (char)k;
    memcpy(&v, buf + 3, sizeof v);
    // CHECK-NEXT: unaligned 6050403
    printf("unaligned %x\n", v);
    // CHECK-NEXT: pointers 3 -3 50 20 40
    printf("pointers %d %d %d %d %d\n", (int)(p - q), (int)(q - p), *p, *q, p[-1]);
    t = s;
    t.c[0] = 'j';
    two[0] = t;
    two[1] = s;
    memmove((char *)two + 4, two, sizeof two[0]);
    // CHECK-NEXT: structs jello hello 1 2 1
    printf("structs %s %s %d %d %d\n", t.c, s.c, two[0].a, t.b, two[0].b);
    return 0;
}
