// A program of two translated units: an array of unknown size declared in
// one (`extern int table[];`) and defined in the other is declared without
// a size, so gcc does not take it for an empty object (UBSan's object-size
// check reads the declaration). A structure of no bytes (GNU) stays a
// block: it is passed by value.
// REQUIRES: vorl-cc, vorl-simple, vorl-to-c
// RUN: rm -rf %t && mkdir %t
// RUN: vorl-cc -DDEFINING_PART %s -o %t/def.vorl
// RUN: vorl-cc %s -o %t/use.vorl
// RUN: for u in def use; do vorl-simple %t/$u.vorl %t/$u.s.vorl > /dev/null && vorl-to-c %t/$u.s.vorl -o %t/$u.c || exit 1; done
// RUN: FileCheck --check-prefix=DECL %s < %t/use.c
// DECL: extern unsigned char table[] __attribute__((aligned(4)));
// RUN: gcc -std=c99 -O1 -w -fsanitize=undefined -fno-sanitize-recover %t/def.c %t/use.c -o %t/prog
// RUN: %t/prog | FileCheck %s
// CHECK: 1 3 6
#include <stdio.h>

struct none { unsigned char b[0]; };

#ifdef DEFINING_PART
int table[] = {1, 2, 3};
struct none nothing;
int count_none(struct none n) { (void)n; return 1; }
#else
extern int table[];
extern struct none nothing;
int count_none(struct none n);

int main(void)
{
    printf("%d %d %d\n", table[0], table[2], table[0] + table[1] + table[2] + count_none(nothing) - 1);
    return 0;
}
#endif
