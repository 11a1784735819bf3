/* Floating point: arithmetic in float and double, conversions to and from
 * integers, comparisons, and doubles passed to printf. */
#include <stdio.h>

static float half(float x) { return x / 2; }
static double poly(double x) { return ((2.5 * x - 1.25) * x + 0.5) * x - 3.0; }

int main(void)
{
    float f = 1.1f;
    double d = 3.0;
    int i;
    double sum = 0;
    for (i = 1; i <= 10; i++) sum += 1.0 / i;
    printf("%.10f %.6f %.6f\n", sum, half(f), poly(d));
    printf("%d %d %u %lld\n", (int)-2.75, (int)2.75, (unsigned)3e9, (long long)-1e12);
    printf("%.3f %.3f %.9g\n", (double)7 / 2, (float)(1 << 24) + 1.0f, (double)(float)0.1);
    printf("%d %d %d %d\n", f < 1.2f, d == 3.0, -0.0 == 0.0, 1e300 * 10 > 1e300);
    printf("%g %g\n", -d, d * -0.0);
    return 0;
}
