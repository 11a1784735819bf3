// Reads of a copied variable read its source while neither is written,
// across blocks; a copy into a temporary goes to its user.
// RUN: vorl-cc %s -o %t.vorl
// RUN: vorl-opt -verify-each -load %passes/copyprop.so -pass copyprop %t.vorl %t.out.vorl > /dev/null
// RUN: vorl-simple %t.out.vorl | FileCheck %s

// CHECK-LABEL: Procedure copies:
// CHECK: cpy  (s.32) [[B:r[0-9]+]] = [[A:r1]]
// CHECK: add  (s.32) {{t[0-9]+}} = [[A]], [[A]]
// CHECK: L1:
// CHECK-NEXT: mul  (s.32) {{t[0-9]+}} = [[A]], [[B]]
// CHECK: ret
int copies(int a, int n)
{
    int b = a;
    int s = b + b;
    if (n)
        a = n;
    return s + a * b;
}
