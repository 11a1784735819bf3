/* Names the linker sees that are not plain ASCII C identifiers, and
 * assembler names, shared between two units: each unit is translated on
 * its own, so a name written differently in either would not link. */
#include <stdio.h>

extern int count$;
extern int café;
extern int bump$(int by);
extern int renamed_total(void) __asm__("total");
/* A second C name for the object the other unit calls shared_counter. */
extern int counter_alias __asm__("shared_counter");
extern int my_puts(const char *) __asm__("puts");
static int ünïcode_static = 5;

int main(void)
{
    my_puts("puts through an assembler name");
    bump$(2);
    café += ünïcode_static;
    counter_alias += 10;
    printf("%d %d %d\n", count$, café, renamed_total());
    return 0;
}
