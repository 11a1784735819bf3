/* strings.c: characters, string literals, pointer arithmetic and a
 * function pointer. */
#include <stdio.h>
#include <string.h>

static int count_char(const char *s, char c)
{
    int n = 0;
    while (*s)
        if (*s++ == c)
            n++;
    return n;
}

static void reverse(char *s)
{
    /* The string must hold at least one character, since a length of 0 would put e before its
       start. */
    char *e = s + strlen(s) - 1;
    while (s < e) {
        char t = *s;
        *s++ = *e;
        *e-- = t;
    }
}

static int apply(int (*f)(const char *, char), const char *s)
{
    return f(s, 'l');
}

int main(void)
{
    char buf[32] = "hello, world";
    reverse(buf);
    /* buf is already reversed here, so this prints "dlrow ,olleh 3". */
    printf("%s %d\n", buf, apply(count_char, buf));
    return 0;
}
