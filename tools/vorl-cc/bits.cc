/* bits.cc: the GNU builtins that count and move bits, written out as
 * VORL arithmetic.
 *
 * VORL has no instruction for them, and a call would need a library
 * function that does not exist, so each becomes a short expression of
 * shifts, masks and adds on the unsigned integer of its argument's width:
 *
 *   __builtin_bswap16/32/64  byte k moved to byte n-1-k, or'ed together
 *   __builtin_popcount[l|ll] the classic parallel sum of bit pairs,
 *                            nibbles and bytes, the bytes added by one
 *                            multiplication
 *   __builtin_parity[l|ll]   popcount & 1
 *   __builtin_clz[l|ll]      popcount of the bits above the highest one
 *                            (x with every bit below its highest set, then
 *                            inverted); C leaves clz(0) undefined
 *   __builtin_ctz[l|ll]      popcount((x & -x) - 1); ctz(0) is undefined
 *   __builtin_ffs[l|ll]      popcount(x ^ (x - 1)) when x != 0, else 0
 *   __builtin_clrsb[l|ll]    clz(x ^ its sign spread over every bit) - 1,
 *                            where clz counts all bits of 0
 *
 * The argument is evaluated once, into a temporary; every value made here
 * is used once, by the next instruction of the same expression, as the
 * flat list requires.
 */
#include <algorithm>
#include <iterator>

#include "tools/vorl-cc/translator.h"

namespace vorl_cc {

namespace {

/* The operations on one unsigned width, over a temporary holding x. */
struct bit_ops {
    translator &tr;
    type_node *u;        /* unsigned integer of the argument's width */
    type_node *count_t;  /* shift counts */
    int width;

    operand op(if_ops code, operand a, operand b)
    {
        return tr.emit_value(new in_rrr(code, u, operand(), a, b));
    }
    operand k(uint64_t v) { return tr.int_const(u, (int64_t)v); }
    operand shr(operand a, int n) { return op(io_lsr, a, tr.int_const(count_t, n)); }
    operand shl(operand a, int n) { return op(io_lsl, a, tr.int_const(count_t, n)); }

    /* A temporary holding v. */
    var_sym *hold(operand v)
    {
        var_sym *t = tr.new_temp(u);
        tr.assign_var(t, v);
        return t;
    }

