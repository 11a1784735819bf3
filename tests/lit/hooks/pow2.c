// The first pass of docs/first-pass.md: a multiplication by a power of two
// becomes a shift, other multiplications stay, and the rewritten program
// reads back with the shift. It is also the program the walk-through runs
// (hence main) and the one the installed kit's test builds and counts.
// REQUIRES: vorl-cc
// RUN: vorl-cc %s -o %t.vorl
// RUN: vorl-hook-pow2 %t.vorl %t.b.vorl | FileCheck --check-prefix=HOOK %s
// RUN: vorl-simple %t.b.vorl | FileCheck --strict-whitespace --match-full-lines %s
// HOOK: Procedure scale: 2 reduced
// CHECK-LABEL:Procedure scale:
// CHECK-NEXT:	ldc  (s.32)	t{{[0-9]+}} = 3
// CHECK-NEXT:	lsl  (s.32)	t{{[0-9]+}} = r1, t{{[0-9]+}}
// CHECK-NEXT:	ldc  (s.32)	t{{[0-9]+}} = 3
// CHECK-NEXT:	mul  (s.32)	t{{[0-9]+}} = r1, t{{[0-9]+}}
// CHECK-NEXT:	add  (s.32)	t{{[0-9]+}} = t{{[0-9]+}}, t{{[0-9]+}}
// CHECK-NEXT:	ldc  (s.32)	t{{[0-9]+}} = 4
// CHECK-NEXT:	lsl  (s.32)	t{{[0-9]+}} = t{{[0-9]+}}, t{{[0-9]+}}
// CHECK-NEXT:	ret 		t{{[0-9]+}}

#include <stdio.h>

int scale(int x)
{
    return (x * 8 + x * 3) * 16;
}

int main(void)
{
    printf("%d\n", scale(5));
    return 0;
}
