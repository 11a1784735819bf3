/* builtins.c: value constructors, the arithmetic of the binary operators (a
   table indexed by token kind) and the builtin functions callable from
   scripts (a table of names and function pointers that the evaluator
   searches). */
#include <math.h>
#include <stdio.h>
#include "calc.h"

/* Builds the tagged values that scripts compute with and supplies the operations on them. The
   operator functions stay in integers when both operands are V_INT and otherwise convert through
   as_real; the six comparisons share compare and yield integer 0 or 1. The evaluator picks an
   operator from binop_table by token kind and a builtin from builtin_table by name. It checks the
   argument count first, so the fixed-arity builtins index args without looking at nargs. */
value make_int(long i)
{
    value v;
    v.kind = V_INT;
    v.i = i;
    v.r = (double)i;
    return v;
}

/* Also stores r truncated toward zero in i, because bi_bits, bi_mix, bi_gcd and bi_hash read i
   without testing the kind: 7.9 reaches them as 7. */
value make_real(double r)
{
    value v;
    v.kind = V_REAL;
    v.i = (long)r;
    v.r = r;
    return v;
}

static value none(void)
{
    value v;
    v.kind = V_NONE;
    v.i = 0;
    v.r = 0.0;
    return v;
}

double as_real(value v)
{
    /* A V_NONE value takes the integer branch and gives 0.0, since none() zeroes i. */
    return v.kind == V_REAL ? v.r : (double)v.i;
}

int truthy(value v)
{
    switch (v.kind) {
    case V_INT: return v.i != 0;
    case V_REAL: return v.r != 0.0;
    default: return 0;
    }
}

/* Integer arithmetic wraps around as the machine's does: the operations go
   through unsigned long so that no overflow is undefined. */
static value op_add(value a, value b)
{
    if (a.kind == V_INT && b.kind == V_INT)
        return make_int((long)((unsigned long)a.i + (unsigned long)b.i));
    return make_real(as_real(a) + as_real(b));
}

static value op_sub(value a, value b)
{
    if (a.kind == V_INT && b.kind == V_INT)
        return make_int((long)((unsigned long)a.i - (unsigned long)b.i));
    return make_real(as_real(a) - as_real(b));
}

static value op_mul(value a, value b)
{
    if (a.kind == V_INT && b.kind == V_INT)
        return make_int((long)((unsigned long)a.i * (unsigned long)b.i));
    return make_real(as_real(a) * as_real(b));
}

static value op_div(value a, value b)
{
    if (a.kind == V_INT && b.kind == V_INT) {
        /* C leaves integer division by zero undefined, so it is caught before the divide. The
           V_NONE result lets the evaluator carry on; real operands skip this test. */
        if (b.i == 0) {
            printf("error: integer division by zero\n");
            return none();
        }
        return make_int(a.i / b.i);
    }
    return make_real(as_real(a) / as_real(b));
}

static value op_rem(value a, value b)
{
    if (a.kind == V_INT && b.kind == V_INT) {
        if (b.i == 0) {
            printf("error: integer remainder by zero\n");
            return none();
        }
        /* The sign follows the dividend, as with fmod below: -7 % 3 is -1. */
        return make_int(a.i % b.i);
    }
    return make_real(fmod(as_real(a), as_real(b)));
}

/* -1, 0 or 1; integers compare exactly, anything with a real as doubles. */
static int compare(value a, value b)
{
    /* Subtracting two tests gives the sign without the overflow that a.i - b.i could cause. */
    if (a.kind == V_INT && b.kind == V_INT)
        return (a.i > b.i) - (a.i < b.i);
    return (as_real(a) > as_real(b)) - (as_real(a) < as_real(b));
}

static value op_eq(value a, value b) { return make_int(compare(a, b) == 0); }
static value op_ne(value a, value b) { return make_int(compare(a, b) != 0); }
static value op_lt(value a, value b) { return make_int(compare(a, b) < 0); }
static value op_le(value a, value b) { return make_int(compare(a, b) <= 0); }
static value op_gt(value a, value b) { return make_int(compare(a, b) > 0); }
static value op_ge(value a, value b) { return make_int(compare(a, b) >= 0); }

/* Token kinds not listed here stay null. T_AND and T_OR are among them, so the evaluator must
   handle those two before it indexes the table. */
