/* GNU attributes that change what the program does: constructors and
 * destructors (with priorities), a weak function nobody defines (its
 * address is 0), aliases of a function and a variable, and variables in a
 * section of their own, found through the linker's start and stop
 * symbols. */
#include <stdio.h>

static int order[8], ran;
int table_value = 40;

__attribute__((constructor(200))) static void second(void) { order[ran++] = 2; }
__attribute__((constructor(150))) static void first(void) { order[ran++] = 1; }
/* A constructor with the default priority reads initialised data. */
__attribute__((constructor)) static void third(void) { order[ran++] = 3 + table_value; }
__attribute__((destructor)) static void last(void) { printf("destructor after main\n"); }

extern void never_defined(void) __attribute__((weak));
extern int never_defined_object __attribute__((weak));

int real_add(int a, int b) { return a + b; }
int add_alias(int a, int b) __attribute__((alias("real_add")));
static int hidden_count = 7;
extern int count_alias __attribute__((alias("hidden_count")));

int in_section_a __attribute__((section("vorl_set"), used)) = 5;
int in_section_b __attribute__((section("vorl_set"), used)) = 6;
extern int __start_vorl_set[], __stop_vorl_set[];

int main(void)
{
    for (int k = 0; k < ran; k++) printf("constructor %d\n", order[k]);
    printf("weak: %d %d\n", never_defined != 0, &never_defined_object != 0);
    if (never_defined) never_defined();
    count_alias += 1;
    printf("alias: %d %d\n", add_alias(2, 3), hidden_count);
    int sum = 0, n = 0;
    for (int *p = __start_vorl_set; p < __stop_vorl_set; p++, n++) sum += *p;
    printf("section: %d values, sum %d\n", n, sum);
    return 0;
}
