/*
 * Return values reveal which macros and language standard the compile used.
 */
#include "answer.h"
int value(void)
{
#if defined(SHIFT) && !defined(GONE)
    return ANSWER << SHIFT;
#else
    return ANSWER;
#endif
}
int standard(void)
{
#ifdef __STDC_VERSION__
    /* C99's 199901 gives 1999. */
    return __STDC_VERSION__ / 100;
#else
    return 1989;
#endif
}
