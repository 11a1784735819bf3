// Constants: the largest unsigned 32-bit value prints as -1, a constant of
// a 64-bit type keeps its whole value (one ldc, written back unchanged),
// floats print with six decimals, addresses of globals and string literals
// are symbol constants.
// REQUIRES: vorl-cc
// RUN: vorl-cc %s -o %t.vorl
// RUN: vorl-simple %t.vorl %t.b.vorl | FileCheck --strict-whitespace --match-full-lines %s
// RUN: vorl-dump %t.b.vorl | FileCheck --check-prefix=DUMP %s

// CHECK-LABEL:Procedure big:
// CHECK-NEXT:	ldc  (u.32)	t1 = -1
// CHECK-NEXT:	ret 		t1
// CHECK-LABEL:Procedure wide:
// CHECK-NEXT:	ldc  (s.64)	t1 = 4294967296
// CHECK-NEXT:	ret 		t1
// CHECK-LABEL:Procedure scaled:
// CHECK-NEXT:	ldc  (s.64)	t2 = 4886718345
// CHECK-NEXT:	mul  (s.64)	t3 = r1, t2
// CHECK-NEXT:	ret 		t3
// CHECK-LABEL:Procedure ubig:
// CHECK-NEXT:	ldc  (u.64)	t1 = 4294967295
// CHECK-NEXT:	ret 		t1
// CHECK-LABEL:Procedure umax:
// CHECK-NEXT:	ldc  (u.64)	t1 = -1
// CHECK-NEXT:	ret 		t1
// CHECK-LABEL:Procedure lmin:
// CHECK-NEXT:	ldc  (s.64)	t1 = -9223372036854775808
// CHECK-NEXT:	ret 		t1
// DUMP: ldc t:g{{[0-9]+}} (u.32) nd#{{[0-9]+}} = -1
// DUMP: ldc t:g{{[0-9]+}} (i.64) nd#{{[0-9]+}} = 4294967296
// DUMP: ldc t:g{{[0-9]+}} (i.64) nd#{{[0-9]+}} = 4886718345
// DUMP: ldc t:g{{[0-9]+}} (u.64) nd#{{[0-9]+}} = 4294967295
// DUMP: ldc t:g{{[0-9]+}} (u.64) nd#{{[0-9]+}} = 18446744073709551615
// DUMP: ldc t:g{{[0-9]+}} (i.64) nd#{{[0-9]+}} = -9223372036854775808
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
long scaled(long x) { return x * 0x123456789L; }
unsigned long ubig(void) { return 4294967295UL; }
unsigned long umax(void) { return 0xFFFFFFFFFFFFFFFFUL; }
long lmin(void) { return -9223372036854775807L - 1; }
double fl(double x) { return x * 2.5; }
const char *str(void) { return "hi"; }
int neg(void) { return -7; }
