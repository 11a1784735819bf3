// The meaning of a program survives vorl-cc: compiled natively and through
// vorl-cc and the C back end (directly, and after a pass through the simple
// form), it prints the same. Integer arithmetic and wrap-around in every
// width, signed and unsigned shifts and divisions, floating conversions,
// long double constants, wide constants, initial data of every shape,
// pointers, structures passed and returned by value, unions, switches,
// goto, side effects in operands, static locals and function pointers.
// REQUIRES: vorl-cc, vorl-simple, vorl-to-c
// RUN: rm -rf %t && mkdir %t
// RUN: gcc -std=gnu11 -w %s -o %t/native -lm
// RUN: %t/native > %t/expected
// RUN: vorl-cc %s -o %t/prog.vorl
// RUN: vorl-to-c %t/prog.vorl -o %t/direct.c
// RUN: gcc -std=c99 -O2 -w %t/direct.c -o %t/direct -lm
// RUN: %t/direct > %t/direct.out
// RUN: diff %t/expected %t/direct.out
// RUN: vorl-simple %t/prog.vorl %t/simple.vorl > /dev/null
// RUN: vorl-to-c %t/simple.vorl -o %t/simple.c
// RUN: gcc -std=c99 -O2 -w %t/simple.c -o %t/simple -lm
// RUN: %t/simple > %t/simple.out
// RUN: diff %t/expected %t/simple.out
// RUN: FileCheck %s < %t/simple.out
// CHECK: ranges 19 19 5 20 1 2
// CHECK: fib 6765
#include <stdio.h>
#include <string.h>
#include <stdlib.h>
#include <limits.h>
#include <float.h>

typedef unsigned char u8;
struct S { char c; short s; int i; long l; double d; u8 bytes[5]; };
union U { unsigned u; float f; unsigned char b[4]; };
struct Big { int a[20]; };
enum E { EA = -3, EB, EC = 10, ED };

static int gcount;
static struct S gs = { 'q', -7, 123456, -9876543210L, 3.5, {1, 2, 3} };
static const int primes[] = { 2, 3, 5, 7, 11, 13, 17, 19, 23, 29 };
static char gbuf[32] = "global buffer";
static double dtab[4] = { 0.5, -1.25, 1e10, 1e-10 };
static long long llv = -1234567890123LL;
static unsigned long long ullv = 18446744073709551000ULL;
static struct S *gsp = &gs;
static const char *strs[] = { "a", "bb", "ccc", 0 };
static int matrix[3][3] = { {1, 2, 3}, {4, 5, 6}, {7, 8, 9} };

static int side(int x) { gcount += x; return x; }

static struct Big mkbig(int k) { struct Big b; for (int i = 0; i < 20; i++) b.a[i] = i * k; return b; }
static int sumbig(struct Big b) { int s = 0; for (int i = 0; i < 20; i++) s += b.a[i]; return s; }
static struct S passthru(struct S s) { s.i++; s.bytes[4] = 9; return s; }

static int cmp_desc(const void *a, const void *b) { return *(const int *)b - *(const int *)a; }

static int fib(int n) { return n < 2 ? n : fib(n - 1) + fib(n - 2); }
static long long llfact(int n) { long long r = 1; while (n > 1) r *= n--; return r; }

static void ints(void)
{
    signed char sc = 127; sc++;
    unsigned char uc = 250; uc += 10;
    short sh = -32768; sh--;
    unsigned short us = 0; us--;
    int i = INT_MAX; unsigned u = UINT_MAX; u++;
    long l = LONG_MIN; unsigned long ul = 1; ul <<= 63;
    printf("%d %d %d %d %d %u %ld %lu\n", sc, uc, sh, us, i, u, l, ul);
    int neg = -17;
    printf("%d %d %d %d\n", neg / 5, neg % 5, neg >> 2, (int)((unsigned)neg >> 28));
    printf("%d %d %d\n", 7 / -2, 7 % -2, -7 / 2);
    unsigned a = 0xF0F0F0F0u, b = 0x0FF00FF0u;
    printf("%x %x %x %x %x\n", a & b, a | b, a ^ b, ~a, a >> 4);
    long long x = llv; x = x * 3 + 7; x >>= 3; 
    printf("%lld %llu %lld\n", x, ullv, llfact(20));
    printf("%d %d\n", (int)(char)300, (int)(unsigned char)-1);
    int z = 5; z *= 2 + 3; z -= 1; z /= 3; z %= 5; z <<= 4; z >>= 1; z &= 0x7f; z |= 0x100; z ^= 0x55;
    printf("%d\n", z);
}

static void floats(void)
{
    float f = 1.0f / 3; double d = 2.0 / 3; long double ld = 1.0L / 7;
    printf("%.6f %.12f %.15Lf\n", f, d, ld);
    int i = (int)3.99; int j = (int)-3.99; unsigned u = (unsigned)4e9;
    printf("%d %d %u %.2f %.2f\n", i, j, u, (double)i / 2, (float)(7 / 2));
    double s = 0; for (int k = 0; k < 4; k++) s += dtab[k];
    printf("%g %d %d\n", s, d > f, f == 1.0f / 3);
    ld = ld * 7 - 1; printf("%Lg\n", ld);
    /* long double constants beyond a double's exponents, to the last bit:
     * tiny, subnormal, huge, both signs. */
    long double wide[] = {1e-4000L, LDBL_MAX, -LDBL_MAX, LDBL_MIN, 3.64519953188247460253e-4951L,
                          1.2345678901234567891e-3000L, -9.87654321098765432e2000L};
    for (int k = 0; k < 7; k++) printf("%La ", wide[k] * (ld + 1));
    printf("\n");
}

