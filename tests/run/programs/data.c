/* Initial data: scalars, arrays with fillers, strings, structures,
 * pointers into other variables and to procedures, static locals that keep
 * their value between calls, and data shared between procedures. */
#include <stdio.h>

/* Prints objects whose values are set before main starts, so a lost or misplaced initialiser would
   change the output. main reads some directly and others through ptr, mid and fp. */
struct rec { char name[8]; int n; double d; const char *s; };

int counter = 41;
/* Elements without an initialiser are zero, so this table adds 1 + 2 + 3 + 10 - 19 = -3 to the
   sum. */
static short table[20] = {1, 2, 3, [10] = 10, [19] = -19};
static int zeros[1000];
static int sevens[600] = {7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7};
static const char message[] = "hello, \"world\"\n";
static const char *words[] = {"alpha", "beta", "", "gamma"};
static struct rec recs[2] = {{"first", 1, 1.5, "one"}, {"second", -2, -2.25, 0}};
static int *ptr = &counter;
static short *mid = &table[10];
static int square(int x) { return x * x; }
static int (*fp)(int) = square;
long long wide = -4000000000LL;
unsigned long long uwide = 0xfedcba9876543210ULL;
float fl = 3.25f;

static int next(void)
{
    static int calls = 100;
    /* Returns the value before the increment, so the three calls in main give 100, 101 and 102. */
    return calls++;
}

int main(void)
{
    int i, s = 0;
    for (i = 0; i < 20; i++) s += table[i];
    for (i = 0; i < 1000; i++) s += zeros[i];
    for (i = 0; i < 600; i++) s += sevens[i];
    printf("%d %d %s", counter, s, message);
    for (i = 0; i < 4; i++) printf("[%s]", words[i]);
    printf("\n%s %d %g %s\n", recs[0].name, recs[0].n, recs[0].d, recs[0].s);
    /* The null s is compared rather than printed, as %s needs a real string. */
    printf("%s %d %g %d\n", recs[1].name, recs[1].n, recs[1].d, recs[1].s == 0);
    printf("%d %d %d\n", *ptr, *mid, fp(12));
    printf("%lld %llx %g\n", wide, uwide, fl);
    next();
    next();
    printf("%d\n", next());
    return 0;
}
