/* util.c: what the other units share for output: the record of printed
   numbers, the comparators that qsort calls back, statistics by value, and
   the printing of values. */
#include <stdio.h>
#include <string.h>
#include "calc.h"

double calc_outputs[256];
int calc_noutputs = 0;

/* The evaluator's step count, read through a pointer set before main. */
unsigned long *step_counter = &calc_steps;

int cmp_double(const void *a, const void *b)
{
    double x = *(const double *)a, y = *(const double *)b;
    return (x > y) - (x < y);
}

/* Sorts an array of char * by the texts they point to. */
int cmp_name(const void *a, const void *b)
{
    const char *const *x = a;
    const char *const *y = b;
    return strcmp(*x, *y);
}

struct stats stats_of(const double *xs, int n)
{
    struct stats s;
    int i;
    s.count = 0;
    s.sum = 0.0;
    s.lo = 0.0;
    s.hi = 0.0;
    for (i = 0; i < n; i++) {
        if (s.count == 0 || xs[i] < s.lo)
            s.lo = xs[i];
        if (s.count == 0 || xs[i] > s.hi)
            s.hi = xs[i];
        s.sum += xs[i];
        s.count++;
    }
    return s;
}

struct stats stats_merge(struct stats a, struct stats b)
{
    if (a.count == 0)
        return b;
    if (b.count == 0)
        return a;
    a.count += b.count;
    a.sum += b.sum;
    if (b.lo < a.lo)
        a.lo = b.lo;
    if (b.hi > a.hi)
        a.hi = b.hi;
    return a;
}

void print_value(value v)
{
    switch (v.kind) {
    case V_INT:
        printf("%ld", v.i);
        break;
    case V_REAL:
        printf("%.10g", v.r);
        break;
    default:
        printf("none");
        break;
    }
}

void print_stats(const char *label, struct stats s)
{
    if (s.count == 0) {
        printf("%s: no numbers\n", label);
        return;
    }
    printf("%s: n=%u sum=%.6f min=%.6g max=%.6g mean=%.6f\n", label, s.count, s.sum,
           s.lo, s.hi, s.sum / (double)s.count);
}
