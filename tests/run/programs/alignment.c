/* Alignment of local variables: _Alignas, a structure type declared
 * aligned, a typedef of an aligned scalar and an array of aligned
 * structures, checked at several depths of the stack (so that an
 * alignment the frame gives by chance does not hide a lost one). */
#include <stdint.h>
#include <stdio.h>

struct __attribute__((aligned(32))) block { int v; };
typedef int wide_int __attribute__((aligned(16)));

static int misaligned(const void *p, uintptr_t align)
{
    return (int)((uintptr_t)p % align != 0);
}

static int check(int depth)
{
    char before = (char)depth;
    _Alignas(64) char c = 1;
    struct block b = {depth};
    wide_int w = depth;
    struct block several[3];
    char after = 2;
    several[0] = b;
    int bad = misaligned(&c, 64) + misaligned(&b, 32) + misaligned(&w, 16) +
              misaligned(&several[1], 32);
    bad += misaligned(&before, 1) + misaligned(&after, 1);
    if (depth > 0) bad += check(depth - 1);
    return bad + c + w + several[0].v - depth - depth - 1;
}

int main(void)
{
    printf("misaligned locals: %d\n", check(12));
    return 0;
}
