/* switch.c: a dense switch (a multiway branch), a sparse one, break and
 * continue. */
#include <stdio.h>

static const char *digit_name(int d)
{
    switch (d) {
    case 0: return "zero";
    case 1: return "one";
    case 2: return "two";
    case 3: return "three";
    case 4: return "four";
    /* Negative values land here too, as does anything above 4. */
    default: return "many";
    }
}

static int classify(int v)
{
    switch (v) {
    case -100: return 1;
    case 7: return 2;
    case 1000: return 3;
    }
    return 0;
}

int main(void)
{
    int score = 0;
    for (int i = 0; i < 10; i++) {
        /* The continue still runs i++, so only 6 is skipped; 0 to 5, 7 and 8 are printed. */
        if (i == 6)
            continue;
        if (i == 9)
            break;
        printf("%d is %s\n", i, digit_name(i));
        /* Only i = 7 scores: 7 * 7 - 42 is 7, which adds 2. */
        score += classify(i * 7 - 42);
    }
    printf("score %d\n", score);
    return 0;
}
