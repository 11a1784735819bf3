// Lowering a file written by an earlier run keeps every register number:
// parameters, locals and temporaries alike.
// REQUIRES: vorl-cc
// RUN: vorl-cc %s -o %t.vorl
// RUN: vorl-simple %t.vorl %t.b.vorl > %t.first
// RUN: vorl-simple %t.b.vorl > %t.second
// RUN: diff %t.first %t.second
// RUN: FileCheck --strict-whitespace --match-full-lines %s < %t.second
// CHECK-LABEL:Procedure mix:
// CHECK-NEXT:	ldc  (s.32)	t4 = 3
// CHECK-NEXT:	mul  (s.32)	t5 = t4, r1
// CHECK-NEXT:	add  (s.32)	t6 = t5, r2
// CHECK-NEXT:	cpy  (s.32)	r3 = t6
// CHECK-NEXT:	ret 		r3

int mix(int a, int b)
{
    int c = 3 * a + b;
    return c;
}
