/* Memory: arrays, pointer arithmetic and differences, structures copied,
 * passed and returned by value, unions, type punning through memcpy, and a
 * linked list on the heap. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Works through main in one pass, each printed line showing values stored just before it. add gets
   copies of its points and returns a new one, while sum reads the caller's array in place. */
struct point { int x, y; };
struct shape { char tag; struct point p[3]; double w; };
union word { unsigned u; unsigned char b[4]; };
struct node { int v; struct node *next; };

static struct point add(struct point a, struct point b)
{
    struct point r;
    r.x = a.x + b.x;
    r.y = a.y + b.y;
    return r;
}

static int sum(const int *p, int n)
{
    int s = 0;
    const int *e = p + n;
    while (p < e) s += *p++;
    return s;
}

int main(void)
{
    int a[10], i;
    struct shape s1, s2;
    union word w;
    struct node *list = NULL, *q;
    float f = 1.5f;
    unsigned bits;
    for (i = 0; i < 10; i++) a[i] = i * i;
    /* The middle sum covers 9 + 16 + 25 + 36 = 86, and the pointer difference counts elements,
       giving 7. */
    printf("%d %d %d\n", sum(a, 10), sum(a + 3, 4), (int)(&a[9] - &a[2]));
    memset(&s1, 0, sizeof s1);
    s1.tag = 'z';
    s1.p[1].x = 5;
    s1.p[2] = add(s1.p[1], s1.p[1]);
    s1.w = 0.25;
    s2 = s1;
    /* The assignment copied the embedded array too, so s1.p[0].y stays 0. */
    s2.p[0].y = -1;
    printf("%c %d %d %d %d %g %d\n", s2.tag, s2.p[1].x, s2.p[2].x, s2.p[0].y, s1.p[0].y, s2.w,
           (int)sizeof(struct shape));
    w.u = 0x01020304;
    printf("%d %d\n", w.b[0], w.b[3]);
    memcpy(&bits, &f, sizeof bits);
    printf("%08x\n", bits);
    for (i = 0; i < 5; i++) {
        q = malloc(sizeof *q);
        q->v = i;
        /* Each node goes in front, so the list prints as 43210. */
        q->next = list;
        list = q;
    }
    for (q = list; q; q = q->next) printf("%d", q->v);
    printf("\n");
    while (list) {
        /* The link must be read before free ends the node's lifetime. */
        q = list->next;
        free(list);
        list = q;
    }
    return 0;
}
