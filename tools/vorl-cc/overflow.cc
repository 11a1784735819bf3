/* overflow.cc: the checked-arithmetic builtins, __builtin_add_overflow,
 * __builtin_sub_overflow and __builtin_mul_overflow (and their typed
 * forms such as __builtin_saddl_overflow), written out as VORL arithmetic.
 *
 * Each computes a op b exactly, stores it wrapped to the type T that its
 * third argument points to, and is true when the exact result does not fit
 * T. Operands and T are integers of at most 64 bits, so the exact result
 * fits two 64-bit words:
 *
 *  - add, sub: each operand is hi * 2^64 + lo, with lo its 64 bits and hi
 *    its sign (-1 or 0); the sum's lo wraps and its hi adds the carry (the
 *    difference's subtracts the borrow).
 *  - mul: the magnitudes (unsigned 64-bit, the most negative number
 *    included) multiply by 32-bit halves into a 128-bit hi:lo; the sign is
 *    apart.
 *
 * The exact value fits T when its high word is what sign-extending (signed
 * T) or zero-extending (unsigned T) the low w bits would give. The operands
 * and the pointer are evaluated once each, in order, into temporaries.
 */
#include <cstring>

#include "tools/vorl-cc/translator.h"

namespace vorl_cc {

namespace {

enum overflow_op { ADD, SUB, MUL };

struct wide {
    translator &tr;
    type_node *u64, *s64, *int_t, *count_t;

