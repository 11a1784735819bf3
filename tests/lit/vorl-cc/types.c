// Types and sizes come from clang's record layout: fields with offsets in
// bits, unions, enumerations with their values, arrays from 0, incomplete
// arrays, qualifiers as modifiers (on the elements of a const array),
// function types with and without argument lists, anonymous types named
// after their typedef or numbered; and the same structure laid out for
// ILP32 under -m32.
// REQUIRES: vorl-cc, vorl-dump
// RUN: vorl-cc %s -o %t.vorl
// RUN: vorl-dump %t.vorl | FileCheck %s
// RUN: vorl-cc -m32 %s -o %t.32.vorl
// RUN: vorl-dump %t.32.vorl | FileCheck --check-prefix=M32 %s
#include <stddef.h>

struct inner { char c; double d; };
struct outer { short s; struct inner in; int arr[3]; struct outer *next; long l; };
union mix { char c; long l; float f[3]; };
enum level { LOW = -1, MID = 4, HIGH };
typedef struct { int x; } anon_t;
struct wrap { union { int i; float f; }; char tail[]; };
struct only_pointed;

struct outer o;
union mix m;
enum level lv;
anon_t at;
struct wrap *w;
struct only_pointed *op;
const char *const names[2];
const volatile int cv;
int (*fp)(int, ...);
int knr();
_Bool flag;
long double ldv;
unsigned long long ull;

// CHECK:      t:g[[S8:[0-9]+]]: int signed 8
// CHECK:      t:g[[S16:[0-9]+]]: int signed 16
// CHECK:      t:g[[S32:[0-9]+]]: int signed 32
// CHECK:      t:g[[S64:[0-9]+]]: int signed 64
// CHECK:      t:g[[U8:[0-9]+]]: int unsigned 8
// CHECK:      t:g[[U64:[0-9]+]]: int unsigned 64
// CHECK:      t:g[[F32:[0-9]+]]: float 32
// CHECK:      t:g[[F64:[0-9]+]]: float 64
// CHECK:      t:g[[F128:[0-9]+]]: float 128

// CHECK:      t:g[[OUTER:[0-9]+]]: struct outer (448) {
// CHECK-NEXT:   s offset=0 t:g[[S16]]
// CHECK-NEXT:   in offset=64 t:g[[INNER:[0-9]+]]
// CHECK-NEXT:   arr offset=192 t:g[[ARR3:[0-9]+]]
// CHECK-NEXT:   next offset=320 t:g[[OUTERP:[0-9]+]]
// CHECK-NEXT:   l offset=384 t:g[[S64]]
// CHECK-NEXT: }
// CHECK-NEXT: t:g[[INNER]]: struct inner (128) {
// CHECK-NEXT:   c offset=0 t:g[[S8]]
// CHECK-NEXT:   d offset=64 t:g[[F64]]
// CHECK-NEXT: }
// CHECK-NEXT: t:g[[ARR3]]: array [0..2] of t:g[[S32]]
// CHECK-NEXT: t:g[[OUTERP]]: ptr to t:g[[OUTER]]
// CHECK-NEXT: t:g[[MIX:[0-9]+]]: union mix (128) {
// CHECK-NEXT:   c offset=0 t:g[[S8]]
// CHECK-NEXT:   l offset=0 t:g[[S64]]
// CHECK-NEXT:   f offset=0 t:g[[F3:[0-9]+]]
// CHECK-NEXT: }
// CHECK-NEXT: t:g[[F3]]: array [0..2] of t:g[[F32]]
// CHECK-NEXT: t:g[[LEVEL:[0-9]+]]: enum level signed 32 {
// CHECK-NEXT:   LOW = -1,
// CHECK-NEXT:   MID = 4,
// CHECK-NEXT:   HIGH = 5,
// CHECK-NEXT: }
// CHECK-NEXT: t:g[[ANON:[0-9]+]]: struct anon_t (32) {
// CHECK-NEXT:   x offset=0 t:g[[S32]]
// CHECK-NEXT: }
// CHECK-NEXT: t:g[[WRAP:[0-9]+]]: struct wrap (32) {
// CHECK-NEXT:   __anon0 offset=0 t:g[[U:[0-9]+]]
// CHECK-NEXT:   tail offset=32 t:g[[TAIL:[0-9]+]]
// CHECK-NEXT: }
// CHECK-NEXT: t:g[[U]]: union __anon_union{{[0-9]+}} (32) {
// CHECK:      t:g[[TAIL]]: array [0..*] of t:g[[S8]]
// CHECK:      t:g[[OPQ:[0-9]+]]: struct only_pointed (0) { }
// CHECK:      t:g[[CCHAR:[0-9]+]]: const t:g[[S8]]
// CHECK-NEXT: t:g[[PCC:[0-9]+]]: ptr to t:g[[CCHAR]]
// CHECK-NEXT: t:g[[CPCC:[0-9]+]]: const t:g[[PCC]]
// CHECK-NEXT: t:g[[NAMES:[0-9]+]]: array [0..1] of t:g[[CPCC]]
// CHECK-NEXT: t:g[[VINT:[0-9]+]]: volatile t:g[[S32]]
// CHECK-NEXT: t:g[[CVINT:[0-9]+]]: const t:g[[VINT]]
// CHECK-NEXT: t:g[[FPT:[0-9]+]]: function (t:g[[S32]], ...) returns t:g[[S32]]
// CHECK-NEXT: t:g[[FPP:[0-9]+]]: ptr to t:g[[FPT]]
// CHECK-NEXT: t:g[[KNR:[0-9]+]]: function (??) returns t:g[[S32]]

// CHECK:      `o' var_sym with t:g[[OUTER]];
// CHECK-NEXT: `m' var_sym with t:g[[MIX]];
// CHECK-NEXT: `lv' var_sym with t:g[[LEVEL]];
// CHECK-NEXT: `at' var_sym with t:g[[ANON]];
// CHECK-NEXT: `w' var_sym with t:g{{[0-9]+}};
// CHECK-NEXT: `op' var_sym with t:g{{[0-9]+}};
// CHECK-NEXT: `names' var_sym with t:g[[NAMES]];
// CHECK-NEXT: `cv' var_sym with t:g[[CVINT]];
// CHECK-NEXT: `fp' var_sym with t:g[[FPP]];
// CHECK-NEXT: `knr' proc_sym of t:g[[KNR]]; C extern
// CHECK-NEXT: `flag' var_sym with t:g[[U8]];
// CHECK-NEXT: `ldv' var_sym with t:g[[F128]];
// CHECK-NEXT: `ull' var_sym with t:g[[U64]];

// Under ILP32 long and pointers are 32 bits and double is aligned to 32.
// M32:      long type:       size = 32, align = 32
// M32:      double type:     size = 64, align = 32
// M32:      longdouble type: size = 96, align = 32
// M32:      ptr type:        size = 32, align = 32
// M32:      Pointer difference type = 2 (see C_types enum)
// M32:      struct outer (288) {
// M32-NEXT:   s offset=0
// M32-NEXT:   in offset=32
// M32-NEXT:   arr offset=128
// M32-NEXT:   next offset=224
// M32-NEXT:   l offset=256
// M32-NEXT: }
// M32-NEXT: struct inner (96) {
// M32-NEXT:   c offset=0
// M32-NEXT:   d offset=32
// M32:      `ldv' var_sym with t:g[[M32LD:[0-9]+]];
