// Expressions in the compact form: pointer arithmetic scaled explicitly by
// the element size (p + i on an int* is p + i * 4), pointer differences
// divided by it, signed and unsigned shifts and divisions, comparisons
// giving an int with the operands swapped for > and >=, conversions only
// where the types differ, conversions to _Bool comparing with zero,
// compound assignments in their computation type, and 64-bit constants
// as one load of their whole value.
// REQUIRES: vorl-cc, vorl-dump, vorl-simple
// RUN: vorl-cc %s -o %t.vorl
// RUN: vorl-dump %t.vorl | FileCheck %s
// RUN: vorl-simple %t.vorl > /dev/null

long pointers(int *p, int i, int *q)
{
    p = p + i;
    p++;
    return (q - p) + *(p - 1) + p[2];
}

// CHECK-LABEL: PROC P:pointers
// CHECK:      cvt t:g[[LONG:[0-9]+]] (i.64) nd#[[I:[0-9]+]] = pointers.i
// CHECK-NEXT: ldc t:g[[LONG]] (i.64) nd#[[FOUR:[0-9]+]] = 4
// CHECK-NEXT: mul t:g[[LONG]] (i.64) nd#[[OFF:[0-9]+]] = nd#[[I]], nd#[[FOUR]]
// CHECK-NEXT: add t:g[[PINT:[0-9]+]] (p.64) pointers.p = pointers.p, nd#[[OFF]]
// CHECK:      ldc t:g[[LONG]] (i.64) nd#[[INC:[0-9]+]] = 4
// CHECK-NEXT: add t:g[[PINT]] (p.64) pointers.p = pointers.p, nd#[[INC]]
// CHECK:      sub t:g[[LONG]] (i.64) nd#[[BYTES:[0-9]+]] = pointers.q, pointers.p
// CHECK-NEXT: ldc t:g[[LONG]] (i.64) nd#[[SIZE:[0-9]+]] = 4
// CHECK-NEXT: div t:g[[LONG]] (i.64) nd#[[DIFF:[0-9]+]] = nd#[[BYTES]], nd#[[SIZE]]
// CHECK-NEXT: ldc t:g[[LONG]] (i.64) nd#[[BACK:[0-9]+]] = 4
// CHECK-NEXT: sub t:g[[PINT]] (p.64) nd#[[PM1:[0-9]+]] = pointers.p, nd#[[BACK]]
// CHECK-NEXT: lod {{.*}} nd#[[L1:[0-9]+]] = nd#[[PM1]]
// CHECK-NEXT: cvt t:g[[LONG]] (i.64) nd#{{[0-9]+}} = nd#[[L1]]
// CHECK:      ldc t:g[[LONG]] (i.64) nd#[[EIGHT:[0-9]+]] = 8
// CHECK-NEXT: add t:g[[PINT]] (p.64) nd#[[PP2:[0-9]+]] = pointers.p, nd#[[EIGHT]]
// CHECK-NEXT: lod {{.*}} = nd#[[PP2]]

int arith(int a, int b, unsigned u, unsigned v)
{
    return (a >> b) + (int)(u >> v) + a / b + a % b + (int)(u / v) +
           (a > b) + (u >= v) + (a != b);
}

// CHECK-LABEL: PROC P:arith
// CHECK:      asr t:g[[INT:[0-9]+]] (i.32) nd#{{[0-9]+}} = arith.a, arith.b
// CHECK:      lsr t:g[[UINT:[0-9]+]] (u.32) nd#{{[0-9]+}} = arith.u, arith.v
// CHECK:      div t:g[[INT]] (i.32) nd#{{[0-9]+}} = arith.a, arith.b
// CHECK:      rem t:g[[INT]] (i.32) nd#{{[0-9]+}} = arith.a, arith.b
// CHECK:      div t:g[[UINT]] (u.32) nd#{{[0-9]+}} = arith.u, arith.v
// CHECK:      sl t:g[[INT]] (i.32) nd#{{[0-9]+}} = arith.b, arith.a
// CHECK:      sle t:g[[INT]] (i.32) nd#{{[0-9]+}} = arith.v, arith.u
// CHECK:      sne t:g[[INT]] (i.32) nd#{{[0-9]+}} = arith.a, arith.b

