// Branches: a dense switch (a multiway branch) with fall-through and a
// default, a sparse one (comparisons), negative and 64-bit selectors,
// goto forwards and backwards, loops with break and continue, and the exit
// status of main.
// REQUIRES: vorl-cc, vorl-simple, vorl-to-c
// RUN: vorl-cc %s -o %t.vorl
// RUN: vorl-simple %t.vorl %t.s.vorl > /dev/null
// RUN: vorl-to-c %t.s.vorl -o %t.c
// RUN: gcc -std=c99 -O2 -w %t.c -o %t
// RUN: sh -c '%t; echo "status $?"' | FileCheck %s
#include <stdio.h>

static int dense(int k)
{
    int r = 0;
    switch (k) {
    case -2: r += 1;
    case -1: r += 10; break;
    case 0: r = 100; break;
    case 1:
    case 2: r = 200;
    case 3: r += 3; break;
    case 5: return 5;
    default: r = -1;
    }
    return r;
}

static const char *sparse(long long k)
{
    switch (k) {
    case 7: return "seven";
    case 1000000: return "million";
    case -5000000000LL: return "big negative";
    case 0x100000000LL: return "two to the 32";
    }
    return "none";
}

int main(void)
{
    int k, n = 0;
    for (k = -3; k <= 6; k++) printf("%d ", dense(k));
    printf("\n");
    // CHECK: -1 11 10 100 203 203 3 -1 5 -1
    printf("%s %s %s %s %s\n", sparse(7), sparse(1000000), sparse(-5000000000LL),
           sparse(0x100000000LL), sparse(8));
    // CHECK-NEXT: seven million big negative two to the 32 none
    k = 0;
back:
    k++;
    if (k < 10) goto back;
    goto forward;
    k = 1000;
forward:
    for (;;) {
        if (++n == 3) continue;
        if (n > 6) break;
        k += n;
    }
    printf("%d %d\n", k, n);
    // CHECK-NEXT: 28 7
    return k;
    // CHECK-NEXT: status 28
}
