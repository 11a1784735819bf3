// Locals of nested scopes are hoisted into the one procedure table and
// renamed when their name is already visible there (an earlier local, a
// parameter, a global); variables whose address leaves an expression are
// marked address-taken, and only those; a static local has its own
// definition and data in the procedure table; the procedure has no nested
// blocks, so the simple form takes it.
// REQUIRES: vorl-cc, vorl-dump, vorl-simple
// RUN: vorl-cc %s -o %t.vorl
// RUN: vorl-dump %t.vorl | FileCheck %s
// RUN: vorl-simple %t.vorl > /dev/null

int g;
int sink(int *p);

int scopes(int g)
{
    int y = g;
    {
        int y = 2;
        g += y;
        {
            int y = 3;
            g += y;
        }
    }
    for (int i = 0; i < 2; i++) {
        int y = i;
        g += y;
    }
    return g + y;
}

// CHECK-LABEL: PROC P:scopes
// CHECK:      `g_1' var_sym with {{.*}}; param userdef
// CHECK-NEXT: `y' var_sym
// CHECK-NEXT: `y_1' var_sym
// CHECK-NEXT: `y_2' var_sym
// CHECK-NEXT: `i' var_sym
// CHECK:      `y_3' var_sym
// CHECK:      Parameters:
// CHECK-NEXT:   scopes.g_1
// CHECK:      ldc {{.*}} scopes.y_1 = 2
// CHECK-NEXT: mrk
// CHECK-NEXT:   ["line":
// CHECK-NEXT: add {{.*}} scopes.g_1 = scopes.g_1, scopes.y_1
// CHECK:      ldc {{.*}} scopes.y_2 = 3
// CHECK:      add {{.*}} scopes.g_1 = scopes.g_1, scopes.y_2
// CHECK:      cpy {{.*}} scopes.y_3 = scopes.i
// CHECK:      add {{.*}} = scopes.g_1, scopes.y
// CHECK-NOT:  PROC P:
// CHECK:      PROC END

struct pair { int a, b[2]; };

int taken(int x, int n)
{
    int plain = n;
    int whole = 1, arr[3] = {0}, *p;
    struct pair s = {0}, t = {0};
    p = &whole;
    sink(arr);
    sink(&s.b[1]);
    sink(&t.a + 0);
    return *p + plain + x + arr[1] + s.a;
}

// CHECK-LABEL: PROC P:taken
// CHECK:      `x' var_sym with {{.*}}; param userdef
// CHECK-NEXT: `n' var_sym with {{.*}}; param userdef
// CHECK-NEXT: `plain' var_sym with {{[^;]*}}; userdef
// CHECK-NEXT: `whole' var_sym with {{.*}}; addr_taken userdef
// CHECK-NEXT: `arr' var_sym with {{.*}}; addr_taken userdef
// CHECK:      `p' var_sym with {{[^;]*}}; userdef
// CHECK-NEXT: `s' var_sym with {{.*}}; addr_taken userdef
// CHECK:      `t' var_sym with {{.*}}; addr_taken userdef

int counter(void)
{
    static int calls = 10;
    static const char *name = "counter";
    calls++;
    return calls + name[0];
}

// CHECK-LABEL: PROC P:counter
// CHECK:      `calls' var_sym with {{.*}}; static userdef
// CHECK-NEXT: `name' var_sym with {{.*}}; static userdef
// CHECK:      Definitions:
// CHECK-NEXT:   counter.calls align=32
// CHECK-NEXT:     ["multi_init": 32 10]
// CHECK-NEXT:   counter.name align=64
// CHECK-NEXT:     ["multi_init": 64 <__str{{[0-9]+}},0>]
// CHECK:      add {{.*}} counter.calls = counter.calls, nd#{{[0-9]+}}

// Renaming goes on past names that are already taken (a global z_2), and
// each further local of the name takes the next free suffix.
int z_2;
int skips(int k)
{
    int z = k;
    { int z = 1; k += z; }
    { int z = 2; k += z; }
    { int z = 3; k += z; }
    return k + z + z_2;
}
// CHECK-LABEL: PROC P:skips
// CHECK:      `z' var_sym
// CHECK-NEXT: `z_1' var_sym
// CHECK-NEXT: `z_3' var_sym
// CHECK-NEXT: `z_4' var_sym
