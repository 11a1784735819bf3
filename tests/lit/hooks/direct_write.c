// A pass that makes a constant load write a variable directly: its output
// lowers again, the new temporary numbered apart from every register the
// file already numbers, and the next run lists the same.
// REQUIRES: vorl-cc
// RUN: vorl-cc %s -o %t.vorl
// RUN: vorl-hook-direct_write %t.vorl %t.b.vorl | FileCheck --strict-whitespace --match-full-lines --check-prefix=HOOK %s
// RUN: vorl-simple %t.b.vorl %t.c.vorl > %t.1
// RUN: FileCheck --strict-whitespace --match-full-lines --check-prefix=AGAIN %s < %t.1
// RUN: vorl-simple %t.c.vorl > %t.2
// RUN: diff %t.1 %t.2
// HOOK-LABEL:Procedure main:
// HOOK-NEXT:	ldc  (s.32)	t3 = 0
// HOOK-NEXT:	cpy  (s.32)	r1 = t3
// HOOK-NEXT:	ldc  (s.32)	r2 = 0
// HOOK-NEXT:	ldc  (a.64)	t4 = &g + 0
// HOOK-NEXT:	str 		*t4 = r2
// HOOK-NEXT:	ldc  (s.32)	t5 = 0
// HOOK-NEXT:	ret 		t5
// AGAIN-LABEL:Procedure main:
// AGAIN-NEXT:	ldc  (s.32)	t3 = 0
// AGAIN-NEXT:	cpy  (s.32)	r1 = t3
// AGAIN-NEXT:	ldc  (s.32)	t6 = 0
// AGAIN-NEXT:	cpy  (s.32)	r2 = t6
// AGAIN-NEXT:	ldc  (a.64)	t4 = &g + 0
// AGAIN-NEXT:	str 		*t4 = r2
// AGAIN-NEXT:	ldc  (s.32)	t5 = 0
// AGAIN-NEXT:	ret 		t5

int g;
int main(void)
{
    int a = 0;
    int b = a;
    g = b;
    return 0;
}
