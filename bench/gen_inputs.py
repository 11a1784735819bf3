#!/usr/bin/env python3
"""The generated C programs that the speed benchmarks (ir_bench.py) run on.

  gen_inputs.py big [FUNCTIONS]   a program of ordinary code: FUNCTIONS
                                  functions (default 2000, about 108k
                                  lines), in pairs of a loop-and-branch
                                  helper and a caller that walks a list,
                                  switches, indexes arrays and prints
  gen_inputs.py chain N           one function of N statements
                                  "x = x * 3 + i;", with an if/else in place
                                  of every 8th and a loop in place of every
                                  64th: one procedure whose length grows with N

Both programs are written to standard output, build with any C compiler and
print one line, so the same text can be checked to run the same after the
toolkit's round trip.
"""
import sys


MIX_LINES = 27


def mix(n, kind):
    """A straight run of dense statements: array and field accesses, mixed
    operators and constants, the bulk of each function's instructions."""
    lines = []
    for k in range(MIX_LINES):
        c1, c2, c3 = (n + k) % 13 + 1, (n * 7 + k) % 63, k % 5 + 2
        if kind == 'helper':
            lines.append(f'    s += local[(s + {c1}) & 7] * {c3} - (a ^ b) + {c2};')
        else:
            lines.append(f'    total += local.w * {c3} - table[(k + {c2}) & 63];')
    return '\n'.join(lines)


def big(functions):
    out = ['#include <stdio.h>', '#include <string.h>',
           'struct rec { int id; double w; char name[16]; struct rec *next; };',
           'static int table[64] = {1, 2, 3, 5, 8, 13, 21, 34};',
           'static const char *names[] = {"alpha", "beta", "gamma", "delta"};',
           'static long counter;']
    pairs = (functions + 1) // 2
    for n in range(pairs):
        out += f'''
static int helper{n}(int a, int b)
{{
    int s = 0, i, j;
    int local[8] = {{ {n % 7}, 1, 2, 3, 4, 5, 6, 7 }};
    for (i = 0; i < a; i++) {{
        s += table[i & 63] * b - i;
        if (s > 1000)
            s -= 1000;
        else if (s < -1000)
            s += 1000;
        local[i & 7] ^= s;
    }}
    for (j = 0; j < 8; j++) {{
        if (local[j] & 1)
            s += local[j] >> 1;
        else
            s -= local[j] << 1;
    }}
    while (b > 0 && s != 0) {{
        s = (s * 31 + b) % 65521;
        b -= 3;
    }}
{mix(n, 'helper')}
    counter += s;
    return s ^ (a << 2);
}}

double compute{n}(struct rec *r, int n)
{{
    double total = 0.0;
    struct rec local = {{ {n}, 1.5, "rec{n}", 0 }};
    int k = 0, m;
    unsigned u = {n}u;
    while (r != 0 && k < n) {{
        total += r->w * helper{n}(r->id, k);
        switch (r->id % 5) {{
        case 0: total += 1; break;
        case 1: total -= 2; break;
        case 2: total *= 1.01; break;
        case 3: k++; /* fall through */
        default: total += local.w;
        }}
        r = r->next;
        k++;
    }}
    for (m = 0; m < 4; m++) {{
        u = u * 1103515245u + 12345u;
        local.name[m] = (char)('a' + (u >> 16) % 26);
        total += (double)(u & 255) / 256.0;
    }}
    local.name[4] = 0;
{mix(n, 'compute')}
    if (strlen(local.name) > 3 && total > 0)
        counter += (long)total;
    return total / (n ? n : 1);
}}'''.split('\n')
    out += ['int main(void)', '{', '    struct rec r = {1, 2.0, "x", 0};',
            '    double t = 0;']
    out += [f'    t += compute{k}(&r, {k % 7 + 1});' for k in range(pairs)]
    out += ['    printf("%.3f %ld\\n", t, counter);', '    return 0;', '}']
    return '\n'.join(out)


def chain(n):
    out = ['#include <stdio.h>', '', 'static int f(int i)', '{',
           '    int x = 0, j;']
    for s in range(1, n + 1):
        if s % 64 == 0:
            out.append('    for (j = 0; j < 3; j++) x = x * 3 + j;')
        elif s % 8 == 0:
            out.append('    if (x & 1) x = x * 3 + i; else x = x - i;')
        else:
            out.append('    x = x * 3 + i;')
    out += ['    return x;', '}', '',
            'int main(void)', '{', '    printf("%d\\n", f(1));',
            '    return 0;', '}']
    return '\n'.join(out)


def main():
    if len(sys.argv) < 2 or sys.argv[1] not in ('big', 'chain'):
        sys.exit('usage: gen_inputs.py big [FUNCTIONS] | chain N')
    if sys.argv[1] == 'big':
        print(big(int(sys.argv[2]) if len(sys.argv) > 2 else 2000))
    else:
        if len(sys.argv) != 3:
            sys.exit('usage: gen_inputs.py chain N')
        print(chain(int(sys.argv[2])))


if __name__ == '__main__':
    main()
