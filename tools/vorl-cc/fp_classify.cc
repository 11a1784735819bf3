/* fp_classify.cc: the floating-point classification builtins, written out
 * as VORL comparisons.
 *
 * math.h's isnan, isinf, isfinite, isnormal, fpclassify, signbit and the
 * quiet comparisons (isgreater, ..., isunordered) expand to builtins that
 * have no library function to call. Each becomes comparisons of its
 * argument, held once in a temporary, with constants of its own type; the
 * integer results (0 or 1) combine by and, or and arithmetic:
 *
 *   isnan x       x != x (only a NaN differs from itself)
 *   isinf x       (x == +inf) | (x == -inf); isinf_sign: the difference
 *   isfinite x    (x == x) & (x != +inf) & (x != -inf)
 *   isnormal x    isfinite x & ((min <= x) | (x <= -min)), min the least
 *                 normal number of the type
 *   fpclassify    the sum of each class's value times its 0-or-1 test
 *   signbit x     the top bit of x's most significant byte in memory (the
 *                 sign of a NaN or of -0.0 shows in no comparison), read
 *                 from a temporary whose address is taken
 *   isgreater ... the comparison itself: C's <, <=, >, >= are false when
 *                 either side is a NaN; islessgreater is (x < y) | (y < x),
 *                 isunordered is (x != x) | (y != y)
 */
#include <algorithm>
#include <iterator>

#include "tools/vorl-cc/translator.h"

namespace vorl_cc {

namespace {

enum fp_kind { ISNAN, ISINF, ISINF_SIGN, ISFINITE, ISNORMAL, FPCLASSIFY, SIGNBIT,
               LT, LE, GT, GE, LG, UNORDERED };

const struct {
    const char *name;
    fp_kind what;
} fp_builtins[] = {
    {"__builtin_isnan", ISNAN},           {"__builtin_isinf", ISINF},
    {"__builtin_isinf_sign", ISINF_SIGN}, {"__builtin_isfinite", ISFINITE},
    {"__builtin_isnormal", ISNORMAL},     {"__builtin_fpclassify", FPCLASSIFY},
    {"__builtin_signbit", SIGNBIT},       {"__builtin_signbitf", SIGNBIT},
    {"__builtin_signbitl", SIGNBIT},      {"__builtin_isless", LT},
    {"__builtin_islessequal", LE},        {"__builtin_isgreater", GT},
    {"__builtin_isgreaterequal", GE},     {"__builtin_islessgreater", LG},
    {"__builtin_isunordered", UNORDERED},
};

/* Tests of one floating value held in a temporary, as int values. */
struct fp_tests {
    translator &tr;
    type_node *int_t;
    type_node *ft;                    /* the value's floating type */
    const llvm::fltSemantics &sem;
    var_sym *x;

    /* A comparison, or an operation on two int results. */
    operand op(if_ops code, operand a, operand b)
    {
        return tr.emit_value(new in_rrr(code, int_t, operand(), a, b));
    }
    operand inf(bool negative) { return tr.float_const(ft, llvm::APFloat::getInf(sem, negative)); }
    operand least_normal(bool negative)
    {
        return tr.float_const(ft, llvm::APFloat::getSmallestNormalized(sem, negative));
    }

