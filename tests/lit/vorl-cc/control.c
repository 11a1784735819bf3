// Structured statements become labels, conditional branches and jumps in
// one flat list; && || ! in conditions branch without computing a truth
// value, and as values set a temporary to 0 or 1; ?: assigns a temporary
// in both arms (a ?: b keeps a in it and tests it once); constant
// conditions make no test; labels nobody jumps to
// are left out; goto reaches user labels by their names.
// REQUIRES: vorl-cc, vorl-dump, vorl-simple
// RUN: vorl-cc %s -o %t.vorl
// RUN: vorl-dump %t.vorl | FileCheck %s
// RUN: vorl-simple %t.vorl > /dev/null

int ifs(int a, int b)
{
    if (a < b && !(b == 3) || a > 10)
        a = 1;
    else
        a = 2;
    return a;
}

// a < b && b != 3 || a > 10: a false first test skips to the third, a
// true second test jumps into the then part.
// CHECK-LABEL: PROC P:ifs
// CHECK:      sl {{.*}} nd#[[LT:[0-9]+]] = ifs.a, ifs.b
// CHECK-NEXT: bfalse  nd#[[LT]], L:ifs.[[THIRD:L[0-9]+]]
// CHECK-NEXT: ldc {{.*}} nd#[[K3:[0-9]+]] = 3
// CHECK-NEXT: seq {{.*}} nd#[[EQ:[0-9]+]] = ifs.b, nd#[[K3]]
// CHECK-NEXT: bfalse  nd#[[EQ]], L:ifs.[[THEN:L[0-9]+]]
// CHECK-NEXT: lab L:ifs.[[THIRD]]
// CHECK-NEXT: ldc {{.*}} nd#[[K10:[0-9]+]] = 10
// CHECK-NEXT: sl {{.*}} nd#[[GT:[0-9]+]] = nd#[[K10]], ifs.a
// CHECK-NEXT: bfalse  nd#[[GT]], L:ifs.[[ELSE:L[0-9]+]]
// CHECK-NEXT: lab L:ifs.[[THEN]]
// CHECK:      ldc {{.*}} ifs.a = 1
// CHECK-NEXT: jmp L:ifs.[[END:L[0-9]+]]
// CHECK-NEXT: lab L:ifs.[[ELSE]]
// CHECK:      ldc {{.*}} ifs.a = 2
// CHECK-NEXT: lab L:ifs.[[END]]

int loops(int n)
{
    int s = 0;
    while (s < n)
        s += 2;
    do
        s--;
    while (s > 50);
    for (;;) {
        if (s == 7)
            break;
        s++;
    }
    while (1) {
        if (s)
            goto out;
        s = 5;
    }
out:
    return s;
}

// CHECK-LABEL: PROC P:loops
// CHECK:      lab L:loops.[[W:L[0-9]+]]
// CHECK:      sl {{.*}} nd#[[C:[0-9]+]] = loops.s, loops.n
// CHECK-NEXT: bfalse  nd#[[C]], L:loops.[[WEND:L[0-9]+]]
// CHECK:      add {{.*}} loops.s = loops.s,
// CHECK-NEXT: jmp L:loops.[[W]]
// CHECK-NEXT: lab L:loops.[[WEND]]
// CHECK-NEXT: lab L:loops.[[DO:L[0-9]+]]
// CHECK:      sub {{.*}} loops.s = loops.s,
// CHECK:      btrue  nd#{{[0-9]+}}, L:loops.[[DO]]
// The endless loops test nothing at their top.
// CHECK-NEXT: mrk
// CHECK-NEXT:   ["line":
// CHECK-NEXT: lab L:loops.[[FOR:L[0-9]+]]
// CHECK-NEXT: mrk
// CHECK:      seq
// CHECK-NEXT: bfalse  nd#{{[0-9]+}}, L:loops.[[NOBRK:L[0-9]+]]
// CHECK:      jmp L:loops.[[FOREND:L[0-9]+]]
// CHECK-NEXT: lab L:loops.[[NOBRK]]
// CHECK:      add {{.*}} loops.s = loops.s,
// CHECK-NEXT: jmp L:loops.[[FOR]]
// CHECK-NEXT: lab L:loops.[[FOREND]]
// CHECK-NEXT: lab L:loops.[[WHILE1:L[0-9]+]]
// CHECK-NEXT: mrk
// CHECK-NEXT:   ["line":
// CHECK-NEXT: mrk
// CHECK-NEXT:   ["line":
// CHECK-NEXT: bfalse  loops.s, L:loops.[[NOGOTO:L[0-9]+]]
// CHECK:      jmp L:loops.out
// CHECK-NEXT: lab L:loops.[[NOGOTO]]
// CHECK:      ldc {{.*}} loops.s = 5
// CHECK-NEXT: jmp L:loops.[[WHILE1]]
// CHECK-NEXT: lab L:loops.out
// CHECK-NOT:  lab
// CHECK:      ret  loops.s

