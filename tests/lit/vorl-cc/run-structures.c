// The meaning of a program survives vorl-cc (as in run-semantics.c, with the
// native program as the reference): lvalues returned by calls, tables of
// function pointers, structures assigned through pointers, a binary tree in
// a static pool with recursion, string loops with assignments in their
// conditions, bit tricks on narrow unsigned types, pointers through
// integers, backward goto around do-while with continue, nested ?:, a GNU
// case range, compound literals in a loop.
// REQUIRES: vorl-cc, vorl-simple, vorl-to-c
// RUN: rm -rf %t && mkdir %t
// RUN: gcc -std=gnu11 -w %s -o %t/native
// RUN: %t/native > %t/expected
// RUN: vorl-cc %s -o %t/prog.vorl
// RUN: vorl-to-c %t/prog.vorl -o %t/direct.c
// RUN: gcc -std=c99 -O2 -w %t/direct.c -o %t/direct
// RUN: %t/direct > %t/direct.out
// RUN: diff %t/expected %t/direct.out
// RUN: vorl-simple %t/prog.vorl %t/simple.vorl > /dev/null
// RUN: vorl-to-c %t/simple.vorl -o %t/simple.c
// RUN: gcc -std=c99 -O2 -w %t/simple.c -o %t/simple
// RUN: %t/simple > %t/simple.out
// RUN: diff %t/expected %t/simple.out
// RUN: FileCheck %s < %t/simple.out
// CHECK: 20,30,35,40,50,60,70,80,
#include <stdio.h>
#include <string.h>
#include <stdint.h>

struct pt { int x, y; };
struct node { int v; struct node *l, *r; };
typedef int (*binop)(int, int);

static int add(int a, int b) { return a + b; }
static int sub(int a, int b) { return a - b; }
static int mul(int a, int b) { return a * b; }
static binop ops[] = { add, sub, mul };
static struct pt pts[4] = { {1, 2}, {3, 4}, [3] = {7, 8} };
static int cell;
static int *where(void) { return &cell; }
static struct pt mkpt(int x, int y) { struct pt p = { x, y }; return p; }
static struct pt *pick(int i) { return &pts[i]; }

static struct node pool[16];
static int npool;
static struct node *insert(struct node *t, int v)
{
    if (!t) { t = &pool[npool++]; t->v = v; t->l = t->r = 0; return t; }
    if (v < t->v) t->l = insert(t->l, v); else t->r = insert(t->r, v);
    return t;
}
static void walk(struct node *t, char *out) { if (!t) return; walk(t->l, out); sprintf(out + strlen(out), "%d,", t->v); walk(t->r, out); }

static unsigned hash(const char *s) { unsigned h = 5381; int c; while ((c = *s++)) h = h * 33 ^ (unsigned)c; return h; }

static int count_bits(uint32_t x) { int n = 0; for (; x; x &= x - 1) n++; return n; }

static const char *kind(char c)
{
    switch (c) {
    case 'a': case 'e': case 'i': case 'o': case 'u': return "vowel";
    case ' ': return "space";
    case '0' ... '9': return "digit";
    default: return (c >= 'a' && c <= 'z') ? "consonant" : "other";
    }
}

int main(void)
{
    *where() = 5; *where() += 2; (*where())++;
    printf("%d\n", cell);
    for (int i = 0; i < 3; i++) printf("%d ", ops[i](7, 3));
    printf("%d\n", (*ops[2])(ops[0](1, 2), 4));
    *pick(2) = mkpt(5, 6); pick(1)->y *= 10; pts[0] = pts[3];
    for (int i = 0; i < 4; i++) printf("(%d,%d)", pts[i].x, pts[i].y);
    printf(" %d\n", mkpt(9, 10).y);
    struct node *root = 0; int vals[] = { 50, 30, 70, 20, 40, 60, 80, 35 };
    for (unsigned i = 0; i < sizeof vals / sizeof vals[0]; i++) root = insert(root, vals[i]);
    char buf[128] = ""; walk(root, buf); printf("%s\n", buf);
    printf("%u %u\n", hash("hello"), hash(""));
    printf("%d %d %d\n", count_bits(0xFFFFFFFFu), count_bits(0x80000001u), count_bits(0));
    unsigned char uc = 0x80; unsigned short us = 0xFFFF; signed char sc = -128;
    printf("%d %d %d %d\n", uc << 1, us + 1, sc >> 1, (unsigned char)(uc << 1));
    int a[5] = { 10, 20, 30, 40, 50 }; int *p = a + 4;
    printf("%d %d %d\n", p[-2], *(p - 4), p > a);
    intptr_t ip = (intptr_t)p; int *p2 = (int *)(ip - (intptr_t)sizeof(int));
    printf("%d\n", *p2);
    int n = 0, k = 0;
again:
    do { k++; if (k % 3 == 0) continue; n += k; } while (k < 10);
    if (n < 100) goto again;
    printf("%d %d\n", n, k);
    int x = 3, y = 7;
    int z = x > y ? x : y > 5 ? (x < 2 ? 1 : 2) : 3;
    printf("%d\n", z);
    const char *text = "hi 42 x";
    for (const char *c = text; *c; c++) printf("%s ", kind(*c));
    printf("\n");
    int total = 0;
    for (int i = 0; i < 3; i++) { struct pt *q = &(struct pt){ i, i * i }; total += q->x + q->y; }
    printf("%d\n", total);
    char s1[16]; strcpy(s1, "abc"); char *e = s1 + strlen(s1); *e++ = 'd'; *e = 0;
    printf("%s %d\n", s1, strcmp(s1, "abcd"));
    long long big = 1; for (int i = 0; i < 62; i++) big <<= 1; big |= 0x7;
    printf("%lld %llx\n", big, (unsigned long long)big >> 3);
    double dd = 0; int neg = -3; dd = neg; unsigned un = neg;
    printf("%.1f %u %d\n", dd, un, (int)(un / 2u));
    return 0;
}
