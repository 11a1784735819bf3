/* float_builtins.cc: the floating-point builtins that stand for no library
 * function, written out in VORL.
 *
 * clang marks __builtin_powi and __builtin_nans as library builtins, yet no
 * C library exports powi or nans: a call of those names would bind to
 * nothing, or to a function of the program's own that happens to be called
 * so. They are translated instead:
 *
 *   __builtin_powi[f|l](x, m)  x to the integer power m by repeated
 *       squaring, the steps and rounding of the C compiler's run-time
 *       routine:  n = |m|; y = n odd ? x : 1;
 *                 while (n >>= 1) { x = x * x; if (n odd) y = y * x; }
 *                 result m < 0 ? 1 / y : y
 *   __builtin_nans[f|l](s)     the signalling NaN that clang folds it to,
 *       loaded from a file-scope array holding the value's bytes (a
 *       floating immediate would not keep a NaN's payload)
 *
 * Relies on translator.h; each value is held in a temporary, so the loop
 * meets the flat list's rules.
 */
#include "tools/vorl-cc/translator.h"

namespace vorl_cc {

static operand powi(translator &tr, const clang::CallExpr *c)
{
    clang::SourceLocation where = tr.begin_loc(c);
    type_node *ft = tr.value_type(c->getType(), where);
    type_node *int_t = tr.value_type(tr.ctx.IntTy, where);
    type_node *uns_t = tr.value_type(tr.ctx.UnsignedIntTy, where);
    type_node *count_t = tr.int_type(32, true);
    const llvm::fltSemantics &sem = tr.ctx.getFloatTypeSemantics(c->getType());

    /* The arguments in source order (C leaves the order open). */
    var_sym *x = tr.new_temp(ft);
    tr.assign_var(x, tr.convert(tr.expr(c->getArg(0)), c->getArg(0)->getType(), c->getType(),
                                where));
    var_sym *m = tr.new_temp(int_t);
    tr.assign_var(m, tr.convert(tr.expr(c->getArg(1)), c->getArg(1)->getType(), tr.ctx.IntTy,
                                where));
    auto negative = [&]() {
        return tr.emit_value(new in_rrr(io_sl, int_t, operand(), operand(m), tr.zero_of(int_t)));
    };
    auto odd = [&](var_sym *n) {
        return tr.emit_value(
            new in_rrr(io_and, uns_t, operand(), operand(n), tr.int_const(uns_t, 1)));
    };

    var_sym *n = tr.new_temp(uns_t);
    tr.assign_var(n, tr.emit_value(new in_rrr(io_cvt, uns_t, operand(), operand(m))));
    label_sym *positive = tr.new_label();
    tr.branch(false, negative(), positive);
    tr.assign_var(n, tr.emit_value(new in_rrr(io_neg, uns_t, operand(), operand(n))));
    tr.place_label(positive);

    var_sym *y = tr.new_temp(ft);
    tr.assign_var(y, tr.float_const(ft, llvm::APFloat(sem, 1)));
    label_sym *even = tr.new_label();
    tr.branch(false, odd(n), even);
    tr.assign_var(y, operand(x));
    tr.place_label(even);

    label_sym *top = tr.new_label(), *end = tr.new_label();
    tr.place_label(top);
    tr.assign_var(n, tr.emit_value(new in_rrr(io_lsr, uns_t, operand(), operand(n),
                                              tr.int_const(count_t, 1))));
    tr.branch(false, operand(n), end);
    tr.assign_var(x, tr.emit_value(new in_rrr(io_mul, ft, operand(), operand(x), operand(x))));
    tr.branch(false, odd(n), top);
    tr.assign_var(y, tr.emit_value(new in_rrr(io_mul, ft, operand(), operand(y), operand(x))));
    tr.jump(top);
    tr.place_label(end);

    label_sym *done = tr.new_label();
    tr.branch(false, negative(), done);
    tr.assign_var(y, tr.emit_value(new in_rrr(io_div, ft, operand(), tr.float_const(ft, llvm::APFloat(sem, 1)),
                                              operand(y))));
    tr.place_label(done);
    return operand(y);
}

static operand nans(translator &tr, const clang::CallExpr *c)
{
    clang::Expr::EvalResult r;
    if (!c->EvaluateAsRValue(r, tr.ctx) || !r.Val.isFloat())
        tr.refuse(c, "'" + c->getDirectCallee()->getName().str() + "' of a string that is not constant");
    llvm::APInt bits = r.Val.getFloat().bitcastToAPInt();
    int64_t bytes = tr.bits_of(c->getType()) / 8;
    std::vector<uint8_t> data((size_t)bytes, 0);
    for (unsigned k = 0; k < bits.getBitWidth() / 8 && k < data.size(); k++)
        data[k] = (uint8_t)bits.extractBitsAsZExtValue(8, 8 * k);
    clang::SourceLocation where = tr.begin_loc(c);
    type_node *ft = tr.value_type(c->getType(), where);
    var_sym *v = tr.bytes_var(data, where);
    operand a = tr.emit_value(new in_ldc(tr.pointer_to(ft), operand(), immed(v, 0)));
    return tr.emit_value(new in_rrr(io_lod, ft, operand(), a));
}

bool float_builtin(translator &tr, const clang::CallExpr *c, llvm::StringRef name, operand &out)
{
    if (!c->getType()->isRealFloatingType()) return false;
    if ((name == "__builtin_powi" || name == "__builtin_powif" || name == "__builtin_powil") &&
        c->getNumArgs() == 2) {
        out = powi(tr, c);
        return true;
    }
    if ((name == "__builtin_nans" || name == "__builtin_nansf" || name == "__builtin_nansl") &&
        c->getNumArgs() == 1) {
        out = nans(tr, c);
        return true;
    }
    return false;
}

}  // namespace vorl_cc
