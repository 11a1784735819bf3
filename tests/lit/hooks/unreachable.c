// A hook that deletes instructions: what follows a return up to the next
// label is gone from the written program.
// REQUIRES: vorl-cc
// RUN: vorl-cc %s -o %t.vorl
// RUN: vorl-hook-unreachable %t.vorl %t.b.vorl | FileCheck --check-prefix=HOOK %s
// RUN: vorl-simple %t.b.vorl | FileCheck --strict-whitespace --match-full-lines %s
// HOOK: Procedure after: 3 removed
// CHECK-LABEL:Procedure after:
// CHECK-NEXT:	ret 		r1
// CHECK-EMPTY:

int after(int x)
{
    return x;
    x = 2;
}
