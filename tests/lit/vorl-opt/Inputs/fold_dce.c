/* Constants to fold and values nobody uses, for the Python example passes. */
int next(int x)
{
    int dead = x * 3;
    return x + 1;
}

int main(void)
{
    int a = 2 + 3 * 4;          /* 14 */
    unsigned u = 0u - 1u;       /* 4294967295 */
    long wide = 1L << 40;
    int b = (a > 10) + (u > 5u) + (-7 / 2) + (-7 % 2) + (int)(u >> 28);   /* 13 */
    return (int)(b + (wide >> 40)) - next(13);   /* 13 + 1 - 14 = 0 */
}
