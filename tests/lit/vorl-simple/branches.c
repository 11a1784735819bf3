// Control flow: a dense switch becomes a multiway branch, a sparse one
// comparisons; loops become labels and branches.
// REQUIRES: vorl-cc
// RUN: vorl-cc %s -o %t.vorl
// RUN: vorl-simple %t.vorl | FileCheck --strict-whitespace --match-full-lines %s

// CHECK-LABEL:Procedure sel:
// CHECK-NEXT:	mbr 		r1 (0 to 2), L4, (L3, L2, L1)
// CHECK-NEXT:L3:
// CHECK-NEXT:	ldc  (s.32)	t2 = 1
// CHECK-NEXT:	ret 		t2
// CHECK-NEXT:L2:
// CHECK-NEXT:	ldc  (s.32)	t3 = 5
// CHECK-NEXT:	ret 		t3
// CHECK-NEXT:L1:
// CHECK-NEXT:	ldc  (s.32)	t4 = 7
// CHECK-NEXT:	ret 		t4
// CHECK-NEXT:L4:
// CHECK-NEXT:	ldc  (s.32)	t5 = 0
// CHECK-NEXT:	ret 		t5
// CHECK-LABEL:Procedure sparse:
// CHECK-NEXT:	ldc  (s.32)	t2 = -100
// CHECK-NEXT:	seq  (s.32)	t3 = r1, t2
// CHECK-NEXT:	btru		t3, L2
// CHECK-NEXT:	ldc  (s.32)	t4 = 1000
// CHECK-NEXT:	seq  (s.32)	t5 = r1, t4
// CHECK-NEXT:	btru		t5, L1
// CHECK-NEXT:	jmp 		L3
// CHECK-NEXT:L2:
// CHECK-NEXT:	ldc  (s.32)	t6 = 1
// CHECK-NEXT:	ret 		t6
// CHECK-NEXT:L1:
// CHECK-NEXT:	ldc  (s.32)	t7 = 2
// CHECK-NEXT:	ret 		t7
// CHECK-NEXT:L3:
// CHECK-NEXT:	ldc  (s.32)	t8 = 0
// CHECK-NEXT:	ret 		t8
// CHECK-LABEL:Procedure loop:
// CHECK-NEXT:	ldc  (s.32)	t3 = 0
// CHECK-NEXT:	cpy  (s.32)	r2 = t3
// CHECK-NEXT:L1:
// CHECK-NEXT:	ldc  (s.32)	t4 = 0
// CHECK-NEXT:	sl   (s.32)	t5 = t4, r1
// CHECK-NEXT:	bfls		t5, L2
// CHECK-NEXT:	add  (s.32)	t6 = r2, r1
// CHECK-NEXT:	cpy  (s.32)	r2 = t6
// CHECK-NEXT:	ldc  (s.32)	t7 = 1
// CHECK-NEXT:	sub  (s.32)	t8 = r1, t7
// CHECK-NEXT:	cpy  (s.32)	r1 = t8
// CHECK-NEXT:	jmp 		L1
// CHECK-NEXT:L2:
// CHECK-NEXT:	ret 		r2

int sel(int x)
{
    switch (x) {
    case 0: return 1;
    case 1: return 5;
    case 2: return 7;
    }
    return 0;
}

int sparse(int x)
{
    switch (x) {
    case -100: return 1;
    case 1000: return 2;
    }
    return 0;
}

int loop(int n)
{
    int s = 0;
    while (n > 0) {
        s += n;
        n--;
    }
    return s;
}
