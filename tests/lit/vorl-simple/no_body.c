// A procedure declared but defined nowhere has no body to lower: nothing is
// printed or written for it, and the run completes.
// REQUIRES: vorl-cc
// RUN: vorl-cc %s -o %t.vorl
// RUN: vorl-simple %t.vorl %t.b.vorl | FileCheck %s
// RUN: vorl-simple %t.b.vorl | FileCheck %s
// CHECK-NOT: Procedure declared
// CHECK-NOT: Procedure external
// CHECK: Procedure main:
// CHECK-NOT: Procedure

static int declared(void);
int external(void);

int main(void)
{
    return 0;
}