int values(int a, int *p)
{
    int both = a && p;
    return (a > 0 ? a : -a) + both;
}

// A pointer is tested against a null pointer of its own type.
// CHECK-LABEL: PROC P:values
// CHECK:      ldc {{.*}} values.[[T:__t[0-9]+]] = 0
// CHECK-NEXT: bfalse  values.a, L:values.[[F:L[0-9]+]]
// CHECK-NEXT: ldc t:g[[PT:[0-9]+]] (p.64) nd#[[NULL:[0-9]+]] = 0
// CHECK-NEXT: sne {{.*}} nd#[[NE:[0-9]+]] = values.p, nd#[[NULL]]
// CHECK-NEXT: bfalse  nd#[[NE]], L:values.[[F]]
// CHECK-NEXT: ldc {{.*}} values.[[T]] = 1
// CHECK-NEXT: lab L:values.[[F]]
// CHECK-NEXT: cpy {{.*}} values.both = values.[[T]]
// CHECK:      bfalse  nd#{{[0-9]+}}, L:values.[[NEG:L[0-9]+]]
// CHECK-NEXT: cpy {{.*}} values.[[C:__t[0-9]+]] = values.a
// CHECK-NEXT: jmp L:values.[[JOIN:L[0-9]+]]
// CHECK-NEXT: lab L:values.[[NEG]]
// CHECK-NEXT: neg {{.*}} values.[[C]] = values.a
// CHECK-NEXT: lab L:values.[[JOIN]]
// CHECK-NEXT: add {{.*}} nd#[[SUM:[0-9]+]] = values.[[C]], values.both
// CHECK-NEXT: ret  nd#[[SUM]]

int elvis(int *p, int d)
{
    return *p ?: d;
}

// CHECK-LABEL: PROC P:elvis
// CHECK:      lod {{.*}} elvis.[[T:__t[0-9]+]] = elvis.p
// CHECK-NEXT: btrue  elvis.[[T]], L:elvis.[[END:L[0-9]+]]
// CHECK-NEXT: cpy {{.*}} elvis.[[T]] = elvis.d
// CHECK-NEXT: lab L:elvis.[[END]]
// CHECK-NEXT: ret  elvis.[[T]]

int local_labels(int x)
{
    { __label__ out; if (x) goto out; x++; out: ; }
    { __label__ out; if (x > 2) goto out; x += 2; out: ; }
    return ({ __label__ done; int y = x; if (y) goto done; y = 5; done: y; });
}

// Labels local to a block (two of one name) or to a statement expression
// are user labels like the others.
// CHECK-LABEL: PROC P:local_labels
// CHECK:      jmp L:local_labels.out
// CHECK:      lab L:local_labels.out
// CHECK:      jmp L:local_labels.[[OUT2:out_[0-9]+]]
// CHECK:      lab L:local_labels.[[OUT2]]
// CHECK:      jmp L:local_labels.done
// CHECK:      lab L:local_labels.done
