// Calls with and without results, through a procedure address and through
// a pointer; a call's result used by the next call.
// REQUIRES: vorl-cc
// RUN: vorl-cc %s -o %t.vorl
// RUN: vorl-simple %t.vorl | FileCheck --strict-whitespace --match-full-lines %s

// CHECK-LABEL:Procedure twice:
// CHECK-NEXT:	ldc  (s.32)	t2 = 2
// CHECK-NEXT:	mul  (s.32)	t3 = t2, r1
// CHECK-NEXT:	ret 		t3
// CHECK-LABEL:Procedure noret:
// CHECK-NEXT:	ldc  (s.32)	t1 = 1
// CHECK-NEXT:	ldc  (a.64)	t2 = &twice + 0
// CHECK-NEXT:	call (s.32)	*t2 (t1)
// CHECK-NEXT:	ret 		
// CHECK-LABEL:Procedure chain:
// CHECK-NEXT:	ldc  (a.64)	t2 = &twice + 0
// CHECK-NEXT:	call (s.32)	t3 = *t2 (r1)
// CHECK-NEXT:	ldc  (a.64)	t4 = &twice + 0
// CHECK-NEXT:	call (s.32)	t5 = *t4 (t3)
// CHECK-NEXT:	ret 		t5
// CHECK-LABEL:Procedure indirect:
// CHECK-NEXT:	call (s.32)	t3 = *r1 (r2)
// CHECK-NEXT:	ret 		t3

int twice(int x) { return 2 * x; }
void noret(void) { twice(1); }
int chain(int a) { return twice(twice(a)); }
int indirect(int (*fp)(int), int a) { return fp(a); }
