// Each construct vorl-cc does not translate stops it with one line naming
// the file, the line and the construct, exit status 1, and no output file
// (an unfinished one is removed). The cases are selected with -D.
// REQUIRES: vorl-cc
// RUN: rm -rf %t && mkdir %t
// RUN: sh -c 'vorl-cc -DBITFIELD %s -o %t/out.vorl; echo "status $?"' 2>&1 | FileCheck --check-prefix=BITFIELD %s
// RUN: test ! -e %t/out.vorl
// RUN: sh -c 'vorl-cc -DVARIADIC %s -o %t/out.vorl; echo "status $?"' 2>&1 | FileCheck --check-prefix=VARIADIC %s
// RUN: test ! -e %t/out.vorl
// RUN: sh -c 'vorl-cc -DGOTO %s -o %t/out.vorl; echo "status $?"' 2>&1 | FileCheck --check-prefix=GOTO %s
// RUN: test ! -e %t/out.vorl
// RUN: test ! -e %t/out.vorl
// RUN: sh -c 'vorl-cc -DCOMPLEX %s -o %t/out.vorl; echo "status $?"' 2>&1 | FileCheck --check-prefix=COMPLEX %s
// RUN: test ! -e %t/out.vorl
// RUN: sh -c 'vorl-cc -DASM %s -o %t/out.vorl; echo "status $?"' 2>&1 | FileCheck --check-prefix=ASM %s
// RUN: test ! -e %t/out.vorl
// RUN: sh -c 'vorl-cc -DVLA %s -o %t/out.vorl; echo "status $?"' 2>&1 | FileCheck --check-prefix=VLA %s
// RUN: test ! -e %t/out.vorl
// RUN: sh -c 'vorl-cc -DBUILTIN %s -o %t/out.vorl; echo "status $?"' 2>&1 | FileCheck --check-prefix=BUILTIN %s
// RUN: test ! -e %t/out.vorl
// RUN: sh -c 'vorl-cc -DINT128 %s -o %t/out.vorl; echo "status $?"' 2>&1 | FileCheck --check-prefix=INT128 %s
// RUN: test ! -e %t/out.vorl
// RUN: sh -c 'vorl-cc -DINT128_OPERAND %s -o %t/out.vorl; echo "status $?"' 2>&1 | FileCheck --check-prefix=INT128_OPERAND %s
// RUN: test ! -e %t/out.vorl
// RUN: sh -c 'vorl-cc -DTLS %s -o %t/out.vorl; echo "status $?"' 2>&1 | FileCheck --check-prefix=TLS %s
// RUN: test ! -e %t/out.vorl
// RUN: sh -c 'vorl-cc -DATOMIC %s -o %t/out.vorl; echo "status $?"' 2>&1 | FileCheck --check-prefix=ATOMIC %s
// RUN: test ! -e %t/out.vorl
// RUN: sh -c 'vorl-cc -DFILE_ASM %s -o %t/out.vorl; echo "status $?"' 2>&1 | FileCheck --check-prefix=FILE_ASM %s
// RUN: test ! -e %t/out.vorl
// RUN: sh -c 'vorl-cc -DCLEANUP %s -o %t/out.vorl; echo "status $?"' 2>&1 | FileCheck --check-prefix=CLEANUP %s
// RUN: sh -c 'vorl-cc -DWEAKREF %s -o %t/out.vorl; echo "status $?"' 2>&1 | FileCheck --check-prefix=WEAKREF %s
// RUN: test ! -e %t/out.vorl
// RUN: sh -c 'vorl-cc -DCALLCONV %s -o %t/out.vorl; echo "status $?"' 2>&1 | FileCheck --check-prefix=CALLCONV %s
// RUN: test ! -e %t/out.vorl
// RUN: sh -c 'vorl-cc -DALLOCA %s -o %t/out.vorl; echo "status $?"' 2>&1 | FileCheck --check-prefix=ALLOCA %s
// RUN: sh -c 'vorl-cc -DALLOCA_ALIGNED %s -o %t/out.vorl; echo "status $?"' 2>&1 | FileCheck --check-prefix=ALLOCA_ALIGNED %s
// RUN: sh -c 'vorl-cc -DALLOCA_DECLARED %s -o %t/out.vorl; echo "status $?"' 2>&1 | FileCheck --check-prefix=ALLOCA_DECLARED %s
// RUN: test ! -e %t/out.vorl
// An output that is not a regular file (here a link to the null device) is
// written to but never removed.
// RUN: ln -s /dev/null %t/sink.vorl
// RUN: sh -c 'vorl-cc -DBITFIELD %s -o %t/sink.vorl; echo "status $?"' 2>&1 | FileCheck --check-prefix=BITFIELD %s
// RUN: test -L %t/sink.vorl
// RUN: test -c /dev/null

// A refusal after earlier procedures were already written still leaves no
// file: the late function comes after a complete one.
int fine(int x) { return x + 1; }

#ifdef BITFIELD
struct flags { unsigned ready : 1; int count; };
int count(struct flags *f) { return f->count; }
// BITFIELD: {{.*}}refused.c:[[# @LINE - 2]]: unsupported: bit-field
// BITFIELD-NEXT: status 1
#endif

