// Pure expressions of values the loop does not write are computed once in
// a preheader before the header's label; loads, divisions and anything
// reading a variable the loop writes stay in the loop.
// RUN: vorl-cc %s -o %t.vorl
// RUN: vorl-opt -verify-each -load %passes/licm.so -pass licm %t.vorl %t.out.vorl > /dev/null
// RUN: vorl-simple %t.out.vorl | FileCheck %s

// CHECK-LABEL: Procedure invariant:
// CHECK: mul  (s.32) [[T:t[0-9]+]] = r2, r3
// CHECK-NEXT: cpy  (s.32) [[M:r[0-9]+]] = [[T]]
// CHECK: L[[HEAD:[0-9]+]]:
// CHECK-NOT: mul  (s.32)
// CHECK: load
// CHECK: div
// CHECK: add  (s.32) {{t[0-9]+}} = {{[rt][0-9]+}}, [[M]]
// CHECK: jmp L[[HEAD]]
int invariant(int *p, int a, int b, int n)
{
    int s = 0, i;
    for (i = 0; i < n; i++)
        s = s + p[i] / a + a * b;
    return s;
}

// CHECK-LABEL: Procedure stays:
// CHECK: L[[HEAD:[0-9]+]]:
// CHECK: load (s.32) {{t[0-9]+}} = *r2
// CHECK: jmp L[[HEAD]]
int stays(int *p, int *q, int n)
{
    int s = 0, i;
    for (i = 0; i < n; i++) {
        s = s + *q;
        *p = s;
    }
    return s;
}

// A call's address stays an ldc of the procedure (a direct call).
// CHECK-LABEL: Procedure calls:
// CHECK: L[[HEAD:[0-9]+]]:
// CHECK: ldc  (a.64) [[F:t[0-9]+]] = &stays + 0
// CHECK-NEXT: call (s.32) *[[F]]
// CHECK: jmp L[[HEAD]]
void calls(int *p, int n)
{
    for (int i = 0; i < n; i++)
        stays(p, p, i);
}

// A conversion of a floating value stays where the loop runs it.
// CHECK-LABEL: Procedure converts:
// CHECK: L[[HEAD:[0-9]+]]:
// CHECK: cvt  (s.32) {{t[0-9]+}} = r1
// CHECK: jmp L[[HEAD]]
int converts(double d, int n)
{
    int s = 0;
    for (int i = 0; i < n; i++)
        if (i > 100)
            s = s + (int)d;
    return s;
}
