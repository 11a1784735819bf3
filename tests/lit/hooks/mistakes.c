// The checker names each of a pass writer's usual mistakes where it was
// made: the procedure, the instruction's position, the C source line it
// came from and its printed line. The hook makes the mistake, prints the
// checker's report and undoes it; after that every procedure is sound.
// REQUIRES: vorl-cc
// RUN: vorl-cc %s -o %t.vorl
// RUN: vorl-hook-mistakes %t.vorl | sed -e 's|[^ (]*/mistakes\.c:|mistakes.c:|' \
// RUN:   | FileCheck --strict-whitespace --match-full-lines %s

int jump_nowhere(int x)
{
    return x;
}

int narrow_add(int a, int b)
{
    int c = a * b;
    return a + c;
}

int temp_across_label(int a)
{
    return a - 1;
}

// CHECK-LABEL:Procedure jump_nowhere:
// CHECK-NEXT:jump_nowhere: instruction 1 (near mistakes.c:12): branch to label [[L:L[0-9]+]], which is never placed
// CHECK-NEXT:	jmp 		[[L]]
// CHECK-NEXT:jump_nowhere: ok
// CHECK-LABEL:Procedure narrow_add:
// CHECK-NEXT:narrow_add: instruction 3 (mistakes.c:18): first source r1 has type (s.32), 32 bits, where add  (s.8) needs 8
// CHECK-NEXT:	add  (s.8)	[[T:t[0-9]+]] = r1, r3
// CHECK-NEXT:narrow_add: instruction 3 (mistakes.c:18): second source r3 has type (s.32), 32 bits, where add  (s.8) needs 8
// CHECK-NEXT:	add  (s.8)	[[T]] = r1, r3
// CHECK-NEXT:narrow_add: instruction 3 (mistakes.c:18): destination [[T]] has type (s.32), 32 bits, where add  (s.8) needs 8
// CHECK-NEXT:	add  (s.8)	[[T]] = r1, r3
// CHECK-NEXT:narrow_add: ok
// CHECK-LABEL:Procedure temp_across_label:
// CHECK-NEXT:temp_across_label: instruction 3 (mistakes.c:23): temporary [[U:t[0-9]+]] (defined by instruction 1) used across label L{{[0-9]+}} at instruction 2: a temporary lives only within its block
// CHECK-NEXT:	sub  (s.32)	t{{[0-9]+}} = r1, [[U]]
// CHECK-NEXT:temp_across_label: ok
