// Constants travel through variables into other blocks and are computed at
// the type's width and signedness; division by zero and shift counts out
// of range stay as they are; a branch on a known condition is decided.
// RUN: vorl-cc %s -o %t.vorl
// RUN: vorl-opt -verify-each -load %passes/constprop.so -pass constprop %t.vorl %t.out.vorl > /dev/null
// RUN: vorl-simple %t.out.vorl | FileCheck %s

// CHECK-LABEL: Procedure across:
// CHECK: L2:
// CHECK-NEXT: ldc  (s.32) [[T:t[0-9]+]] = 42
// CHECK-NEXT: ret [[T]]
int across(int n)
{
    int k = 6, x = 0;
    if (n)
        x = 5;
    else
        x = 5;
    if (x == 5)
        return k * 7;
    return n;
}

// CHECK-LABEL: Procedure widths:
// CHECK: ldc  (s.32) {{t[0-9]+}} = -3
// CHECK: ldc  (u.32) {{t[0-9]+}} = 2147483644
// CHECK: ldc  (s.32) {{t[0-9]+}} = -1
// CHECK: ldc  (s.32) {{t[0-9]+}} = 1
// CHECK: ldc  (s.32) {{t[0-9]+}} = -4
// CHECK: ldc  (u.32) {{t[0-9]+}} = 251658240
// CHECK: ldc  (u.8) {{t[0-9]+}} = 4
// CHECK: ldc  (s.32) {{t[0-9]+}} = -2147483648
// CHECK: ldc  (s.64) {{t[0-9]+}} = 4294967296
// CHECK-NOT: {{div|rem|asr|lsr|lsl}}
// CHECK: ret
void widths(int *out, unsigned *uout, unsigned char *cout, long *lout)
{
    int m = -7, two = 2, minus1 = -1, big = -2147483647 - 1;
    unsigned um = -7, top = 0xf0000000u;
    unsigned char c = 250;
    long one = 1;
    out[0] = m / two;
    uout[0] = um / 2;
    out[1] = m % two;
    out[2] = m < two;
    out[3] = -16 >> two;
    uout[1] = top >> 4;
    cout[0] = c + 10;
    out[4] = big / minus1;
    lout[0] = one << 32;
}

// CHECK-LABEL: Procedure kept:
// CHECK: div
// CHECK: lsl
// CHECK: ret
int kept(int n)
{
    int zero = 0, far = 40;
    return n / zero + (n << far);
}

// CHECK-LABEL: Procedure loop:
// CHECK: add
// CHECK: ret {{r[0-9]+}}
int loop(int n)
{
    int i = 0;
    while (i < n)
        i = i + 1;
    return i;
}

// Unsigned comparison, 64-bit unsigned wrap-around, and a switch on a
// known selector.
// CHECK-LABEL: Procedure unsigned_and_switch:
// CHECK: ldc  (s.32) {{t[0-9]+}} = 0
// CHECK: ldc  (s.32) {{t[0-9]+}} = 1
// CHECK: ldc  (u.64) {{t[0-9]+}} = -1
// CHECK-NOT: mbr
// CHECK: jmp L[[TO:[0-9]+]]
// CHECK: L[[TO]]:
// CHECK-NEXT: ldc  (s.32) {{t[0-9]+}} = 20
int unsigned_and_switch(int *out, unsigned long *lout)
{
    unsigned um = -7, two = 2;
    unsigned long zero = 0, one = 1, all = -1;
    int k = 2;
    out[0] = um < two;
    out[1] = one < all;
    lout[0] = zero - 1;
    switch (k) {
    case 1: return 10;
    case 2: return 20;
    case 3: return 30;
    case 4: return 40;
    default: return 0;
    }
}
