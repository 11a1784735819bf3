// A hook that adds a pseudo register and two labels: the register becomes a
// local variable of the written program, named after the register and
// carrying its number, so the next run lists it as the same register.
// REQUIRES: vorl-cc
// RUN: vorl-cc %s -o %t.vorl
// RUN: vorl-hook-add_regs %t.vorl %t.b.vorl | FileCheck --strict-whitespace --match-full-lines --check-prefix=HOOK %s
// RUN: vorl-simple %t.b.vorl | FileCheck --strict-whitespace --match-full-lines --check-prefix=AGAIN %s
// RUN: vorl-dump %t.b.vorl | FileCheck --check-prefix=DUMP %s
// HOOK-LABEL:Procedure scale:
// HOOK-NEXT:	ldc  (s.32)	r4 = 42
// HOOK-NEXT:	jmp 		L2
// HOOK-NEXT:L1:
// HOOK-NEXT:L2:
// AGAIN-LABEL:Procedure scale:
// AGAIN-NEXT:	ldc  (s.32)	t{{[0-9]+}} = 42
// AGAIN-NEXT:	cpy  (s.32)	r4 = t{{[0-9]+}}
// AGAIN-NEXT:	jmp 		L2
// AGAIN-NEXT:L1:
// AGAIN-NEXT:L2:
// DUMP: `_preg4' var_sym with t:g{{[0-9]+}};
// DUMP-NEXT: ["simple_reg": 4]

int scale(int x)
{
    return x * 8;
}
