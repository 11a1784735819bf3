// --count: the program counts the simple-form instructions it executes.
// Straight-line code executed once counts exactly the instruction lines of
// vorl-simple's listing (memory variables, register variables, globals and
// calls each add their address loads, loads, stores and copies); a loop
// adds the same number for every trip.
// REQUIRES: vorl-cc, vorl-simple, vorl-to-c
// RUN: vorl-cc %s -o %t.vorl
// RUN: vorl-simple %t.vorl %t.s.vorl | grep -c '^	' > %t.lines
// RUN: vorl-to-c --count %t.s.vorl -o %t.c
// RUN: gcc -std=c99 -O1 -w %t.c -o %t
// RUN: %t 2> %t.err | FileCheck %s
// RUN: grep -x "dynamic instruction count: $(cat %t.lines)" %t.err
// RUN: vorl-cc -DTRIPS=0 %s -o %t0.vorl
// RUN: vorl-cc -DTRIPS=1 %s -o %t1.vorl
// RUN: vorl-cc -DTRIPS=7 %s -o %t7.vorl
// RUN: for n in 0 1 7; do vorl-simple %t$n.vorl %t$n.s.vorl > /dev/null && vorl-to-c --count %t$n.s.vorl -o %t$n.c && gcc -w %t$n.c -o %t$n && %t$n 2>&1 >/dev/null | sed 's/.*: //' > %t$n.count; done
// RUN: test $(( $(cat %t7.count) - $(cat %t0.count) )) -eq $(( 7 * ($(cat %t1.count) - $(cat %t0.count)) ))
// RUN: test $(cat %t1.count) -gt $(cat %t0.count)
#include <stdio.h>

struct pt { int x, y; };
int global = 5;
static int file_static[4] = {1, 2, 3, 4};

static int mix(int a, int *p)
{
    struct pt s = {a, *p};
    struct pt t = s;
    int local = a * 3 + global;
    *p = local + t.y + file_static[2];
    return local - s.x;
}

int main(void)
{
    int v = 2, r;
#ifdef TRIPS
    int k;
    for (k = 0; k < TRIPS; k++)
        v += mix(k, &v);
#endif
    r = mix(v, &v);
    printf("%d %d\n", r, v);
    // CHECK: {{^-?[0-9]+ -?[0-9]+$}}
    return 0;
}
