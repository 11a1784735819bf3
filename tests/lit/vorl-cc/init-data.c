// Initial data of variables with storage, in the format of
// docs/initial-data.md: pieces laid end to end from offset 0 ("fill" for
// zero gaps, "multi_init" for items, "repeat_init" for runs), the zero tail
// left out, exact values for 64-bit integers and long double, symbol
// addresses with offsets in bits; and the template a local aggregate is
// copied from before the parts that are not constant are stored.
// REQUIRES: vorl-cc, vorl-dump, vorl-simple
// RUN: vorl-cc %s -o %t.vorl
// RUN: vorl-dump %t.vorl | FileCheck %s
// RUN: vorl-simple %t.vorl > /dev/null
#include <stddef.h>

struct entry { char tag; double weight; const char *name; };
union num { int i; double d; };
struct holder { union num n; short s[3]; struct entry e; };

int table[10] = {1, 2, 3, [7] = 9};
static struct entry e = {'x', 2.5, "hi"};
static int fives[100] = {[0 ... 99] = 5};
int zero_arr[1000] = {0};
int untouched;
long big = -5000000000L;
unsigned long ubig = 0xffffffff00000001UL;
float f = -1.5f;
long double ld = 0.1L;
int *ptr = &table[2];
int (*fn)(void);
char msg[10] = "abc";
wchar_t wide[] = L"w!";
int *lit = (int[]){4, 5};
struct holder h = {.e = {.name = "n", .tag = 1}, .s = {[2] = -1}, .n = {.d = 1.0}};
static int dummy(void) { return 0; }
int (*fn2)(void) = dummy;

// An address in an initialiser takes the variable's address.
// CHECK:      Global symbol table:
// CHECK:      `table' var_sym with {{.*}}; addr_taken userdef
// CHECK-LABEL: File symbol table:
// CHECK:      `e' var_sym
// CHECK:      Definitions:
// CHECK-NEXT:   table align=128
// CHECK-NEXT:     ["multi_init": 32 1 2 3]
// CHECK-NEXT:     ["fill": 128 0]
// CHECK-NEXT:     ["multi_init": 32 9]
// CHECK-NEXT:   e align=64
// CHECK-NEXT:     ["multi_init": 8 120]
// CHECK-NEXT:     ["fill": 56 0]
// CHECK-NEXT:     ["multi_init": 64 2.500000000000000000e+00 <[[HI:__str[0-9]+]],0>]
// CHECK-NEXT:   fives align=128
// CHECK-NEXT:     ["repeat_init": 100 32 5]
// CHECK-NEXT:   zero_arr align=128
// CHECK-NEXT:   untouched align=32
// CHECK-NEXT:   big align=64
// CHECK-NEXT:     ["multi_init": 64 -5000000000]
// CHECK-NEXT:   ubig align=64
// CHECK-NEXT:     ["multi_init": 64 18446744069414584321]
// CHECK-NEXT:   f align=32
// CHECK-NEXT:     ["multi_init": 32 -1.500000000000000000e+00]
// CHECK-NEXT:   ld align=128
// CHECK-NEXT:     ["multi_init": 128 1.00000000000000000001{{[0-9]*}}e-01]
// CHECK-NEXT:   ptr align=64
// CHECK-NEXT:     ["multi_init": 64 <table,64>]
// CHECK-NEXT:   fn align=64
// CHECK-NEXT:   msg align=8
// CHECK-NEXT:     ["multi_init": 8 97 98 99]
// CHECK-NEXT:   wide align=32
// CHECK-NEXT:     ["multi_init": 32 119 33]
// CHECK-NEXT:   lit align=64
// CHECK-NEXT:     ["multi_init": 64 <[[LIT:__lit[0-9]+]],0>]
// CHECK-NEXT:   h align=64
// CHECK-NEXT:     ["multi_init": 64 1.000000000000000000e+00]
// CHECK-NEXT:     ["fill": 32 0]
// CHECK-NEXT:     ["multi_init": 16 -1]
// CHECK-NEXT:     ["fill": 16 0]
// CHECK-NEXT:     ["multi_init": 8 1]
// CHECK-NEXT:     ["fill": 120 0]
// CHECK-NEXT:     ["multi_init": 64 <[[N:__str[0-9]+]],0>]
// CHECK-NEXT:   fn2 align=64
// CHECK-NEXT:     ["multi_init": 64 <P:dummy,0>]
// CHECK-DAG:    [[HI]] align=8
// CHECK-DAG:      ["multi_init": 8 104 105]
// CHECK-DAG:    [[LIT]] align=32
// CHECK-DAG:      ["multi_init": 32 4 5]
// CHECK-DAG:    [[N]] align=8
// CHECK-DAG:      ["multi_init": 8 110]

int local(int a)
{
    struct entry mine = {'y', a, "me"};
    int v[6] = {[1] = 7, [4] = a};
    return mine.tag + v[1];
}

// CHECK-LABEL: PROC P:local
// CHECK:      `mine__init' var_sym with {{.*}}; static
// CHECK:      `v__init' var_sym with {{.*}}; static
// CHECK:      Definitions:
// CHECK-NEXT:   local.mine__init align=64
// CHECK-NEXT:     ["multi_init": 8 121]
// CHECK-NEXT:     ["fill": 120 0]
// CHECK-NEXT:     ["multi_init": 64 <__str{{[0-9]+}},0>]
// CHECK-NEXT:   local.v__init align=32
// CHECK-NEXT:     ["fill": 32 0]
// CHECK-NEXT:     ["multi_init": 32 7]
// CHECK:      cpy {{.*}} local.mine = local.mine__init
// CHECK-NEXT: cvt {{.*}} nd#[[D:[0-9]+]] = local.a
// CHECK-NEXT: ldc {{.*}} nd#[[BASE:[0-9]+]] = <local.mine,0>
// CHECK-NEXT: ldc {{.*}} nd#[[OFF:[0-9]+]] = 8
// CHECK-NEXT: add {{.*}} nd#[[ADDR:[0-9]+]] = nd#[[BASE]], nd#[[OFF]]
// CHECK-NEXT: str  nd#[[ADDR]] = nd#[[D]]
// CHECK:      cpy {{.*}} local.v = local.v__init
// CHECK-NEXT: ldc {{.*}} nd#[[VB:[0-9]+]] = <local.v,0>
// CHECK-NEXT: ldc {{.*}} nd#[[VO:[0-9]+]] = 16
// CHECK-NEXT: add {{.*}} nd#[[VA:[0-9]+]] = nd#[[VB]], nd#[[VO]]
// CHECK-NEXT: str  nd#[[VA]] = local.a
