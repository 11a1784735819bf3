// A repeated computation in a block reads the variable that holds its
// value, or the first one is kept in a new variable when it costs two
// instructions or more; a write of an operand makes a new value.
// RUN: vorl-cc %s -o %t.vorl
// RUN: vorl-opt -verify-each -load %passes/lvn.so -pass lvn %t.vorl %t.out.vorl > /dev/null
// RUN: vorl-simple %t.out.vorl | FileCheck %s

// CHECK-LABEL: Procedure held:
// CHECK: add  (s.32) [[T:t[0-9]+]] = r1, r2
// CHECK-NEXT: cpy  (s.32) [[X:r[0-9]+]] = [[T]]
// CHECK-NEXT: mul  (s.32) {{t[0-9]+}} = [[X]], [[X]]
// CHECK-NOT: add
// CHECK: ret
int held(int a, int b)
{
    int x = a + b;
    return x * (b + a);
}

// CHECK-LABEL: Procedure kept:
// CHECK: mul  (s.32) [[T:t[0-9]+]] = r1, {{t[0-9]+}}
// CHECK-NEXT: cpy  (s.32) [[K:r[0-9]+]] = [[T]]
// CHECK: str *r3 = [[K]]
// CHECK-NOT: mul
// CHECK: str {{.*}} = [[K]]
// CHECK: add
// CHECK: mul
// CHECK: ret
void kept(int a, int b, int *p)
{
    p[0] = a * 12;
    p[1] = a * 12;
    a = a + b;
    p[2] = a * 12;
}

// A direct call stays direct though a variable holds the procedure.
// CHECK-LABEL: Procedure direct:
// CHECK: call (s.32) {{t[0-9]+}} = *{{r[0-9]+}}
// CHECK: ldc  (a.64) [[F:t[0-9]+]] = &held + 0
// CHECK-NEXT: call (s.32) {{t[0-9]+}} = *[[F]]
int direct(int a)
{
    int (*f)(int, int) = held;
    return f(a, a) + held(a, a);
}
