// Unreachable blocks, jumps to the next label, unused labels and values no
// path reads go; calls, stores, volatile accesses and divisions stay.
// RUN: vorl-cc %s -o %t.vorl
// RUN: vorl-opt -verify-each -load %passes/dce.so -pass dce %t.vorl %t.out.vorl > /dev/null
// RUN: vorl-simple %t.out.vorl | FileCheck %s
int g(int);
volatile int v;

// CHECK-LABEL: Procedure dead:
// CHECK-NEXT: ldc  (a.64) [[V:t[0-9]+]] = &v + 0
// CHECK-NEXT: load (s.32) *[[V]]
// CHECK-NEXT: ldc  (a.64) [[G:t[0-9]+]] = &g + 0
// CHECK-NEXT: call (s.32) *[[G]] (r1)
// CHECK-NEXT: div  (s.32) r1, r2
// CHECK-NEXT: ldc  (s.32) [[T:t[0-9]+]] = 7
// CHECK-NEXT: str *r3 = [[T]]
// CHECK-NEXT: ret r1
int dead(int a, int b, int *p)
{
    int unused = a * b + 3;
    int x = v;
    int y = g(a);
    int z = a / b;
    *p = 7;
    goto out;
    a = a + 1;
out:
    return a;
}
