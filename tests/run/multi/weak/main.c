/* Weak definitions across units: the strong definitions of strong.c win
 * over the weak ones here, with their own initial values; a weak
 * definition nobody overrides keeps its own. */
#include <stdio.h>

int overridden __attribute__((weak)) = 1;
int kept __attribute__((weak)) = 2;
__attribute__((weak)) const char *who(void) { return "weak"; }
__attribute__((weak)) const char *who_else(void) { return "weak, kept"; }

int main(void)
{
    printf("%d %d %s %s\n", overridden, kept, who(), who_else());
    return 0;
}