static void pointers(void)
{
    int arr[10]; for (int i = 0; i < 10; i++) arr[i] = i * i;
    int *p = arr, *q = &arr[9];
    printf("%ld %d %d %d\n", (long)(q - p), *(p + 3), p[4], *q); q--;
    p += 2; ++p; p -= 1;
    printf("%d %d %d\n", *p, p[-1], (int)(q - p));
    char *cp = gbuf; while (*cp) cp++;
    printf("%d %s\n", (int)(cp - gbuf), gbuf + 7);
    int (*row)[3] = matrix; printf("%d %d %d\n", row[1][2], (*(row + 2))[0], matrix[2][2]);
    void *vp = arr; printf("%d\n", *((int *)vp + 5));
    printf("%s %s %d\n", strs[2], *(strs + 1), strs[3] == 0);
    int **pp = &p; **pp = 42; printf("%d\n", arr[2]);
}

static void structs(void)
{
    struct S s = gs, *ps = &s;
    ps->s += 100; s.bytes[1] = 200; gsp->i--;
    struct S t = passthru(s);
    printf("%c %d %d %ld %.1f %d %d %d\n", t.c, t.s, t.i, t.l, t.d, t.bytes[1], t.bytes[4], gs.i);
    union U un; un.f = 1.0f; printf("%x %d\n", un.u, un.b[3]);
    struct Big b = mkbig(3); printf("%d %d\n", sumbig(b), mkbig(2).a[19]);
    struct S arr[3] = { [1] = { .c = 'x', .d = 2.5 } };
    arr[2] = arr[1]; arr[2].i = 5;
    printf("%c %.1f %d %d\n", arr[2].c, arr[2].d, arr[2].i, arr[0].i);
    printf("%d %d\n", (int)sizeof(struct S), (int)sizeof(union U));
}

static int control(int n)
{
    int r = 0;
    for (int i = 0; i < n; i++) {
        switch (i % 6) {
        case 0: r += 1; break;
        case 1: r += 10;
        case 2: r += 100; break;
        case 4: continue;
        default: r -= 1;
        }
        if (r > 500) break;
    }
    int k = 0;
loop:
    if (k < 5) { k++; r += k; goto loop; }
    do { r--; } while (r % 7);
    switch (n) { case 1000: r = -1; break; case -5: r = -2; break; case 77: r += 77; }
    return r;
}

static void sidefx(void)
{
    gcount = 0;
    int a = side(1) + side(2) * side(3);
    int b = (side(4), side(5));
    int c = side(0) && side(100);
    int d = side(6) || side(100);
    int e = side(0) ? side(7) : side(8);
    int arr[5] = {0}; int idx = 0;
    arr[idx++] = 5; arr[idx++] += 3; arr[++idx] = arr[0]++;
    printf("%d %d %d %d %d %d | %d %d %d %d %d\n", a, b, c, d, e, gcount, arr[0], arr[1], arr[2], arr[3], idx);
    int x = 5, y = x++; y += ++x; printf("%d %d\n", x, y);
}

static void misc(void)
{
    enum E e = EB; printf("%d %d %d\n", e, ED, EA + EC);
    _Bool b1 = 5, b2 = 0.0, b3 = (void *)gsp; b2++;
    printf("%d %d %d\n", b1, b2, b3);
    int sorted[10]; memcpy(sorted, primes, sizeof primes);
    qsort(sorted, 10, sizeof(int), cmp_desc);
    for (int i = 0; i < 10; i++) printf("%d%c", sorted[i], i == 9 ? '\n' : ' ');
    int (*fp)(int) = fib; printf("%d %d\n", fp(15), (*fp)(10));
    int *lit = (int[]){ 9, 8, 7 }; printf("%d\n", lit[1] + ((struct S){ .i = 4 }).i);
    static int calls; calls++; printf("%d %s %zu\n", calls, __func__, strlen(gbuf));
    char local[] = "local"; local[0] = 'L'; printf("%s %d\n", local, (int)sizeof local);
    const char *s = &"abc"[1]; printf("%s %c\n", s, "xyz"[2]);
}

/* Case ranges in the selector's own order: an unsigned range past the
 * largest signed value is not empty. */
static int urange(unsigned long long a)
{
    switch (a) {
    case 1000000000000000000ULL ... 9999999999999999999ULL: return 19;
    case 5 ... 7: return 5;
    default: return 20;
    }
}

static int srange(long long a)
{
    switch (a) {
    case -3000000000LL ... 3000000000LL: return 1;
    default: return 2;
    }
}

int main(void)
{
    printf("ranges %d %d %d %d %d %d\n", urange(1000000000000000000ULL),
           urange(9999999999999999999ULL), urange(6), urange(10000000000000000000ULL),
           srange(-2999999999LL), srange(3000000001LL));
    ints(); floats(); pointers(); structs();
    printf("%d %d\n", control(30), control(77));
    sidefx(); misc(); misc();
    printf("fib %d\n", fib(20));
    return 0;
}
