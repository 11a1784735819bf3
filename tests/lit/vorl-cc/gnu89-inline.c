// -fgnu89-inline: a plain inline definition is an external one (C99 makes
// it an inline definition only, defined in no unit of its own) and an
// extern inline one is only inline.
// REQUIRES: vorl-cc
// RUN: vorl-cc %s -o %t.c99.vorl
// RUN: vorl-dump %t.c99.vorl | FileCheck --check-prefix=C99 %s
// RUN: vorl-cc -fgnu89-inline %s -o %t.gnu89.vorl
// RUN: vorl-dump %t.gnu89.vorl | FileCheck --check-prefix=GNU89 %s
// C99-NOT: PROC P:plain
// C99: PROC P:with_extern
// C99: PROC P:main
// GNU89: PROC P:plain
// GNU89-NOT: PROC P:with_extern
// GNU89: PROC P:main
inline int plain(void) { return 1; }
extern inline int with_extern(void) { return 2; }

int main(void)
{
    return plain() + with_extern() - 3;
}
