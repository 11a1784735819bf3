// Constants: the largest unsigned 32-bit value prints as -1, wider ones
// are built from 32-bit pieces, floats print with six decimals, addresses
// of globals and string literals are symbol constants.
// REQUIRES: vorl-cc
// RUN: vorl-cc %s -o %t.vorl
// RUN: vorl-simple %t.vorl | FileCheck --strict-whitespace --match-full-lines %s

// CHECK-LABEL:Procedure big:
// CHECK-NEXT:	ldc  (u.32)	t1 = -1
// CHECK-NEXT:	ret 		t1
// CHECK-LABEL:Procedure wide:
// CHECK-NEXT:	ldc  (s.64)	t1 = 65536
// CHECK-NEXT:	ldc  (s.32)	t2 = 16
// CHECK-NEXT:	lsl  (s.64)	t3 = t1, t2
// CHECK-NEXT:	ret 		t3
// CHECK-LABEL:Procedure fl:
// CHECK-NEXT:	ldc  (f.64)	t2 = 2.500000
// CHECK-NEXT:	mul  (f.64)	t3 = r1, t2
// CHECK-NEXT:	ret 		t3
// CHECK-LABEL:Procedure str:
// CHECK-NEXT:	ldc  (a.64)	t1 = &__str1 + 0
// CHECK-NEXT:	ret 		t1
// CHECK-LABEL:Procedure neg:
// CHECK-NEXT:	ldc  (s.32)	t1 = -7
// CHECK-NEXT:	ret 		t1

unsigned big(void) { return 4294967295u; }
long wide(void) { return 4294967296L; }
double fl(double x) { return x * 2.5; }
const char *str(void) { return "hi"; }
int neg(void) { return -7; }
