"""Writes a C program that calls __builtin_{add,sub,mul}_overflow for every
combination of operand types (signed and unsigned, 8 to 64 bits) and result
types, over values at the edges of each width, and prints a hash of the
results and overflow flags per combination; then a few typed forms."""
types = ["signed char", "unsigned char", "short", "unsigned short", "int", "unsigned",
         "long", "unsigned long"]
operands = ["signed char", "unsigned char", "int", "unsigned", "long", "unsigned long"]
out = ['#include <stdio.h>', '#include <limits.h>',
       'static const long long vals[] = {0, 1, -1, 2, -2, 127, 128, -128, 255, 256, 32767,'
       ' -32768, 65535, INT_MAX, INT_MIN, UINT_MAX, LLONG_MAX, LLONG_MIN, -3037000499LL,'
       ' 3037000499LL, 3037000500LL, 4294967296LL, -4294967296LL, 0x7fffffffffLL,'
       ' (long long)0x8000000000000001ULL};',
       '#define N (sizeof vals / sizeof vals[0])',
       'static unsigned long long h;']
calls = []
for op in ["add", "sub", "mul"]:
    for a in operands:
        for b in operands:
            for r in types:
                n = len(calls)
                out.append(f'static void f{n}(void) {{ unsigned i, j; '
                           f'for (i = 0; i < N; i++) for (j = 0; j < N; j++) {{ '
                           f'{a} x = ({a})vals[i]; {b} y = ({b})vals[j]; {r} z = 0; '
                           f'int o = __builtin_{op}_overflow(x, y, &z); '
                           f'h = h * 1000003u + (unsigned)o * 7u + (unsigned long long)(long long)z; }} }}')
                calls.append(f'f{n}(); printf("{op} {a} {b} {r} %llx\\n", h);')
out.append('int main(void) {')
out += ['    ' + c for c in calls]
out.append('    int r; long lr; unsigned long ur;')
out.append('    int o1 = __builtin_sadd_overflow(INT_MAX, 1, &r);')
out.append('    int o2 = __builtin_smull_overflow(LONG_MAX, 2L, &lr);')
out.append('    int o3 = __builtin_umull_overflow(1UL << 32, 1UL << 32, &ur);')
out.append('    printf("typed %d %d %d %ld %d %lu\\n", o1, r, o2, lr, o3, ur);')
out.append('    return 0;\n}')
print('\n'.join(out))
