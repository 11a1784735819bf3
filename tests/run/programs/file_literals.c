/* Compound literals at file scope that hold strings: an array made from a
 * string literal (writable, unlike the literal), a structure with a string
 * pointer and a character array, and an array of structures. */
#include <stdio.h>

struct entry { const char *name; int n; char tag[4]; };

char *word = (char []){ "foo" };
struct entry *one = &(struct entry){ "bar", 3, "ab" };
const char *tail = (const char []){ "xyz" } + 1;
struct entry *table = (struct entry []){ { "first", 1, "t1" }, { "second", 2, "t2" } };
static short *shorts = (short []){ 7, -8, 9 };

int main(void)
{
    word[0] = 'g';
    printf("%s %s %d %s %s\n", word, one->name, one->n, one->tag, tail);
    for (int k = 0; k < 2; k++) printf("%s %d %s\n", table[k].name, table[k].n, table[k].tag);
    printf("%d %d %d\n", shorts[0], shorts[1], shorts[2]);
    return 0;
}