    operand op(if_ops code, type_node *t, operand a, operand b)
    {
        return tr.emit_value(new in_rrr(code, t, operand(), a, b));
    }
    operand cvt(type_node *t, operand a) { return tr.emit_value(new in_rrr(io_cvt, t, operand(), a)); }
    operand u(uint64_t v) { return tr.int_const(u64, (int64_t)v); }
    operand count(int n) { return tr.int_const(count_t, n); }
    var_sym *hold(type_node *t, operand v)
    {
        var_sym *x = tr.new_temp(t);
        tr.assign_var(x, v);
        return x;
    }
    /* An int test as a u64 0 or 1. */
    operand as_u64(operand test) { return cvt(u64, test); }
};

}  // namespace

bool overflow_builtin(translator &tr, const clang::CallExpr *c, llvm::StringRef name, operand &out)
{
    if (!name.startswith("__builtin_") || !name.endswith("_overflow") || c->getNumArgs() != 3)
        return false;
    llvm::StringRef what = name.drop_front(strlen("__builtin_")).drop_back(strlen("_overflow"));
    /* The typed forms: s or u, the operation, then nothing, l or ll. */
    auto is_op = [](llvm::StringRef x) {
        return x.startswith("add") || x.startswith("sub") || x.startswith("mul");
    };
    if (!is_op(what) && (what.startswith("s") || what.startswith("u"))) what = what.drop_front(1);
    llvm::StringRef rest = what.size() >= 3 ? what.drop_front(3) : "x";
    if (!is_op(what) || !(rest.empty() || rest == "l" || rest == "ll")) return false;
    overflow_op kind = what.startswith("add") ? ADD : what.startswith("sub") ? SUB : MUL;

    clang::SourceLocation where = tr.begin_loc(c);
    const clang::Expr *ea = c->getArg(0), *eb = c->getArg(1), *ep = c->getArg(2);
    clang::QualType at = ea->getType(), bt = eb->getType();
    if (!ep->getType()->isPointerType()) return false;
    clang::QualType rt = ep->getType()->getPointeeType();
    if (!at->isIntegerType() || !bt->isIntegerType() || !rt->isIntegerType()) return false;
    int width = (int)tr.ctx.getTypeSize(rt);
    if (tr.ctx.getTypeSize(at) > 64 || tr.ctx.getTypeSize(bt) > 64 || width > 64) return false;
    bool signed_result = rt->isSignedIntegerType();

    wide w{tr, tr.int_type(64, false), tr.int_type(64, true), tr.value_type(tr.ctx.IntTy, where),
           tr.int_type(32, true)};

    /* Each operand as its 64 bits (lo) and, when signed, its sign word. */
    struct part {
        var_sym *lo = nullptr;  /* u64 */
        var_sym *hi = nullptr;  /* s64, -1 or 0; null for an unsigned operand */
    } pa, pb;
    for (auto [e, p] : {std::pair<const clang::Expr *, part *>{ea, &pa}, {eb, &pb}}) {
        bool is_signed = e->getType()->isSignedIntegerType();
        clang::QualType q64 = tr.ctx.getIntTypeForBitwidth(64, is_signed);
        var_sym *v = w.hold(is_signed ? w.s64 : w.u64, tr.convert(tr.expr(e), e->getType(), q64, where));
        if (is_signed) {
            p->hi = w.hold(w.s64, w.op(io_asr, w.s64, operand(v), w.count(63)));
            p->lo = w.hold(w.u64, w.cvt(w.u64, operand(v)));
        } else {
            p->lo = v;
        }
    }
    var_sym *ptr = w.hold(tr.value_type(ep->getType(), where), tr.expr(ep));

    var_sym *lo = nullptr, *hi = nullptr;
    var_sym *negative = nullptr;   /* mul: the sign of the product, an int */
    auto sign_word = [&](const part &p) { return p.hi ? operand(p.hi) : tr.int_const(w.s64, 0); };
    if (kind != MUL) {
        if_ops code = kind == ADD ? io_add : io_sub;
        lo = w.hold(w.u64, w.op(code, w.u64, operand(pa.lo), operand(pb.lo)));
        /* The carry of lo (the borrow, for sub), as a signed word. */
        operand carry = kind == ADD ? w.op(io_sl, w.int_t, operand(lo), operand(pa.lo))
                                    : w.op(io_sl, w.int_t, operand(pa.lo), operand(pb.lo));
        var_sym *cw = w.hold(w.s64, w.cvt(w.s64, carry));
        operand h = w.op(code, w.s64, sign_word(pa), sign_word(pb));
        hi = w.hold(w.s64, w.op(code, w.s64, h, operand(cw)));
    } else {
        /* Magnitudes: a negative x becomes (x ^ -1) + 1, as an unsigned word. */
        auto magnitude = [&](const part &p) -> var_sym * {
            if (!p.hi) return p.lo;
            var_sym *mask = w.hold(w.u64, w.cvt(w.u64, operand(p.hi)));
            return w.hold(w.u64, w.op(io_sub, w.u64, w.op(io_xor, w.u64, operand(p.lo), operand(mask)),
                                      operand(mask)));
        };
        var_sym *ma = magnitude(pa), *mb = magnitude(pb);
        operand sa = pa.hi ? w.op(io_sne, w.int_t, operand(pa.hi), tr.int_const(w.s64, 0)) : tr.int_const(w.int_t, 0);
        negative = w.hold(w.int_t, sa);
        if (pb.hi)
            tr.assign_var(negative, w.op(io_xor, w.int_t, operand(negative),
                                         w.op(io_sne, w.int_t, operand(pb.hi), tr.int_const(w.s64, 0))));
        auto half = [&](var_sym *x, bool high) {
            return w.hold(w.u64, high ? w.op(io_lsr, w.u64, operand(x), w.count(32))
                                      : w.op(io_and, w.u64, operand(x), w.u(0xffffffffu)));
        };
        var_sym *a0 = half(ma, false), *a1 = half(ma, true), *b0 = half(mb, false), *b1 = half(mb, true);
        auto mul = [&](var_sym *x, var_sym *y) { return w.hold(w.u64, w.op(io_mul, w.u64, operand(x), operand(y))); };
        var_sym *p00 = mul(a0, b0), *p01 = mul(a0, b1), *p10 = mul(a1, b0), *p11 = mul(a1, b1);
        operand m = w.op(io_add, w.u64, w.op(io_lsr, w.u64, operand(p00), w.count(32)),
                         w.op(io_and, w.u64, operand(p01), w.u(0xffffffffu)));
        var_sym *mid = w.hold(w.u64, w.op(io_add, w.u64, m, w.op(io_and, w.u64, operand(p10), w.u(0xffffffffu))));
        lo = w.hold(w.u64, w.op(io_ior, w.u64, w.op(io_lsl, w.u64, operand(mid), w.count(32)),
                                w.op(io_and, w.u64, operand(p00), w.u(0xffffffffu))));
        operand h = w.op(io_add, w.u64, operand(p11), w.op(io_lsr, w.u64, operand(p01), w.count(32)));
        h = w.op(io_add, w.u64, h, w.op(io_lsr, w.u64, operand(p10), w.count(32)));
        hi = w.hold(w.u64, w.op(io_add, w.u64, h, w.op(io_lsr, w.u64, operand(mid), w.count(32))));
    }

    /* Does the exact value fit T? */
    operand fits;
    if (kind != MUL) {
        if (!signed_result) {
            fits = w.op(io_seq, w.int_t, operand(hi), tr.int_const(w.s64, 0));
            if (width < 64)
                fits = w.op(io_and, w.int_t, fits,
                            w.op(io_seq, w.int_t, w.op(io_lsr, w.u64, operand(lo), w.count(width)), w.u(0)));
        } else {
            var_sym *los = w.hold(w.s64, w.cvt(w.s64, operand(lo)));
            fits = w.op(io_seq, w.int_t, operand(hi), w.op(io_asr, w.s64, operand(los), w.count(63)));
            if (width < 64) {
                operand ext = w.op(io_asr, w.s64, w.op(io_lsl, w.s64, operand(los), w.count(64 - width)),
                                   w.count(64 - width));
                fits = w.op(io_and, w.int_t, fits, w.op(io_seq, w.int_t, ext, operand(los)));
            }
        }
    } else {
        fits = w.op(io_seq, w.int_t, operand(hi), w.u(0));
        if (!signed_result) {
            if (width < 64)
                fits = w.op(io_and, w.int_t, fits,
                            w.op(io_seq, w.int_t, w.op(io_lsr, w.u64, operand(lo), w.count(width)), w.u(0)));
            /* A negative product fits only when it is 0. */
            operand nonneg = w.op(io_ior, w.int_t, w.op(io_seq, w.int_t, operand(negative), tr.int_const(w.int_t, 0)),
                                  w.op(io_seq, w.int_t, operand(lo), w.u(0)));
            fits = w.op(io_and, w.int_t, fits, nonneg);
        } else {
            /* |product| <= 2^(w-1) - 1, or 2^(w-1) when negative. */
            operand limit = w.op(io_add, w.u64, w.u((1ull << (width - 1)) - 1), w.as_u64(operand(negative)));
            fits = w.op(io_and, w.int_t, fits, w.op(io_sle, w.int_t, operand(lo), limit));
        }
        /* The stored value: the product with its sign, wrapped. */
        var_sym *mask = w.hold(w.u64, w.op(io_sub, w.u64, w.u(0), w.as_u64(operand(negative))));
        var_sym *f = w.hold(w.int_t, fits);
        tr.assign_var(lo, w.op(io_sub, w.u64, w.op(io_xor, w.u64, operand(lo), operand(mask)), operand(mask)));
        fits = operand(f);
    }
    var_sym *fit = w.hold(w.int_t, fits);

    lvalue dest;
    dest.kind = lvalue::MEM;
    dest.addr = operand(ptr);
    dest.type = rt;
    tr.store(dest, tr.convert(operand(lo), tr.ctx.getIntTypeForBitwidth(64, 0), rt, where));
    operand overflowed = w.op(io_seq, w.int_t, operand(fit), tr.int_const(w.int_t, 0));
    out = tr.convert(overflowed, tr.ctx.IntTy, c->getType(), where);
    return true;
}

}  // namespace vorl_cc