enum color { NONE = -1, RED, GREEN };

double conversions(char c, double d, enum color e, _Bool *out)
{
    int i = e;
    *out = d;
    c += 1;
    return c + d + i;
}

// A (signed) enumeration and an int of its size need no conversion; c += 1 is
// done in int and converted back.
// CHECK-LABEL: PROC P:conversions
// CHECK:      cpy {{.*}} conversions.i = conversions.e
// CHECK:      ldc t:g[[F64:[0-9]+]] (f.64) nd#[[ZERO:[0-9]+]] = 0.000000000000000000e+00
// CHECK-NEXT: sne t:g[[INT:[0-9]+]] (i.32) nd#[[NZ:[0-9]+]] = conversions.d, nd#[[ZERO]]
// CHECK-NEXT: cvt t:g{{[0-9]+}} (u.8) nd#[[B:[0-9]+]] = nd#[[NZ]]
// CHECK-NEXT: str  conversions.out = nd#[[B]]
// CHECK:      cvt t:g[[INT]] (i.32) nd#[[CI:[0-9]+]] = conversions.c
// CHECK-NEXT: ldc t:g[[INT]] (i.32) nd#[[ONE:[0-9]+]] = 1
// CHECK-NEXT: add t:g[[INT]] (i.32) nd#[[SUM:[0-9]+]] = nd#[[CI]], nd#[[ONE]]
// CHECK-NEXT: cvt t:g{{[0-9]+}} (i.8) conversions.c = nd#[[SUM]]
// CHECK:      cvt t:g[[INT]] (i.32) nd#[[C2:[0-9]+]] = conversions.c
// CHECK-NEXT: cvt t:g[[F64]] (f.64) nd#[[CD:[0-9]+]] = nd#[[C2]]

unsigned long constants(long *p)
{
    p[0] = 1L << 40;
    p[1] = -5000000000L;
    p[2] = 0x7fffffff;
    return ~0UL;
}

// Each constant is one ldc in its own type; ~0UL keeps its unsigned value.
// CHECK-LABEL: PROC P:constants
// CHECK:      ldc t:g[[L:[0-9]+]] (i.64) nd#[[A:[0-9]+]] = 1099511627776
// CHECK-NEXT: str  constants.p = nd#[[A]]
// CHECK:      ldc t:g[[L]] (i.64) nd#{{[0-9]+}} = -5000000000
// CHECK:      ldc t:g[[L]] (i.64) nd#{{[0-9]+}} = 2147483647
// CHECK-NOT:  lsl
// CHECK-NOT:  ior
// CHECK:      ldc t:g{{[0-9]+}} (u.64) nd#{{[0-9]+}} = 18446744073709551615
// CHECK-NOT:  ldc {{.*}} = -1
// CHECK:      ret

struct pt { int x, y; };

int order(int (*f)(int), int a, struct pt *p)
{
    return p->y + f(a) * f(a + 1);
}

// The operands with calls go first; the first call's result waits in a
// temporary for the second call; the load of p->y comes last, so no value
// waits across a call.
// CHECK-LABEL: PROC P:order
// CHECK:      cal {{.*}} order.[[T:__t[0-9]+]] = order.f(order.a)
// CHECK:      cal {{.*}} nd#[[C2:[0-9]+]] = order.f(nd#{{[0-9]+}})
// CHECK-NEXT: mul {{.*}} nd#[[M:[0-9]+]] = order.[[T]], nd#[[C2]]
// CHECK-NEXT: ldc {{.*}} nd#[[FOUR:[0-9]+]] = 4
// CHECK-NEXT: add {{.*}} nd#[[AY:[0-9]+]] = order.p, nd#[[FOUR]]
// CHECK-NEXT: lod {{.*}} nd#[[Y:[0-9]+]] = nd#[[AY]]
// CHECK-NEXT: add {{.*}} nd#[[R:[0-9]+]] = nd#[[Y]], nd#[[M]]
// CHECK-NEXT: ret  nd#[[R]]
