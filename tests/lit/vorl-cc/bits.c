// The GNU builtins that count and move bits (bswap, popcount, parity, clz,
// ctz, ffs, clrsb, in every width) become shifts, masks and adds: over values
// with bits at both ends of each width, and arguments with side effects
// (evaluated once), they agree with the native build, directly and after a
// pass through the simple form. Library builtins beside them call their
// library functions.
// REQUIRES: vorl-cc, vorl-simple, vorl-to-c
// RUN: rm -rf %t && mkdir %t
// RUN: gcc -std=gnu11 -w %s -o %t/native
// RUN: %t/native > %t/expected
// RUN: vorl-cc %s -o %t/prog.vorl
// RUN: vorl-to-c %t/prog.vorl -o %t/direct.c
// RUN: gcc -std=c99 -O2 -w %t/direct.c -o %t/direct
// RUN: %t/direct > %t/direct.out
// RUN: diff %t/expected %t/direct.out
// RUN: vorl-simple %t/prog.vorl %t/simple.vorl > /dev/null
// RUN: vorl-to-c %t/simple.vorl -o %t/simple.c
// RUN: gcc -std=c99 -O2 -w %t/simple.c -o %t/simple
// RUN: %t/simple > %t/simple.out
// RUN: diff %t/expected %t/simple.out
// RUN: FileCheck %s < %t/simple.out
#include <stdio.h>

static unsigned long long vals[] = {
    1, 2, 3, 6, 40, 0x80, 0xff, 0x1234, 0x8000, 0x80000000u, 0xffffffffu, 0x12345678u,
    0x100000000ull, 1ull << 40, 0x8000000000000000ull, 0xffffffffffffffffull,
    0x0123456789abcdefull};

int main(void)
{
    unsigned k;
    long sum = 0;
    for (k = 0; k < sizeof vals / sizeof vals[0]; k++) {
        unsigned long long v = vals[k];
        unsigned u = (unsigned)v;
        printf("%llx: %x %x %llx | %d %d %d | %d %d %d |", v,
               (unsigned)__builtin_bswap16((unsigned short)v), __builtin_bswap32(u),
               (unsigned long long)__builtin_bswap64(v), __builtin_popcount(u),
               __builtin_popcountl((unsigned long)v), __builtin_popcountll(v),
               __builtin_parity(u), __builtin_parityl(v), __builtin_parityll(v));
        if (u) printf(" %d %d", __builtin_clz(u), __builtin_ctz(u));
        printf(" %d %d %d %d", __builtin_clzl(v), __builtin_ctzll(v), __builtin_ffs((int)u),
               __builtin_ffsll((long long)v));
        printf(" %d %d %d %d", __builtin_clrsb((int)u), __builtin_clrsbl((long)v),
               __builtin_clrsbll(~(long long)v), __builtin_clrsb(-(int)u));
        sum += __builtin_popcount(u++) + __builtin_ffsl((long)v);
        printf(" %u\n", u);
    }
    // CHECK: 123456789abcdef: efcd efcdab89 efcdab8967452301 | 20 32 32 | 0 0 0 | 0 0 7 0 1 1 0 6 6 0 2309737968
    // CHECK: 0 0 336
    printf("%d %d %ld\n", __builtin_ffs(0), __builtin_popcount(0), sum);
    char buf[8];
    __builtin_memcpy(buf, "abc", 4);
    // CHECK: library 3 abc
    printf("library %d %s\n", (int)__builtin_strlen(buf), buf);
    return 0;
}
