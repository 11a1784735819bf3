/* Builtins that no C library exports as functions: __builtin_powi (with a
 * function of the program's own called powi, which it must not call) and
 * __builtin_nans, whose payload and sign must survive. */
#include <stdio.h>
#include <string.h>

static int powi_calls;

double powi(double x, int n)
{
    powi_calls++;
    return n ? x * powi(x, n - 1) : 1;
}

static void bytes(const void *p, unsigned n)
{
    const unsigned char *b = p;
    while (n-- > 0) printf("%02x", b[n]);
    printf("\n");
}

int main(void)
{
    static const int exps[] = {0, 1, 2, 5, 37, -1, -3, -64, 1000, -2147483647 - 1};
    volatile double x = 1.1;
    volatile float xf = 0.9f;
    volatile long double xl = 1.0001L;
    for (unsigned k = 0; k < sizeof exps / sizeof exps[0]; k++) {
        double d = __builtin_powi(x, exps[k]);
        float f = __builtin_powif(xf, exps[k]);
        long double l = __builtin_powil(xl, exps[k]);
        printf("%d: %a %a %La\n", exps[k], d, (double)f, l);
    }
    printf("powi called %d times\n", powi_calls);
    double own = powi(2.0, 3);
    printf("own powi %g, called %d times\n", own, powi_calls);

    double dn = __builtin_nans("0x51");
    float fn = __builtin_nansf("");
    long double ln = __builtin_nansl("7");
    double neg = -__builtin_nans("3");
    bytes(&dn, sizeof dn);
    bytes(&fn, sizeof fn);
    bytes(&ln, 10);
    bytes(&neg, sizeof neg);
    return 0;
}