    operand isnan() { return op(io_sne, operand(x), operand(x)); }
    operand isinf(if_ops combine)
    {
        operand pos = op(io_seq, operand(x), inf(false));
        return op(combine, pos, op(io_seq, operand(x), inf(true)));
    }
    operand isfinite()
    {
        operand r = op(io_and, op(io_seq, operand(x), operand(x)), op(io_sne, operand(x), inf(false)));
        return op(io_and, r, op(io_sne, operand(x), inf(true)));
    }
    /* |x| >= the least normal number. */
    operand at_least_normal()
    {
        return op(io_ior, op(io_sle, least_normal(false), operand(x)),
                  op(io_sle, operand(x), least_normal(true)));
    }
    operand isnormal()
    {
        operand f = isfinite();
        return op(io_and, f, at_least_normal());
    }
    var_sym *hold(operand v)
    {
        var_sym *t = tr.new_temp(int_t);
        tr.assign_var(t, v);
        return t;
    }
};

}  // namespace

bool fp_builtin(translator &tr, const clang::CallExpr *c, llvm::StringRef name, operand &out)
{
    const auto *entry = std::find_if(std::begin(fp_builtins), std::end(fp_builtins),
                                     [&](const auto &b) { return name == b.name; });
    if (entry == std::end(fp_builtins)) return false;
    bool two = entry->what >= LT;
    unsigned value_arg = entry->what == FPCLASSIFY ? 5 : 0;
    if (c->getNumArgs() != value_arg + (two ? 2 : 1)) return false;
    const clang::Expr *arg = c->getArg(value_arg);
    clang::QualType at = arg->getType();
    if (!at->isRealFloatingType()) return false;
    if (two && !tr.ctx.hasSameUnqualifiedType(at, c->getArg(1)->getType())) return false;
    clang::SourceLocation where = tr.begin_loc(c);
    type_node *int_t = tr.value_type(c->getType(), where);
    type_node *ft = tr.value_type(at, where);

    /* The class values of fpclassify come first, in argument order. */
    std::vector<var_sym *> class_value;
    for (unsigned k = 0; k < value_arg; k++) {
        var_sym *v = tr.new_temp(int_t);
        tr.assign_var(v, tr.convert(tr.expr(c->getArg(k)), c->getArg(k)->getType(), c->getType(), where));
        class_value.push_back(v);
    }
    var_sym *x = tr.new_temp(ft);
    if (entry->what == SIGNBIT) x->set_addr_taken();
    tr.assign_var(x, tr.expr(arg));
    fp_tests t{tr, int_t, ft, tr.ctx.getFloatTypeSemantics(at), x};
    var_sym *y = nullptr;
    if (two) {
        y = tr.new_temp(ft);
        tr.assign_var(y, tr.expr(c->getArg(1)));
    }

    switch (entry->what) {
    case ISNAN: out = t.isnan(); break;
    case ISINF: out = t.isinf(io_ior); break;
    case ISINF_SIGN: out = t.isinf(io_sub); break;
    case ISFINITE: out = t.isfinite(); break;
    case ISNORMAL: out = t.isnormal(); break;
    case FPCLASSIFY: {
        /* FP_NAN, FP_INFINITE, FP_NORMAL, FP_SUBNORMAL, FP_ZERO: exactly one
         * test holds, and subnormal is what none of the others is. */
        var_sym *nan = t.hold(t.isnan()), *inf = t.hold(t.isinf(io_ior));
        var_sym *normal = t.hold(t.isnormal());
        var_sym *zero = t.hold(t.op(io_seq, operand(x), tr.zero_of(ft)));
        operand rest = tr.int_const(int_t, 1);
        for (var_sym *v : {nan, inf, normal, zero}) rest = t.op(io_sub, rest, operand(v));
        var_sym *subnormal = t.hold(rest);
        var_sym *tests[] = {nan, inf, normal, subnormal, zero};
        operand sum;
        for (unsigned k = 0; k < 5; k++) {
            operand term = t.op(io_mul, operand(class_value[k]), operand(tests[k]));
            sum = k ? t.op(io_add, sum, term) : term;
        }
        out = sum;
        break;
    }
    case SIGNBIT: {
        /* The byte that holds the sign on this little-endian target: the
         * last of a float or double, byte 9 of the x87 extended format. */
        int bits = (int)llvm::APFloat::getSizeInBits(t.sem);
        int byte = bits == 80 ? 9 : bits / 8 - 1;
        type_node *u8 = tr.int_type(8, false);
        type_node *p8 = tr.pointer_to(u8);
        operand addr = tr.address_of_sym(x);
        addr.instr()->set_result_type(p8);
        addr = tr.emit_value(new in_rrr(io_add, p8, operand(), addr,
                                        tr.int_const(tr.value_type(tr.ctx.getPointerDiffType(), where), byte)));
        operand top = tr.emit_value(new in_rrr(io_lod, u8, operand(), addr));
        top = tr.emit_value(new in_rrr(io_lsr, u8, operand(), top, tr.int_const(tr.int_type(32, true), 7)));
        out = tr.emit_value(new in_rrr(io_cvt, int_t, operand(), top));
        break;
    }
    case LT: out = t.op(io_sl, operand(x), operand(y)); break;
    case LE: out = t.op(io_sle, operand(x), operand(y)); break;
    case GT: out = t.op(io_sl, operand(y), operand(x)); break;
    case GE: out = t.op(io_sle, operand(y), operand(x)); break;
    case LG:
        out = t.op(io_ior, t.op(io_sl, operand(x), operand(y)), t.op(io_sl, operand(y), operand(x)));
        break;
    case UNORDERED:
        out = t.op(io_ior, t.op(io_sne, operand(x), operand(x)), t.op(io_sne, operand(y), operand(y)));
        break;
    }
    return true;
}

}  // namespace vorl_cc
