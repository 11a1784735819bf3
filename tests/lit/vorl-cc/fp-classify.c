// math.h's classification macros (isnan, isinf, isfinite, isnormal,
// fpclassify, signbit) and quiet comparisons (isgreater ... isunordered)
// expand to builtins that vorl-cc writes out as comparisons: for float,
// double and long double, over zeros of both signs, NaNs of both signs,
// infinities, subnormal and extreme numbers, they agree with the native
// build, directly and after a pass through the simple form.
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
// The rows for 0.0, -NAN and -1e-310:
// CHECK: 0 0 1 0 0 2 | 0 0 0 2 0 | 0 0 0 2 | 010100 110010 000001 110010
// CHECK: 1 0 0 1 0 0 | 1 0 1 0 0 | 1 0 1 0 | 000001 000001 000001 000001
// CHECK: 0 0 1 1 0 3 | 0 0 1 2 0 | 0 0 1 4 | 001110 110010 000001 010100
#include <float.h>
#include <math.h>
#include <stdio.h>
int main(void)
{
    double v[] = {0.0, -0.0, 1.5, -2.0, INFINITY, -INFINITY, NAN, -NAN, 1e-310, -1e-310, DBL_MIN, DBL_MAX};
    for (int k = 0; k < 12; k++) {
        double x = v[k];
        float f = (float)x;
        long double l = x;
        printf("%d %d %d %d %d %d | %d %d %d %d %d | %d %d %d %d |", isnan(x), isinf(x), isfinite(x),
               signbit(x) != 0, isnormal(x), fpclassify(x), isnan(f), isinf(f), signbit(f) != 0,
               fpclassify(f), isnormal(f), isnan(l), isinf(l), signbit(l) != 0, fpclassify(l));
        for (int j = 0; j < 12; j += 3)
            printf(" %d%d%d%d%d%d", isgreater(x, v[j]), isgreaterequal(x, v[j]), isless(x, v[j]),
                   islessequal(x, v[j]), islessgreater(x, v[j]), isunordered(x, v[j]));
        printf("\n");
    }
    return 0;
}
