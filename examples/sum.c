/* sum.c: a loop over an array and a call. */
#include <stdio.h>

static int data[8] = {3, 1, 4, 1, 5, 9, 2, 6};

int sum(int *a, int n)
{
    int total = 0;
    for (int i = 0; i < n; i++)
        total += a[i];
    return total;
}

int main(void)
{
    printf("sum = %d\n", sum(data, 8));
    return 0;
}