#ifdef VARIADIC
int sum(int n, ...) { return n; }
// VARIADIC: {{.*}}refused.c:[[# @LINE - 1]]: unsupported: definition of a variadic function
// VARIADIC-NEXT: status 1
#endif

#ifdef GOTO
int jump(int x)
{
    static void *where[] = {&&one, &&two};
    goto *where[x & 1];
one:
    return 1;
two:
    return 2;
}
// GOTO: {{.*}}refused.c:{{[0-9]+}}: unsupported: {{computed goto|address of a label}}
// GOTO-NEXT: status 1
#endif


#ifdef COMPLEX
double re(double x) { _Complex double z = x; return __real__ z; }
// COMPLEX: {{.*}}refused.c:[[# @LINE - 1]]: unsupported: complex number
// COMPLEX-NEXT: status 1
#endif

#ifdef ASM
int nop(int x) { __asm__("nop"); return x; }
// ASM: {{.*}}refused.c:[[# @LINE - 1]]: unsupported: inline assembly
// ASM-NEXT: status 1
#endif

#ifdef FILE_ASM
__asm__(".globl defined_in_assembly");
// FILE_ASM: {{.*}}refused.c:[[# @LINE - 1]]: unsupported: file-scope assembly
// FILE_ASM-NEXT: status 1
#endif

// Attributes whose meaning the program cannot carry.
#ifdef CLEANUP
void release(int *p);
int scoped(void) { int x __attribute__((cleanup(release))) = 1; return x; }
// CLEANUP: {{.*}}refused.c:[[# @LINE - 1]]: unsupported: cleanup attribute
// CLEANUP-NEXT: status 1
#endif

#ifdef WEAKREF
static int maybe(void) __attribute__((weakref("elsewhere")));
int call_maybe(void) { return maybe(); }
// WEAKREF: {{.*}}refused.c:[[# @LINE - 2]]: unsupported: weakref attribute
// WEAKREF-NEXT: status 1
#endif

#ifdef CALLCONV
int __attribute__((ms_abi)) other_convention(int a, int b) { return a - b; }
// CALLCONV: {{.*}}refused.c:[[# @LINE - 1]]: unsupported: calling convention attribute
// CALLCONV-NEXT: status 1
#endif

#ifdef VLA
int vla(int n)
{
    int a[n];
    a[0] = n;
    return a[0];
}
// VLA: {{.*}}refused.c:[[# @LINE - 4]]: unsupported: variable-length array
// VLA-NEXT: status 1
#endif

#ifdef BUILTIN
void *frame(void) { return __builtin_frame_address(0); }
// BUILTIN: {{.*}}refused.c:[[# @LINE - 1]]: unsupported: builtin function '__builtin_frame_address'
// BUILTIN-NEXT: status 1
#endif

#ifdef INT128
__int128 wide(__int128 x) { return x + 1; }
// INT128: {{.*}}refused.c:[[# @LINE - 1]]: unsupported: 128-bit integer type
// INT128-NEXT: status 1
#endif

// A type refused deep in an expression names the line where its operand
// begins, not the statement's.
#ifdef INT128_OPERAND
int narrow(long x)
{
    return 1 +
           (int)(__int128)x;
}
// INT128_OPERAND: {{.*}}refused.c:[[# @LINE - 2]]: unsupported: 128-bit integer type
// INT128_OPERAND-NEXT: status 1
#endif

#ifdef TLS
_Thread_local int per_thread;
int tls(void) { return per_thread; }
// TLS: {{.*}}refused.c:[[# @LINE - 2]]: unsupported: thread-local variable
// TLS-NEXT: status 1
#endif

#ifdef ATOMIC
_Atomic int shared;
int atomic(void) { return shared; }
// ATOMIC: {{.*}}refused.c:[[# @LINE - 2]]: unsupported: _Atomic type
// ATOMIC-NEXT: status 1
#endif

// No C library exports alloca as a function; glibc's macro makes it a
// builtin, and a plain declaration calls the builtin too.
#ifdef ALLOCA
#include <alloca.h>
char *scratch(unsigned n) { char *p = alloca(n); return p; }
// ALLOCA: {{.*}}refused.c:[[# @LINE - 1]]: unsupported: alloca
// ALLOCA-NEXT: status 1
#endif

#ifdef ALLOCA_ALIGNED
char *aligned_scratch(unsigned n) { return __builtin_alloca_with_align(n, 64); }
// ALLOCA_ALIGNED: {{.*}}refused.c:[[# @LINE - 1]]: unsupported: alloca
// ALLOCA_ALIGNED-NEXT: status 1
#endif

#ifdef ALLOCA_DECLARED
void *alloca(unsigned long);
char *declared_scratch(unsigned n) { return alloca(n); }
// ALLOCA_DECLARED: {{.*}}refused.c:[[# @LINE - 1]]: unsupported: alloca
// ALLOCA_DECLARED-NEXT: status 1
#endif