    /* The number of one bits of the value in t. */
    operand popcount(var_sym *t)
    {
        const uint64_t m1 = 0x5555555555555555ull, m2 = 0x3333333333333333ull,
                       m4 = 0x0f0f0f0f0f0f0f0full, h01 = 0x0101010101010101ull;
        uint64_t mask = width == 64 ? ~0ull : (1ull << width) - 1;
        /* t - ((t >> 1) & m1): each pair of bits holds its count. */
        tr.assign_var(t, op(io_sub, operand(t), op(io_and, shr(operand(t), 1), k(m1 & mask))));
        /* Pairs into nibbles. */
        tr.assign_var(t, op(io_add, op(io_and, operand(t), k(m2 & mask)),
                            op(io_and, shr(operand(t), 2), k(m2 & mask))));
        /* Nibbles into bytes. */
        tr.assign_var(t, op(io_and, op(io_add, operand(t), shr(operand(t), 4)), k(m4 & mask)));
        if (width == 8) return operand(t);
        /* The sum of all bytes ends in the top byte. */
        return shr(op(io_mul, operand(t), k(h01 & mask)), width - 8);
    }
};

enum bit_kind { BSWAP, POPCOUNT, PARITY, CLZ, CTZ, FFS, CLRSB };

const struct {
    const char *name;
    bit_kind what;
} bit_builtins[] = {
    {"__builtin_bswap16", BSWAP},       {"__builtin_bswap32", BSWAP},
    {"__builtin_bswap64", BSWAP},       {"__builtin_popcount", POPCOUNT},
    {"__builtin_popcountl", POPCOUNT},  {"__builtin_popcountll", POPCOUNT},
    {"__builtin_parity", PARITY},       {"__builtin_parityl", PARITY},
    {"__builtin_parityll", PARITY},     {"__builtin_clz", CLZ},
    {"__builtin_clzl", CLZ},            {"__builtin_clzll", CLZ},
    {"__builtin_ctz", CTZ},             {"__builtin_ctzl", CTZ},
    {"__builtin_ctzll", CTZ},           {"__builtin_ffs", FFS},
    {"__builtin_ffsl", FFS},            {"__builtin_ffsll", FFS},
    {"__builtin_clrsb", CLRSB},         {"__builtin_clrsbl", CLRSB},
    {"__builtin_clrsbll", CLRSB},
};

}  // namespace

bool bit_builtin(translator &tr, const clang::CallExpr *c, llvm::StringRef name, operand &out)
{
    const auto *entry = std::find_if(std::begin(bit_builtins), std::end(bit_builtins),
                                     [&](const auto &b) { return name == b.name; });
    if (entry == std::end(bit_builtins) || c->getNumArgs() != 1) return false;
    clang::SourceLocation where = tr.begin_loc(c);
    const clang::Expr *arg = c->getArg(0);
    int width = (int)tr.ctx.getTypeSize(arg->getType());
    clang::QualType uq = tr.ctx.getIntTypeForBitwidth(width, 0);
    if (uq.isNull()) return false;
    bit_ops b{tr, tr.value_type(uq, where), tr.int_type(32, true), width};
    var_sym *x = b.hold(tr.convert(tr.expr(arg), arg->getType(), uq, where));

    operand r;
    switch (entry->what) {
    case BSWAP:
        for (int byte = 0; byte < width / 8; byte++) {
            operand part = b.op(io_and, byte ? b.shr(operand(x), 8 * byte) : operand(x), b.k(0xff));
            int to = 8 * (width / 8 - 1 - byte);
            if (to) part = b.shl(part, to);
            r = byte ? b.op(io_ior, r, part) : part;
        }
        out = tr.convert(r, uq, c->getType(), where);
        return true;
    case POPCOUNT:
    case PARITY:
        r = b.popcount(x);
        if (entry->what == PARITY) r = b.op(io_and, r, b.k(1));
        break;
    case CLRSB:
        /* x ^ (0 - (x >> (width - 1))): the copies of the sign bit become
         * leading zeros; then as clz, less the sign bit itself. */
        tr.assign_var(x, b.op(io_xor, operand(x), b.op(io_sub, b.k(0), b.shr(operand(x), width - 1))));
        /* fall through */
    case CLZ:
        for (int s = 1; s < width; s *= 2) tr.assign_var(x, b.op(io_ior, operand(x), b.shr(operand(x), s)));
        tr.assign_var(x, tr.emit_value(new in_rrr(io_not, b.u, operand(), operand(x))));
        r = b.popcount(x);
        if (entry->what == CLRSB) r = b.op(io_sub, r, b.k(1));
        break;
    case CTZ:
        tr.assign_var(x, b.op(io_sub, b.op(io_and, operand(x), b.op(io_sub, b.k(0), operand(x))), b.k(1)));
        r = b.popcount(x);
        break;
    case FFS: {
        /* (x != 0) first: the popcount overwrites x. */
        type_node *int_t = tr.value_type(tr.ctx.IntTy, where);
        var_sym *nonzero = tr.new_temp(int_t);
        tr.assign_var(nonzero, tr.emit_value(new in_rrr(io_sne, int_t, operand(), operand(x), b.k(0))));
        tr.assign_var(x, b.op(io_xor, operand(x), b.op(io_sub, operand(x), b.k(1))));
        r = tr.convert(b.popcount(x), uq, c->getType(), where);
        out = tr.emit_value(new in_rrr(io_mul, tr.value_type(c->getType(), where), operand(), r,
                                       operand(nonzero)));
        return true;
    }
    }
    out = tr.convert(r, uq, c->getType(), where);
    return true;
}

}  // namespace vorl_cc
