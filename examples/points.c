/* points.c: structures, pointers to them, and a structure copy. */
#include <stdio.h>

struct point {
    int x, y;
};

static struct point origin = {0, 0};

static int manhattan(struct point a, struct point b)
{
    int dx = a.x - b.x, dy = a.y - b.y;
    return (dx < 0 ? -dx : dx) + (dy < 0 ? -dy : dy);
}

static void move(struct point *p, int dx, int dy)
{
    /* Writes go through the pointer, so the caller's own structure changes. */
    p->x += dx;
    p->y += dy;
}

int main(void)
{
    struct point p = origin;
    move(&p, 3, -4);
    /* q is a separate copy: moving it to (2, -3) leaves p at (3, -4), and the distances printed
       are 7 5 2. */
    struct point q = p;
    move(&q, -1, 1);
    printf("%d %d %d\n", manhattan(p, origin), manhattan(q, origin), manhattan(p, q));
    return 0;
}
