// --count in a program linked from several translated units: the units
// share one counter and the program reports it once. Each part here runs
// its straight-line code once, so the total is the instruction lines of
// both listings.
// REQUIRES: vorl-cc, vorl-simple, vorl-to-c
// RUN: vorl-cc -DMAIN_PART %s -o %t.a.vorl
// RUN: vorl-cc %s -o %t.b.vorl
// RUN: vorl-simple %t.a.vorl %t.a.s.vorl | grep -c '^	' > %t.a.lines
// RUN: vorl-simple %t.b.vorl %t.b.s.vorl | grep -c '^	' > %t.b.lines
// RUN: vorl-to-c --count %t.a.s.vorl -o %t.a.c
// RUN: vorl-to-c --count %t.b.s.vorl -o %t.b.c
// RUN: gcc -std=c99 -O1 -w %t.a.c %t.b.c -o %t
// RUN: %t 2> %t.err | FileCheck %s
// RUN: test $(grep -c "dynamic instruction count" %t.err) -eq 1
// RUN: grep -x "dynamic instruction count: $(( $(cat %t.a.lines) + $(cat %t.b.lines) ))" %t.err
#include <stdio.h>

int shared_total(int);

#ifdef MAIN_PART
int main(void)
{
    // CHECK: total 12
    printf("total %d\n", shared_total(5));
    return 0;
}
#else
static int bias = 7;

int shared_total(int x)
{
    return x + bias;
}
#endif
