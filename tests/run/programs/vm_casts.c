/* Casts to variably modified types evaluate the sizes in the type name:
 * the side effects happen where the cast stands, once, whether or not the
 * value is used. */
#include <stdio.h>

static int calls;

static int next_size(void)
{
    return ++calls;
}

int main(void)
{
    int i = 1, k = 0, a[4][8] = {{0}};
    void *p = a;
    (void)(int (*)[++i])p;
    int (*q)[8] = (int (*)[8])(int (*)[i++ * 2])p;
    q[1][2] = 5;
    long d = (char *)(int (*)[k += 3])p - (char *)p;
    int *first = *(int (*)[next_size()])p;
    (void)(int (*)[next_size()][2])p;
    printf("%d %d %d %ld %d %d\n", i, a[1][2], k, d, *first, calls);
    return 0;
}
