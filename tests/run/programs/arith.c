/* Integer arithmetic at every width: wraparound, division and remainder of
 * negative numbers, shifts, conversions between widths and signedness. */
#include <limits.h>
#include <stdio.h>

/* Prints the results of integer operations, mostly on operands held in variables of main. wrap_add
   adds as unsigned, where overflow wraps by definition, because INT_MAX + 1 computed in int would
   be undefined. */
static int wrap_add(int a, int b) { return (int)((unsigned)a + (unsigned)b); }

int main(void)
{
    volatile int big = INT_MAX;
    /* The list stops at INT_MIN + 1 because INT_MIN / -1 does not fit in an int. */
    int vals[] = {7, -7, 1, -1, 0, 123456789, -98765, INT_MAX, INT_MIN + 1};
    int divs[] = {2, -2, 3, -3, 7, 1000, -1};
    unsigned char uc = 250;
    signed char sc = -100;
    short s = -30000;
    unsigned short us = 65000;
    long long ll = -1234567890123LL;
    unsigned long long ull = 18446744073709551000ULL;
    unsigned u = 4000000000u;
    int i, j;

    for (i = 0; i < (int)(sizeof vals / sizeof vals[0]); i++)
        for (j = 0; j < (int)(sizeof divs / sizeof divs[0]); j++)
            printf("%d/%d=%d %d%%%d=%d\n", vals[i], divs[j], vals[i] / divs[j],
                   vals[i], divs[j], vals[i] % divs[j]);
    printf("wrap %d\n", wrap_add(big, 1));
    /* Each sum is computed in int and then cut to the variable's width: 250 + 10 = 260 is stored
       in uc as 4. */
    uc += 10;
    sc -= 100;
    s -= 10000;
    us += 1000;
    printf("narrow %u %d %d %u\n", uc, sc, s, us);
    printf("mixed %d %u %lld %llu\n", uc * sc, u + 500000000u, ll * 3, ull / 7);
    printf("shifts %d %d %u %u %lld %llu\n", -17 >> 2, 1 << 30, u >> 3, u << 1,
           ll >> 5, ull >> 60);
    printf("bits %x %x %x %x\n", 0xf0f0 & 0x0ff0, 0xf0f0 | 0x0f0f, 0xffff ^ 0x1234, ~0x55);
    printf("convert %d %u %d %lld %u\n", (signed char)300, (unsigned char)-1, (short)70000,
           (long long)u, (unsigned)ll);
    /* Converted to unsigned, -1 becomes the largest value, so the second test gives 0. */
    printf("compare %d %d %d %d\n", -1 < 1, (unsigned)-1 < 1u, uc > sc, ll < (long long)u);
    printf("logic %d %d %d\n", !0, !5, (3 && 0) || (2 && 4));
    return 0;
}
