/* A C file that another one includes: what it defines with external
 * linkage belongs to the including unit, used there or not. */
int shared_counter = 7;
static int unused_helper(void) { return 1; }

int bump(void)
{
    return ++shared_counter;
}

/* A C99 inline definition; the unit that includes this file also declares
 * it extern, so this unit holds its external definition. */
inline int twice(int x)
{
    return 2 * x;
}
