// The first path through the tools: a function with locals, arithmetic, a
// call of printf and a return, written by vorl-cc, read back by vorl-dump,
// written again unchanged by the library alone, and lowered by vorl-simple.
// REQUIRES: vorl-cc, vorl-dump, vorl-simple
// RUN: rm -rf %t && mkdir %t
// RUN: vorl-cc %s -o %t/basic.vorl
// RUN: vorl-dump %t/basic.vorl | FileCheck %s
// RUN: cd %t && vorl-dump -o copy.vorl basic.vorl > before.txt
// RUN: cd %t && vorl-dump copy.vorl > after.txt
// RUN: cd %t && grep -v -e history -e '^VORL file' -e '^File symbol table' before.txt > before.cmp
// RUN: cd %t && grep -v -e history -e '^VORL file' -e '^File symbol table' after.txt > after.cmp
// RUN: cmp %t/before.cmp %t/after.cmp
// RUN: vorl-simple %t/basic.vorl %t/lowered.vorl | FileCheck --check-prefix=SIMPLE %s
// RUN: vorl-dump %t/lowered.vorl > /dev/null
#include <stdio.h>

int scale(int a, int b)
{
    int c = a + b;
    return c * 3;
}

int main(void)
{
    int x = scale(2, 5);
    printf("x = %d\n", x);
    return 0;
}

// The target is the host's LP64 ABI.
// CHECK:      long type:       size = 64, align = 64
// CHECK:      ptr type:        size = 64, align = 64
// CHECK:      Pointer difference type = 3 (see C_types enum)

// printf is an external procedure with its varargs type; the string is an
// unnamed array of the file with its characters as initial data.
// CHECK:      t:g[[INT:[0-9]+]]: int signed 32
// CHECK:      t:g[[PRINTF_T:[0-9]+]]: function (t:g{{[0-9]+}}, ...) returns t:g[[INT]]
// CHECK:      `printf' proc_sym of t:g[[PRINTF_T]]; C extern userdef
// CHECK:      `scale' proc_sym of t:g{{[0-9]+}}; C userdef
// CHECK:      File symbol table:
// CHECK:      `__str1' var_sym with t:g{{[0-9]+}};
// CHECK:      __str1 align=8
// CHECK-NEXT:   ["multi_init": 8 120 32 61 32 37 100 10]
// CHECK:      ["source_file_name": "{{.*}}basic.c"]

// CHECK-LABEL: PROC P:scale
// CHECK:      `a' var_sym with t:g[[INT]]; param userdef
// CHECK:      `b' var_sym with t:g[[INT]]; param userdef
// CHECK:      `c' var_sym with t:g[[INT]]; userdef
// CHECK:      Parameters:
// CHECK-NEXT:   scale.a
// CHECK-NEXT:   scale.b
// CHECK:      mrk
// CHECK-NEXT:   ["line": 19 "{{.*}}basic.c"]
// CHECK-NEXT: add t:g[[INT]] (i.32) scale.c = scale.a, scale.b
// CHECK-NEXT: mrk
// CHECK-NEXT:   ["line": 20 "{{.*}}basic.c"]
// CHECK-NEXT: ldc t:g[[INT]] (i.32) nd#[[THREE:[0-9]+]] = 3
// CHECK-NEXT: mul t:g[[INT]] (i.32) nd#[[MUL:[0-9]+]] = scale.c, nd#[[THREE]]
// CHECK-NEXT: ret  nd#[[MUL]]
// CHECK-NEXT: PROC END

// The arguments come first, then the procedure's address.
// CHECK-LABEL: PROC P:main
// CHECK:      ldc t:g[[INT]] (i.32) nd#[[TWO:[0-9]+]] = 2
// CHECK-NEXT: ldc t:g[[INT]] (i.32) nd#[[FIVE:[0-9]+]] = 5
// CHECK-NEXT: ldc {{.*}} nd#[[SCALE:[0-9]+]] = <P:scale,0>
// CHECK-NEXT: cal t:g[[INT]] (i.32) main.x = nd#[[SCALE]](nd#[[TWO]], nd#[[FIVE]])
// CHECK:      ldc {{.*}} nd#[[STR:[0-9]+]] = <__str1,0>
// CHECK-NEXT: ldc {{.*}} nd#[[PF:[0-9]+]] = <P:printf,0>
// CHECK-NEXT: cal t:g[[INT]] (i.32) <nullop> = nd#[[PF]](nd#[[STR]], main.x)
// CHECK:      ldc t:g[[INT]] (i.32) nd#[[ZERO:[0-9]+]] = 0
// CHECK-NEXT: ret  nd#[[ZERO]]
// CHECK-NEXT: PROC END

// SIMPLE-LABEL: Procedure scale:
// SIMPLE-NEXT:  add  (s.32) t4 = r1, r2
// SIMPLE-NEXT:  cpy  (s.32) r3 = t4
// SIMPLE-NEXT:  ldc  (s.32) t5 = 3
// SIMPLE-NEXT:  mul  (s.32) t6 = r3, t5
// SIMPLE-NEXT:  ret t6
// SIMPLE-LABEL: Procedure main:
// SIMPLE:       call (s.32) t{{[0-9]+}} = *t{{[0-9]+}} (t{{[0-9]+}}, t{{[0-9]+}})
// SIMPLE:       call (s.32) *t{{[0-9]+}} (t{{[0-9]+}}, r1)
