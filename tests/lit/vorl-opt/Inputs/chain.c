/* Input of chain.test: multiplications by powers of two and by others, a
 * loop and a call, in two procedures. */
#include <stdio.h>

static int scale(int x, int n)
{
    int s = 0;
    for (int k = 0; k < n; k++)
        s += x * 8 + k * 3;
    return s * 16;
}

int main(void)
{
    printf("%d\n", scale(5, 4));
    return 0;
}
