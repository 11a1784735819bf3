// Integer semantics of the back end: wraparound, shift counts modulo the
// operation width, the most negative number divided by -1, truncating
// division and remainder, logical and arithmetic right shifts, narrow
// types. The operands are locals holding constants, so that gcc -O2 sees
// them: C code that relied on signed overflow or long shifts would be
// folded by C's rules (x + 1 > x as 1, 1 << 33 as 0) instead of VORL's.
// REQUIRES: vorl-cc, vorl-simple, vorl-to-c
// RUN: vorl-cc %s -o %t.vorl
// RUN: vorl-simple %t.vorl %t.s.vorl > /dev/null
// RUN: vorl-to-c %t.s.vorl -o %t.c
// RUN: gcc -std=c99 -O2 -w %t.c -o %t
// RUN: %t | FileCheck %s
#include <limits.h>
#include <stdio.h>

int main(void)
{
    int big = INT_MAX, small = INT_MIN, minus1 = -1, count = 33, two = 2;
    long long bigll = LLONG_MAX, smallll = LLONG_MIN, count64 = 65;
    unsigned char uc = 200;
    signed char sc = -128;

    // CHECK: wrap -2147483648 2147483647 -2 -9223372036854775808 0
    printf("wrap %d %d %d %lld %d\n", big + 1, small - 1, big * 2, bigll + 1, big + 1 > big);
    // CHECK-NEXT: minus1 -2147483648 0 -9223372036854775808 0 -2147483648
    printf("minus1 %d %d %lld %lld %d\n", small / minus1, small % minus1, smallll / minus1,
           smallll % minus1, -small);
    // CHECK-NEXT: shift 2 2 -2147483648 4 1
    printf("shift %d %lld %d %u %d\n", 1 << count, 1LL << count64, 1 << (count - 2),
           8u >> count, (int)((unsigned)minus1 >> (count - 2)));
    // CHECK-NEXT: asr -1 -4 1073741823
    printf("asr %d %d %d\n", minus1 >> 5, -13 >> two, big >> 1);
    // CHECK-NEXT: div -3 -1 3 1 -3 1
    printf("div %d %d %d %d %d %d\n", -7 / two, -7 % two, 7 / two, 7 % -two, 7 / -two, 7 % two);
    // CHECK-NEXT: unsigned 2147483647 4294967295 1
    printf("unsigned %u %u %d\n", 4294967294u / (unsigned)two, 0u - (unsigned)-minus1,
           4294967295u % (unsigned)two);
    // CHECK-NEXT: narrow 144 128 -56 0
    printf("narrow %d %d %d %d\n", (unsigned char)(uc + 200), (unsigned char)-sc,
           (signed char)uc, (signed char)(sc + sc));
    // CHECK-NEXT: compare 1 0 1 0
    printf("compare %d %d %d %d\n", minus1 < 1, (unsigned)minus1 < 1u, sc < uc, uc < sc);
    return 0;
}
