/* Control flow: dense and sparse switches with fall-through, goto, loops
 * with break and continue, recursion, calls through function pointers and
 * a table of them, and the exit status of main. */
#include <stdio.h>

static int fib(int n) { return n < 2 ? n : fib(n - 1) + fib(n - 2); }
static int twice(int x) { return 2 * x; }
static int square(int x) { return x * x; }
static int (*ops[])(int) = {twice, square, fib};

static const char *name(int k)
{
    switch (k) {
    case 0: return "zero";
    case 1:
    case 2: return "small";
    case 3: k++; /* fall through */
    case 4: return k == 4 ? "four" : "three";
    case 1000: return "thousand";
    case -5: return "minus five";
    default: return "other";
    }
}

int main(void)
{
    int i, n = 0;
    int (*f)(int) = square;
    for (i = -6; i < 8; i++) printf("%s ", name(i));
    printf("%s\n", name(1000));
    for (i = 0; i < 20; i++) {
        if (i % 3 == 0) continue;
        if (i > 15) break;
        n += i;
    }
    i = 0;
again:
    if (++i < 5) goto again;
    printf("%d %d %d %d\n", n, i, fib(15), f(9));
    for (i = 0; i < 3; i++) printf("%d ", ops[i](10));
    printf("\n");
    return n % 7;
}
