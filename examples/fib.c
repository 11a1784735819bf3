/* fib.c: recursion, unsigned and floating arithmetic, a global counter. */
#include <stdio.h>

unsigned calls;

static unsigned fib(unsigned n)
{
    calls++;
    return n < 2 ? n : fib(n - 1) + fib(n - 2);
}

static double average(const unsigned *v, int n)
{
    double s = 0.0;
    for (int i = 0; i < n; i++)
        s += v[i];
    /* With n at zero or below nothing was summed, and the test avoids dividing by zero. */
    return n > 0 ? s / n : 0.0;
}

int main(void)
{
    unsigned v[10];
    for (int i = 0; i < 10; i++)
        v[i] = fib(i);
    /* The count covers all ten fib calls above, not fib(9) alone: 34 after 276 calls, mean 88 / 10
       = 8.800. */
    printf("fib(9) = %u after %u calls, mean %.3f\n", v[9], calls, average(v, 10));
    return 0;
}