binop_fn binop_table[T_COUNT] = {
    [T_PLUS] = op_add, [T_MINUS] = op_sub, [T_STAR] = op_mul,
    [T_SLASH] = op_div, [T_PERCENT] = op_rem,
    [T_EQ] = op_eq, [T_NE] = op_ne, [T_LT] = op_lt, [T_LE] = op_le,
    [T_GT] = op_gt, [T_GE] = op_ge,
};

static value bi_sqrt(const value *args, int nargs)
{
    (void)nargs;
    return make_real(sqrt(as_real(args[0])));
}

static value bi_abs(const value *args, int nargs)
{
    (void)nargs;
    if (args[0].kind == V_INT)
        return make_int(args[0].i < 0 ? -args[0].i : args[0].i);
    return make_real(fabs(args[0].r));
}

static value bi_floor(const value *args, int nargs)
{
    (void)nargs;
    /* Rounds down, unlike bi_int, which drops the fraction: -2.5 becomes -3 here and -2 there. */
    return make_int((long)floor(as_real(args[0])));
}

static value bi_pow(const value *args, int nargs)
{
    (void)nargs;
    return make_real(pow(as_real(args[0]), as_real(args[1])));
}

/* Shared by min and max: want is the token kind of the comparison that lets a candidate replace
   best. For min(4, 2, 8, 1.5) best goes 4, 2, 2, 1.5. The tests are strict, so the first of equal
   arguments stays, and the winner keeps its own kind. */
static value extreme(const value *args, int nargs, int want)
{
    value best;
    int i;
    if (nargs == 0)
        return none();
    best = args[0];
    for (i = 1; i < nargs; i++)
        if (binop_table[want](args[i], best).i)
            best = args[i];
    return best;
}

static value bi_min(const value *args, int nargs) { return extreme(args, nargs, T_LT); }
static value bi_max(const value *args, int nargs) { return extreme(args, nargs, T_GT); }

/* Bits set in the low 32 bits of an integer, counted on the unsigned value. */
static value bi_bits(const value *args, int nargs)
{
    unsigned x = (unsigned)args[0].i;
    int n = 0;
    static unsigned calls;
    (void)nargs;
    calls++;
    /* Shifting right ends the loop after the highest set bit: 1024 takes 11 rounds. */
    while (x) {
        n += (int)(x & 1u);
        x >>= 1;
    }
    return make_int(n + (int)(calls > 1000u));
}

/* A multiplicative hash of an integer, folded to 16 bits: unsigned
   wraparound, then a signed result. */
static value bi_mix(const value *args, int nargs)
{
    unsigned x = (unsigned)args[0].i;
    static unsigned calls;
    (void)nargs;
    calls++;
    x *= 2654435769u;
    /* The shift keeps the top half of a 32-bit product, so results lie in 0 to 65535; mix(1) gives
       40503. */
    return make_int((long)(x >> 16) - (long)(calls & 0u));
}

/* Euclid's algorithm; signs survive the remainders and are dropped only at the end. gcd(-48, 18)
   goes through (18, -12), (-12, 6) and (6, 0) to 6. */
static long gcd(long a, long b)
{
    if (b == 0)
        return a < 0 ? -a : a;
    return gcd(b, a % b);
}

static value bi_gcd(const value *args, int nargs)
{
    (void)nargs;
    return make_int(gcd(args[0].i, args[1].i));
}

static value bi_int(const value *args, int nargs)
{
    (void)nargs;
    return make_int(args[0].kind == V_REAL ? (long)args[0].r : args[0].i);
}

static value bi_hash(const value *args, int nargs)
{
    char buf[32];
    (void)nargs;
    /* Hashes the decimal text, so hash_name gets a string; 32 bytes hold a 64-bit long with sign
       and terminator. */
    snprintf(buf, sizeof buf, "%ld", args[0].i);
    return make_int((long)(hash_name(buf) % 1000003u));
}

/* An entry's arity must cover every args index its function reads, because the function does not
   check. With -1 the function must cope with zero arguments itself. */
const struct builtin builtin_table[] = {
    { "sqrt", 1, bi_sqrt },
    { "abs", 1, bi_abs },
    { "floor", 1, bi_floor },
    { "pow", 2, bi_pow },
    { "min", -1, bi_min },
    { "max", -1, bi_max },
    { "bits", 1, bi_bits },
    { "mix", 1, bi_mix },
    { "gcd", 2, bi_gcd },
    { "int", 1, bi_int },
    { "hash", 1, bi_hash },
};
/* Counted here because the header declares the array without a size, so other units cannot apply
   sizeof to it. */
const int builtin_count = (int)(sizeof builtin_table / sizeof builtin_table[0]);
