/* Sums long double constants: 100 + 100000 + 300 is 100400, so main returns 0. */
long double a = 1e2L;
long double b = 1e+5L;
int main(void) { long double x = 3e2L; long double y; return (int)(a + b + x) == 100400 ? 0 : 1; }
