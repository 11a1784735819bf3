// Switches: dense case values make one multiway branch whose table sends
// the gaps (and, through its default, everything outside the range) to the
// default label, or to the end of the switch when there is none; sparse
// values, few cases or a 64-bit selector make a chain of comparisons. A GNU
// case range fills its part of the table, or is tested by two comparisons.
// break leaves the switch, continue the enclosing loop; cases may fall
// through and may sit inside nested statements.
// REQUIRES: vorl-cc, vorl-dump, vorl-simple
// RUN: vorl-cc %s -o %t.vorl
// RUN: vorl-dump %t.vorl | FileCheck %s
// RUN: vorl-simple %t.vorl > /dev/null

int dense(int d)
{
    switch (d) {
    case -1: return 10;
    case 0: return 11;
    case 2: return 12;
    default: return 13;
    }
}

// CHECK-LABEL: PROC P:dense
// CHECK:      mbr dense.d, low -1, L:dense.[[DEF:L[0-9]+]], (L:dense.[[M1:L[0-9]+]], L:dense.[[Z:L[0-9]+]], L:dense.[[DEF]], L:dense.[[TWO:L[0-9]+]])
// CHECK-NEXT: lab L:dense.[[M1]]
// CHECK:      ldc {{.*}} = 10
// CHECK:      lab L:dense.[[Z]]
// CHECK:      ldc {{.*}} = 11
// CHECK:      lab L:dense.[[TWO]]
// CHECK:      ldc {{.*}} = 12
// CHECK:      lab L:dense.[[DEF]]
// CHECK:      ldc {{.*}} = 13

int no_default(int v, int s)
{
    switch (v + 1) {
    case 1: s += 1;
    case 2: s += 2; break;
    case 3: s = 0;
    }
    return s;
}

// The selector is computed once, straight into the branch.
// CHECK-LABEL: PROC P:no_default
// CHECK:      add {{.*}} nd#[[SEL:[0-9]+]] = no_default.v, nd#{{[0-9]+}}
// CHECK-NEXT: mbr nd#[[SEL]], low 1, L:no_default.[[END:L[0-9]+]], (L:no_default.[[C1:L[0-9]+]], L:no_default.[[C2:L[0-9]+]], L:no_default.[[C3:L[0-9]+]])
// CHECK-NEXT: lab L:no_default.[[C1]]
// CHECK:      add {{.*}} no_default.s = no_default.s,
// CHECK-NEXT: lab L:no_default.[[C2]]
// CHECK:      add {{.*}} no_default.s = no_default.s,
// CHECK:      jmp L:no_default.[[END]]
// CHECK-NEXT: lab L:no_default.[[C3]]
// CHECK:      ldc {{.*}} no_default.s = 0
// CHECK-NEXT: lab L:no_default.[[END]]

int sparse(int v)
{
    switch (v * 2) {
    case 1000: return 1;
    case -100: return 2;
    case 7: return 3;
    }
    return 0;
}

// In value order; the selector lives in a temporary, read by each test.
// CHECK-LABEL: PROC P:sparse
// CHECK:      mul {{.*}} sparse.[[T:__t[0-9]+]] = sparse.v,
// CHECK-NEXT: ldc {{.*}} nd#[[K1:[0-9]+]] = -100
// CHECK-NEXT: seq {{.*}} nd#[[E1:[0-9]+]] = sparse.[[T]], nd#[[K1]]
// CHECK-NEXT: btrue  nd#[[E1]], L:sparse.[[L100:L[0-9]+]]
// CHECK-NEXT: ldc {{.*}} nd#[[K2:[0-9]+]] = 7
// CHECK-NEXT: seq {{.*}} nd#[[E2:[0-9]+]] = sparse.[[T]], nd#[[K2]]
// CHECK-NEXT: btrue  nd#[[E2]], L:sparse.[[L7:L[0-9]+]]
// CHECK-NEXT: ldc {{.*}} nd#[[K3:[0-9]+]] = 1000
// CHECK-NEXT: seq {{.*}} nd#[[E3:[0-9]+]] = sparse.[[T]], nd#[[K3]]
// CHECK-NEXT: btrue  nd#[[E3]], L:sparse.[[L1000:L[0-9]+]]
// CHECK-NEXT: jmp L:sparse.[[OUT:L[0-9]+]]
// CHECK:      lab L:sparse.[[L1000]]
// CHECK:      lab L:sparse.[[L100]]
// CHECK:      lab L:sparse.[[L7]]
// CHECK:      lab L:sparse.[[OUT]]

