// Definitions a unit takes from an included C file are the unit's own: an
// external function or variable that this unit never uses is still
// defined (another unit links with it), unused static ones are not; a C99
// inline definition is defined only in the unit that also declares it
// extern. Two units, each through vorl-cc, vorl-simple and vorl-to-c,
// linked with gcc.
// REQUIRES: vorl-cc, vorl-simple, vorl-to-c
// RUN: rm -rf %t && mkdir %t
// RUN: vorl-cc -DLIBRARY_PART %s -o %t/lib.vorl
// RUN: vorl-cc %s -o %t/main.vorl
// RUN: for u in lib main; do vorl-simple %t/$u.vorl %t/$u.s.vorl > /dev/null && vorl-to-c %t/$u.s.vorl -o %t/$u.c || exit 1; done
// RUN: gcc -std=c99 -O1 -w %t/lib.c %t/main.c -o %t/prog
// RUN: %t/prog | FileCheck %s
// RUN: vorl-dump %t/lib.vorl | FileCheck --check-prefix=LIB %s
// RUN: vorl-dump %t/main.vorl | FileCheck --check-prefix=MAIN %s
// LIB-NOT: unused_helper
// LIB-DAG: `shared_counter' var_sym
// LIB-DAG: PROC P:bump
// LIB-DAG: PROC P:twice
// MAIN: `twice' proc_sym of {{.*}} extern
// MAIN-NOT: PROC P:twice
#include <stdio.h>

#ifdef LIBRARY_PART
#include "Inputs/included-unit.c"
extern int twice(int);
#else
extern int shared_counter;
int bump(void);
inline int twice(int x) { return 2 * x; }

int main(void)
{
    bump();
    // CHECK: 9 18
    printf("%d %d\n", bump(), twice(shared_counter));
    return 0;
}
#endif
