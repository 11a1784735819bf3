// Calls: direct and through procedure addresses, a table of procedures,
// old-style (K&R) definitions that receive promoted arguments, variadic
// external procedures (printf with doubles, chars and pointers, also
// called through a pointer), structures passed and returned by value,
// recursion.
// REQUIRES: vorl-cc, vorl-simple, vorl-to-c
// RUN: vorl-cc %s -o %t.vorl
// RUN: vorl-simple %t.vorl %t.s.vorl > /dev/null
// RUN: vorl-to-c %t.s.vorl -o %t.c
// RUN: gcc -std=c99 -O2 -w %t.c -o %t
// RUN: %t | FileCheck %s
#include <stdio.h>

struct vec { double x, y; int tag; };

static struct vec scale(struct vec v, double k)
{
    v.x *= k;
    v.y *= k;
    v.tag++;
    return v;
}

static int add(int a, int b) { return a + b; }
static int sub(int a, int b) { return a - b; }
static int (*table[2])(int, int);

int narrow(c, f)
    char c;
    float f;
{
    return c * 2 + (int)(f * 10);
}

static int depth(int n) { return n == 0 ? 0 : 1 + depth(n - 1); }

int main(void)
{
    int (*pf)(const char *, ...) = printf;
    struct vec v = {1.5, -2.0, 7}, w;
    char c = 'A';
    table[0] = add;
    table[1] = sub;
    w = scale(v, 3.0);
    // CHECK: direct 9 5 -1
    printf("direct %d %d %d\n", add(4, 5), table[0](2, 3), table[1](2, 3));
    // CHECK-NEXT: knr 150
    printf("knr %d\n", narrow(c, 0.25f * 8));
    // CHECK-NEXT: varargs 0.125 A 42 hi 1e+100
    pf("varargs %g %c %ld %s %g\n", 0.125, c, 42L, "hi", 1e100);
    // CHECK-NEXT: struct 4.5 -6 8 1.5 7
    printf("struct %g %g %d %g %d\n", w.x, w.y, w.tag, v.x, v.tag);
    // CHECK-NEXT: recursion 1000
    printf("recursion %d\n", depth(1000));
    return 0;
}
