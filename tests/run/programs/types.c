/* Types: unions seen through their members, enumerations, 64-bit
 * arithmetic and conversions, _Bool, sizeof and alignment of structures,
 * arrays of structures with pointers between them, pointers to pointers,
 * and a structure holding a procedure pointer. */
#include <stdio.h>

enum colour { RED, GREEN = 5, BLUE, NEG = -3 };
union num { long long i; double d; unsigned char b[8]; };
struct op { const char *name; long long (*fn)(long long, long long); };
struct link { int v; struct link *next; };

static long long mul(long long a, long long b) { return a * b; }
static long long shr(long long a, long long b) { return a >> b; }

int main(void)
{
    union num n;
    struct op ops[2] = {{"mul", mul}, {"shr", shr}};
    struct link chain[4];
    struct link **pp;
    enum colour c = BLUE;
    _Bool flag = 7;
    unsigned long long big = 0xfffffffffffffff0ULL;
    long long neg = -5000000000LL;
    int k;

    n.d = 1.0;
    printf("%d %d %d %d\n", n.b[7], n.b[6], (int)sizeof n, c);
    n.i = -1;
    printf("%d %d %d\n", n.b[0], NEG, flag);
    for (k = 0; k < 2; k++) printf("%s=%lld ", ops[k].name, ops[k].fn(neg, 3));
    printf("\n%llu %lld %lld %llu\n", big + 32, neg / 7, neg % 7, big >> 4);
    printf("%d %lld %u %d\n", (int)big, (long long)(unsigned)neg, (unsigned)(big >> 32),
           (signed char)(neg >> 20));
    for (k = 0; k < 4; k++) {
        chain[k].v = k * 10;
        chain[k].next = k < 3 ? &chain[k + 1] : 0;
    }
    pp = &chain[0].next;
    while (*pp) pp = &(*pp)->next;
    printf("%d %d\n", (int)((char *)pp - (char *)chain), chain[1].next->next->v);
    printf("%d %d %d\n", (int)sizeof(struct op), (int)sizeof chain, (int)sizeof(enum colour));
    return 0;
}
