// A pass asks for integer types of 16 and 64 bits, which the program's
// global table already has: it gets those types (no second copy is
// installed), registers of them become variables of them, the next run
// lists them the same, and the program still runs the same.
// REQUIRES: vorl-cc, vorl-to-c
// RUN: vorl-cc %s -o %t.vorl
// RUN: vorl-hook-int_types %t.vorl %t.b.vorl | FileCheck --strict-whitespace --match-full-lines --check-prefix=HOOK %s
// RUN: vorl-simple %t.b.vorl | FileCheck --strict-whitespace --match-full-lines --check-prefix=AGAIN %s
// RUN: vorl-dump %t.b.vorl | FileCheck --check-prefix=DUMP %s
// RUN: vorl-to-c %t.b.vorl -o %t.c && cc -w %t.c -o %t.exe && %t.exe
// HOOK-LABEL:Procedure main:
// HOOK:	ldc  (u.16)	r[[N:[0-9]+]] = 65535
// HOOK-NEXT:	cvt  (s.64)	r[[W:[0-9]+]] = r[[N]]
// HOOK-NEXT:	ret 		t{{[0-9]+}}
// AGAIN-LABEL:Procedure main:
// AGAIN:	ldc  (u.16)	t{{[0-9]+}} = 65535
// AGAIN-NEXT:	cpy  (u.16)	r{{[0-9]+}} = t{{[0-9]+}}
// AGAIN-NEXT:	cvt  (s.64)	t{{[0-9]+}} = r{{[0-9]+}}
// AGAIN-NEXT:	cpy  (s.64)	r{{[0-9]+}} = t{{[0-9]+}}
// AGAIN-NEXT:	ret 		t{{[0-9]+}}
// DUMP:     t:g[[U16:[0-9]+]]: int unsigned 16
// DUMP-NOT: int unsigned 16
// DUMP:     `_preg{{[0-9]+}}' var_sym with t:g[[U16]];

int main(void)
{
    return 0;
}
