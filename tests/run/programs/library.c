/* Calls into the C library: callbacks from the library into translated
 * procedures (qsort, bsearch), formatted output into a buffer, string and
 * memory functions, numbers parsed from text, and exit() from a nested
 * call with output still buffered. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

struct item { const char *name; int weight; };

static int by_weight(const void *a, const void *b)
{
    const struct item *x = a, *y = b;
    if (x->weight != y->weight) return x->weight < y->weight ? -1 : 1;
    return strcmp(x->name, y->name);
}

static int cmp_int(const void *a, const void *b)
{
    int x = *(const int *)a, y = *(const int *)b;
    return (x > y) - (x < y);
}

static void finish(int code)
{
    printf("finishing with %d\n", code);
    exit(code);
}

int main(void)
{
    struct item items[] = {{"pear", 3}, {"fig", 1}, {"apple", 3}, {"kiwi", 2}, {"date", 1}};
    int nums[] = {42, -7, 19, 0, 3, 88, -100};
    char buf[64], *end;
    int key = 19, *found;
    long parsed;
    size_t k;

    qsort(items, 5, sizeof items[0], by_weight);
    for (k = 0; k < 5; k++) printf("%s:%d ", items[k].name, items[k].weight);
    printf("\n");
    qsort(nums, 7, sizeof nums[0], cmp_int);
    found = bsearch(&key, nums, 7, sizeof nums[0], cmp_int);
    printf("found at %d\n", found ? (int)(found - nums) : -1);
    sprintf(buf, "%5.2f|%-4d|%x|%s", 3.14159, 7, 255u, "end");
    printf("[%s] %d\n", buf, (int)strlen(buf));
    parsed = strtol("  -1234xyz", &end, 10);
    printf("%ld rest=%s atoi=%d\n", parsed, end, atoi("77"));
    printf("%d %d %p\n", memcmp("abc", "abd", 3) < 0, strncmp("hello", "help", 3),
           (void *)strchr("hello", 'z'));
    strcpy(buf, "copy");
    strcat(buf, " and more");
    printf("%s %s\n", buf, strstr(buf, "and"));
    finish(3);
    return 0;
}