int wide(long v)
{
    switch (v) {
    case 1: return 1;
    case 2: return 2;
    case 3: return 3;
    case 4: return 4;
    }
    return 0;
}

// CHECK-LABEL: PROC P:wide
// CHECK-NOT:  mbr
// CHECK:      seq {{.*}} = wide.v,
// CHECK-NOT:  mbr
// CHECK:      PROC END

int loop(int n)
{
    int s = 0;
    for (int i = 0; i < n; i++) {
        switch (i & 3) {
        case 0: continue;
        case 1: if (s > 100) { case 2: s++; } break;
        case 3: s += 2;
        }
        s++;
    }
    return s;
}

// continue jumps to the loop's increment, break to the end of the switch;
// case 2 is reached inside the if.
// CHECK-LABEL: PROC P:loop
// CHECK:      mbr nd#{{[0-9]+}}, low 0, L:loop.[[END:L[0-9]+]], (L:loop.[[C0:L[0-9]+]], L:loop.[[C1:L[0-9]+]], L:loop.[[C2:L[0-9]+]], L:loop.[[C3:L[0-9]+]])
// CHECK-NEXT: lab L:loop.[[C0]]
// CHECK:      jmp L:loop.[[CONT:L[0-9]+]]
// CHECK-NEXT: lab L:loop.[[C1]]
// CHECK:      bfalse {{.*}}, L:loop.[[SKIP:L[0-9]+]]
// CHECK-NEXT: lab L:loop.[[C2]]
// CHECK:      lab L:loop.[[SKIP]]
// CHECK:      jmp L:loop.[[END]]
// CHECK-NEXT: lab L:loop.[[C3]]
// CHECK:      lab L:loop.[[END]]
// CHECK:      lab L:loop.[[CONT]]

int ranges(int c)
{
    switch (c) {
    case '0' ... '3': return 1;
    case '5': return 2;
    }
    switch (c) {
    case 1 ... 100000: return 3;
    case -7: return 4;
    }
    return 0;
}

// CHECK-LABEL: PROC P:ranges
// CHECK:      mbr ranges.c, low 48, L:ranges.[[END:L[0-9]+]], (L:ranges.[[R:L[0-9]+]], L:ranges.[[R]], L:ranges.[[R]], L:ranges.[[R]], L:ranges.[[END]], L:ranges.[[FIVE:L[0-9]+]])
// CHECK:      ldc {{.*}} nd#[[M7:[0-9]+]] = -7
// CHECK-NEXT: seq {{.*}} nd#[[E:[0-9]+]] = ranges.c, nd#[[M7]]
// CHECK-NEXT: btrue  nd#[[E]], L:ranges.[[C4:L[0-9]+]]
// CHECK-NEXT: ldc {{.*}} nd#[[LO:[0-9]+]] = 1
// CHECK-NEXT: sle {{.*}} nd#[[GE:[0-9]+]] = nd#[[LO]], ranges.c
// CHECK-NEXT: bfalse  nd#[[GE]], L:ranges.[[NEXT:L[0-9]+]]
// CHECK-NEXT: ldc {{.*}} nd#[[HI:[0-9]+]] = 100000
// CHECK-NEXT: sle {{.*}} nd#[[LE:[0-9]+]] = ranges.c, nd#[[HI]]
// CHECK-NEXT: btrue  nd#[[LE]], L:ranges.[[C3:L[0-9]+]]
// CHECK-NEXT: lab L:ranges.[[NEXT]]
// CHECK-NEXT: jmp
