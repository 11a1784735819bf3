// Literals converted to the type they are stored in become one constant of
// that type, as C converts them: an integer truncated to a narrower type or
// extended by its own signedness (an unsigned literal is zero-extended into
// a signed type), made floating when exact and rounded otherwise; only
// where the floating-point environment is honoured is an inexact
// conversion left to the program.
// REQUIRES: vorl-cc, vorl-dump
// RUN: vorl-cc %s -o %t.vorl 2>/dev/null
// RUN: vorl-dump %t.vorl | FileCheck %s

signed char sc;
unsigned char uc;
short ss;
unsigned short us;
int si;
unsigned ui;
long sl;
unsigned long ul;
long long sll;
unsigned long long ull;
enum small { A, B } en;
float f;
double d;
long double ld;

void integers(void)
{
    sc = 200;
    uc = 300;
    ss = 40000;
    us = 70000;
    si = 4294967295;
    ui = 4294967295;
    sl = 2147483647;
    sll = 4294967295u;
    ull = 18446744073709551615u;
    en = 7;
    uc = 0x80000000;
}

// CHECK-LABEL: PROC P:integers
// CHECK:      ldc t:g{{[0-9]+}} (i.8) sc = -56
// CHECK:      ldc t:g{{[0-9]+}} (u.8) uc = 44
// CHECK:      ldc t:g{{[0-9]+}} (i.16) ss = -25536
// CHECK:      ldc t:g{{[0-9]+}} (u.16) us = 4464
// CHECK:      ldc t:g{{[0-9]+}} (i.32) si = -1
// CHECK:      ldc t:g{{[0-9]+}} (u.32) ui = 4294967295
// CHECK:      ldc t:g{{[0-9]+}} (i.64) sl = 2147483647
// CHECK:      ldc t:g{{[0-9]+}} (i.64) sll = 4294967295
// CHECK:      ldc t:g{{[0-9]+}} (u.64) ull = 18446744073709551615
// CHECK:      ldc t:g{{[0-9]+}} (e.32) en = 7
// CHECK:      ldc t:g{{[0-9]+}} (u.8) uc = 0
// CHECK-NOT:  cvt
// CHECK:      PROC END

void floating(void)
{
    f = 3;
    d = 16777217;
    f = 16777217;
    d = 9007199254740993;
    d = 18446744073709551615u;
    ld = 123456789;
    f = 2.5f;
    d = 0.1;
}

// CHECK-LABEL: PROC P:floating
// CHECK:      ldc t:g{{[0-9]+}} (f.32) f = 3.000000000000000000e+00
// CHECK:      ldc t:g{{[0-9]+}} (f.64) d = 1.677721700000000000e+07
// CHECK:      ldc t:g{{[0-9]+}} (f.32) f = 1.677721600000000000e+07
// CHECK:      ldc t:g{{[0-9]+}} (f.64) d = 9.007199254740992000e+15
// CHECK:      ldc t:g{{[0-9]+}} (f.64) d = 1.844674407370955162e+19
// CHECK:      ldc t:g{{[0-9]+}} (f.128) ld = 1.234567890000000000e+08
// CHECK:      ldc t:g{{[0-9]+}} (f.32) f = 2.500000000000000000e+00
// CHECK:      ldc t:g{{[0-9]+}} (f.64) d = 1.000000000000000056e-01
// CHECK-NOT:  cvt
// CHECK:      PROC END

void honoured(void)
{
#pragma STDC FENV_ACCESS ON
    f = 16777217;
    f = 16777216;
}

// CHECK-LABEL: PROC P:honoured
// CHECK:      ldc t:g{{[0-9]+}} (i.32) nd#[[N:[0-9]+]] = 16777217
// CHECK-NEXT: cvt t:g{{[0-9]+}} (f.32) f = nd#[[N]]
// CHECK:      ldc t:g{{[0-9]+}} (f.32) f = 1.677721600000000000e+07
// CHECK:      PROC END
