// The four flattening shapes: a spilled variable read (address load and
// load), written (address load and store), a register variable given a
// constant (ldc and cpy), and a copy between memory variables (block copy);
// a branch on a spilled variable loads it first.
// REQUIRES: vorl-cc
// RUN: vorl-cc %s -o %t.vorl
// RUN: vorl-simple %t.vorl | FileCheck --strict-whitespace --match-full-lines %s

// CHECK-LABEL:Procedure f:
// CHECK-NEXT:	ldc  (a.64)	t4 = &v + 0
// CHECK-NEXT:	cpy  (a.64)	r3 = t4
// CHECK-NEXT:	str 		*r3 = r2
// CHECK-NEXT:	ldc  (a.64)	t5 = &v + 0
// CHECK-NEXT:	load (s.32)	t6 = *t5
// CHECK-NEXT:	add  (s.32)	t7 = t6, r2
// CHECK-NEXT:	cpy  (s.32)	r1 = t7
// CHECK-NEXT:	add  (s.32)	t8 = r1, r2
// CHECK-NEXT:	ldc  (a.64)	t9 = &v + 0
// CHECK-NEXT:	str 		*t9 = t8
// CHECK-NEXT:	ldc  (s.32)	t10 = 5
// CHECK-NEXT:	cpy  (s.32)	r1 = t10
// CHECK-NEXT:	ldc  (a.64)	t11 = &sw + 0
// CHECK-NEXT:	ldc  (a.64)	t12 = &sv + 0
// CHECK-NEXT:	mcpy		*t12 = *t11
// CHECK-NEXT:	ldc  (a.64)	t13 = &v + 0
// CHECK-NEXT:	load (s.32)	t14 = *t13
// CHECK-NEXT:	bfls		t14, L1
// CHECK-NEXT:	ldc  (s.32)	t15 = 1
// CHECK-NEXT:	ldc  (a.64)	t16 = &g + 0
// CHECK-NEXT:	str 		*t16 = t15
// CHECK-NEXT:L1:
// CHECK-NEXT:	ret 		r1

int g;
struct s { int a, b; } sv, sw;

int f(int r1, int r2)
{
    int v;
    int *p = &v;
    *p = r2;
    r1 = v + r2;
    v = r1 + r2;
    r1 = 5;
    sv = sw;
    if (v)
        g = 1;
    return r1;
}
