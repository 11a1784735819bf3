/* exprs.cc: expressions.
 *
 * Values are written in the compact form: a variable, whatever its
 * storage, is a plain variable operand (x = y + 1 is one io_add with
 * destination x and source y); memory reached through a pointer is an
 * io_lod or io_str at an address. The address of a variable is an io_ldc of
 * its symbol; the address of an element or field adds its offset in bytes:
 * p + i on an int* is p + i * 4, explicitly scaled (io_add of a pointer and
 * an integer adds bytes). Conversions are io_cvt, made only where the two
 * types differ; conversions to _Bool compare with zero. Comparisons give
 * an int: io_seq, io_sne, io_sl, io_sle (operands swapped for > and >=).
 * Shifts are io_lsl, io_asr (signed) and io_lsr (unsigned); / and % are
 * io_div and io_rem with C's truncating meaning. Calls are io_cal with the
 * address of the procedure as an io_ldc (or a pointer value). &&, ||, ?:
 * and conditions branch; constant subexpressions (sizeof, enumeration
 * constants, folded arithmetic) are folded by clang and loaded as
 * constants.
 *
 * A variable whose address leaves an expression (&x, an array used as a
 * pointer) is marked address-taken.
 *
 * Relies on translator.h and code.cc's emitters. Guarantees: each value is
 * used exactly once, by the next instruction that ends an expression and
 * with no call in between other than its own: C leaves the order in which
 * operands are evaluated open, so those containing calls or assignments
 * are evaluated first (eval_two, call), and a value that must wait for
 * another of them is held in a temporary.
 */
#include "tools/vorl-cc/translator.h"

#include "clang/AST/RecordLayout.h"
#include "clang/Basic/Builtins.h"

namespace vorl_cc {

/* One look at the node's class per level: strip runs on nearly every node
 * the translator visits. */
static const clang::Expr *strip(const clang::Expr *e)
{
    for (;;) {
        switch (e->getStmtClass()) {
        case clang::Stmt::ParenExprClass:
            e = llvm::cast<clang::ParenExpr>(e)->getSubExpr();
            continue;
        case clang::Stmt::ConstantExprClass:
            e = llvm::cast<clang::ConstantExpr>(e)->getSubExpr();
            continue;
        case clang::Stmt::GenericSelectionExprClass:
            e = llvm::cast<clang::GenericSelectionExpr>(e)->getResultExpr();
            continue;
        case clang::Stmt::ChooseExprClass:
            e = llvm::cast<clang::ChooseExpr>(e)->getChosenSubExpr();
            continue;
        case clang::Stmt::UnaryOperatorClass: {
            const auto *u = llvm::cast<clang::UnaryOperator>(e);
            if (u->getOpcode() != clang::UO_Extension) return e;
            e = u->getSubExpr();
            continue;
        }
        default:
            return e;
        }
    }
}

site::operator clang::SourceLocation() const
{
    if (tr != nullptr) {
        loc = tr->begin_loc(s);
        tr = nullptr;
    }
    return loc;
}

static bool is_pending(operand v)
{
    return v.is_instr() && v.instr()->dst_op().is_null();
}

/* clang finds where an operator begins by descending its first operand,
 * so asking at every level of a long chain (a + b + c + ...) would cost
 * the chain's length squared; each answer is kept for every link. */
clang::SourceLocation translator::begin_loc(const clang::Stmt *s)
{
    llvm::SmallVector<const clang::Stmt *, 8> chain;
    clang::SourceLocation loc;
    bool leaf = false;
    for (;;) {
        /* A name or a literal begins where it stands: nothing to keep. */
        switch (s->getStmtClass()) {
        case clang::Stmt::DeclRefExprClass:
        case clang::Stmt::IntegerLiteralClass:
        case clang::Stmt::FloatingLiteralClass:
        case clang::Stmt::CharacterLiteralClass:
        case clang::Stmt::StringLiteralClass:
            leaf = true;
            break;
        default:
            break;
        }
        if (leaf) {
            loc = s->getBeginLoc();
            break;
        }
        /* An implicit conversion begins where its operand does; a few
         * stand over each other at most, so they are passed, not kept. */
        if (const auto *c = llvm::dyn_cast<clang::ImplicitCastExpr>(s)) {
            s = c->getSubExpr();
            continue;
        }
        auto found = begin_memo.find(s);
        if (found != begin_memo.end()) {
            loc = found->second;
            break;
        }
        const clang::Stmt *first = nullptr;
        if (const auto *b = llvm::dyn_cast<clang::BinaryOperator>(s))
            first = b->getLHS();
        else if (const auto *a = llvm::dyn_cast<clang::ArraySubscriptExpr>(s))
            first = a->getLHS();
        else if (const auto *q = llvm::dyn_cast<clang::ConditionalOperator>(s))
            first = q->getCond();
        if (first == nullptr) {
            loc = s->getBeginLoc();
            break;
        }
        chain.push_back(s);
        s = first;
    }
    if (!leaf) begin_memo[s] = loc;
    for (const clang::Stmt *c : chain) begin_memo[c] = loc;
    return loc;
}

void translator::clear_memos()
{
    props_memo.clear();
    begin_memo.clear();
}

/* Beyond this the table would cost more to clear than it saves. */
static const uintptr_t props_span_limit = (uintptr_t)4 << 20;

void translator::set_props_span(const clang::FunctionDecl *fd)
{
    props_lo = props_hi = 0;
    uintptr_t from = reinterpret_cast<uintptr_t>(fd);
    uintptr_t to = reinterpret_cast<uintptr_t>(fd->getBody());
    if (to <= from || to - from > props_span_limit) return;
    size_t n = ((to - from) >> 3) + 1;
    props_span.assign(n, 0);
    props_lo = from;
    props_hi = from + (n << 3);
}

/* What a node decides about breaking values by itself, or nothing when
 * its subexpressions decide (one that breaks values makes it break them). */
static std::optional<bool> breaks_own(const clang::Expr *x)
{
    switch (x->getStmtClass()) {
    case clang::Stmt::BinaryOperatorClass: {
        const auto *b = llvm::cast<clang::BinaryOperator>(x);
        if (b->isAssignmentOp() || b->getOpcode() == clang::BO_Comma || b->isLogicalOp())
            return true;
        return std::nullopt;
    }
    case clang::Stmt::CallExprClass:
    case clang::Stmt::CompoundAssignOperatorClass:
    case clang::Stmt::ConditionalOperatorClass:
    case clang::Stmt::BinaryConditionalOperatorClass:
    case clang::Stmt::CompoundLiteralExprClass:
    case clang::Stmt::StmtExprClass:
        return true;
    case clang::Stmt::UnaryOperatorClass:
        if (llvm::cast<clang::UnaryOperator>(x)->isIncrementDecrementOp()) return true;
        return std::nullopt;
    case clang::Stmt::UnaryExprOrTypeTraitExprClass:
        return false;   /* sizeof evaluates nothing */
    case clang::Stmt::CStyleCastExprClass:
        /* The sizes of a variably modified type are evaluated. */
        if (llvm::cast<clang::CStyleCastExpr>(x)->getTypeAsWritten()->isVariablyModifiedType())
            return true;
        return std::nullopt;
    case clang::Stmt::MemberExprClass: {
        const auto *m = llvm::cast<clang::MemberExpr>(x);
        if (!m->isArrow() && !m->getBase()->isGLValue()) return true;
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

/* The same for side effects (one subexpression with effects gives them). */
static std::optional<bool> effects_own(clang::ASTContext &ctx, const clang::Expr *x)
{
    switch (x->getStmtClass()) {
    case clang::Stmt::CallExprClass: {
        /* Builtins without effects (__builtin_constant_p, __builtin_inf,
         * ...) leave it to their arguments. */
        unsigned id = llvm::cast<clang::CallExpr>(x)->getBuiltinCallee();
        if (id != 0 && (ctx.BuiltinInfo.isConst(id) ||
                        id == clang::Builtin::BI__builtin_constant_p))
            return std::nullopt;
        return true;
    }
    case clang::Stmt::CompoundAssignOperatorClass:
    case clang::Stmt::StmtExprClass:
    case clang::Stmt::VAArgExprClass:
        return true;
    case clang::Stmt::BinaryOperatorClass:
        if (llvm::cast<clang::BinaryOperator>(x)->isAssignmentOp()) return true;
        return std::nullopt;
    case clang::Stmt::UnaryOperatorClass:
        if (llvm::cast<clang::UnaryOperator>(x)->isIncrementDecrementOp()) return true;
        return std::nullopt;
    case clang::Stmt::UnaryExprOrTypeTraitExprClass:
        return false;
    case clang::Stmt::CStyleCastExprClass:
        if (llvm::cast<clang::CStyleCastExpr>(x)->getTypeAsWritten()->isVariablyModifiedType())
            return true;
        return std::nullopt;
    case clang::Stmt::ImplicitCastExprClass: {
        const auto *c = llvm::cast<clang::ImplicitCastExpr>(x);
        if (c->getCastKind() == clang::CK_LValueToRValue &&
            c->getSubExpr()->getType().isVolatileQualified())
            return true;
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

/* Whether a node may fold by itself: yes, no, when all its subexpressions
 * may, or when it has no effects and all its subexpressions may. */
enum class fold_rule { yes, no, children, children_without_effects };

static fold_rule fold_own(const clang::Expr *x)
{
    switch (x->getStmtClass()) {
    case clang::Stmt::DeclRefExprClass: {
        const clang::ValueDecl *d = llvm::cast<clang::DeclRefExpr>(x)->getDecl();
        if (const auto *vd = llvm::dyn_cast<clang::VarDecl>(d))
            if (!vd->getType().isConstQualified() || vd->getType().isVolatileQualified())
                return fold_rule::no;
        return fold_rule::children;
    }
    case clang::Stmt::CallExprClass:
        if (llvm::cast<clang::CallExpr>(x)->getBuiltinCallee() == 0) return fold_rule::no;
        return fold_rule::children;
    case clang::Stmt::UnaryExprOrTypeTraitExprClass:
    case clang::Stmt::OffsetOfExprClass:
        return fold_rule::yes;
    default:
        return fold_rule::children_without_effects;
    }
}

enum : uint8_t { breaks_bit = 1, effects_bit = 2, folds_bit = 4, props_known = 0x80 };

namespace {

/* What a node says of the three properties by itself, and what it has once
 * its subexpressions' are known. */
struct node_rules {
    std::optional<bool> breaks, effects;
    fold_rule rule;

    uint8_t bits(bool child_breaks, bool child_effects, bool children_fold) const
    {
        bool b = breaks ? *breaks : child_breaks;
        bool eff = effects ? *effects : child_effects;
        bool f = rule == fold_rule::yes || (rule == fold_rule::children && children_fold) ||
                 (rule == fold_rule::children_without_effects && !eff && children_fold);
        return (b ? breaks_bit : 0) | (eff ? effects_bit : 0) | (f ? folds_bit : 0);
    }
    /* The node decides all three without its subexpressions. */
    bool alone() const
    {
        return breaks && effects &&
               (rule == fold_rule::yes || rule == fold_rule::no ||
                (rule == fold_rule::children_without_effects && *effects));
    }
};

/* A node whose subexpressions are being looked at: the commonest nodes
 * name their one or two directly, the others go through clang's walk over
 * children. */
struct open_node {
    const clang::Expr *e;
    node_rules rules;
    const clang::Expr *first, *second;
    bool general;
    clang::Stmt::const_child_iterator next, end;
    bool child_breaks, child_effects, children_fold;
};

}  // namespace

/* The three properties of an expression at once, each node decided once
 * (asking at every level of a deep expression would cost its depth
 * squared) and its subexpressions looked at once for all three. What the
 * nodes decide alone, and leaves, are answered without the memo:
 * remembering them would cost more. The subexpressions are visited from a
 * list of open nodes, not by recursion, so that a chain of 100,000
 * operators costs no stack. */
uint8_t translator::properties(const clang::Expr *e)
{
    if (e == nullptr) return folds_bit;   /* no expression (a call's known callee) */
    /* The walk asks again for each node it reaches, most of them opened
     * (and remembered) while their parent was decided: look there first.
     * Only opened nodes are remembered, so a leaf need not be looked for. */
    {
        const clang::Expr *x = strip(e);
        switch (x->getStmtClass()) {
        case clang::Stmt::DeclRefExprClass:
        case clang::Stmt::IntegerLiteralClass:
        case clang::Stmt::FloatingLiteralClass:
        case clang::Stmt::CharacterLiteralClass:
        case clang::Stmt::StringLiteralClass:
            break;
        default: {
            if (const uint8_t *slot = props_slot(x)) {
                if (*slot != 0) return *slot & ~props_known;
                break;
            }
            auto found = props_memo.find(x);
            if (found != props_memo.end()) return found->second;
            break;
        }
        }
    }
    llvm::SmallVector<open_node, 16> open;
    /* x's bits when they need no look at its subexpressions (true), else x
     * is opened (false). */
    auto look = [&](const clang::Expr *x, uint8_t &bits) -> bool {
        x = strip(x);
        /* The leaves, half the nodes, by their own rules alone: neither
         * breaks values nor has effects, and a literal folds, a name
         * unless fold_own says no. */
        switch (x->getStmtClass()) {
        case clang::Stmt::DeclRefExprClass:
            bits = fold_own(x) == fold_rule::no ? 0 : folds_bit;
            return true;
        case clang::Stmt::IntegerLiteralClass:
        case clang::Stmt::FloatingLiteralClass:
        case clang::Stmt::CharacterLiteralClass:
        case clang::Stmt::StringLiteralClass:
            bits = folds_bit;
            return true;
        default:
            break;
        }
        node_rules r{breaks_own(x), effects_own(ctx, x), fold_own(x)};
        if (r.alone()) {
            bits = r.bits(false, false, true);
            return true;
        }
        open_node o{x, r, nullptr, nullptr, false, clang::Stmt::const_child_iterator(),
                    clang::Stmt::const_child_iterator(), false, false, true};
        switch (x->getStmtClass()) {
        case clang::Stmt::ImplicitCastExprClass:
            o.first = llvm::cast<clang::ImplicitCastExpr>(x)->getSubExpr();
            break;
        case clang::Stmt::BinaryOperatorClass:
            o.first = llvm::cast<clang::BinaryOperator>(x)->getLHS();
            o.second = llvm::cast<clang::BinaryOperator>(x)->getRHS();
            break;
        case clang::Stmt::ArraySubscriptExprClass:
            o.first = llvm::cast<clang::ArraySubscriptExpr>(x)->getLHS();
            o.second = llvm::cast<clang::ArraySubscriptExpr>(x)->getRHS();
            break;
        case clang::Stmt::UnaryOperatorClass:
            o.first = llvm::cast<clang::UnaryOperator>(x)->getSubExpr();
            break;
        case clang::Stmt::CStyleCastExprClass:
            o.first = llvm::cast<clang::CStyleCastExpr>(x)->getSubExpr();
            break;
        default:
            o.general = true;
            o.next = x->child_begin();
            o.end = x->child_end();
            if (o.next == o.end) {
                bits = r.bits(false, false, true);
                return true;
            }
            break;
        }
        if (const uint8_t *slot = props_slot(x)) {
            if (*slot != 0) {
                bits = *slot & ~props_known;
                return true;
            }
        } else {
            auto found = props_memo.find(x);
            if (found != props_memo.end()) {
                bits = found->second;
                return true;
            }
        }
        open.push_back(o);
        return false;
    };
    auto take = [](open_node &o, uint8_t bits) {
        o.child_breaks |= (bits & breaks_bit) != 0;
        o.child_effects |= (bits & effects_bit) != 0;
        o.children_fold &= (bits & folds_bit) != 0;
    };
    uint8_t bits = 0;
    if (look(e, bits)) return bits;
    for (;;) {
        open_node &top = open.back();
        const clang::Expr *child = nullptr;
        if (!top.general) {
            child = top.first;
            top.first = top.second;
            top.second = nullptr;
        } else {
            while (child == nullptr && top.next != top.end) {
                child = llvm::dyn_cast_or_null<clang::Expr>(*top.next);
                ++top.next;
            }
        }
        if (child != nullptr) {
            /* Opened, it is looked at first; else its bits count now
             * (nothing was added, so top is still the top). */
            if (look(child, bits)) take(top, bits);
            continue;
        }
        bits = top.rules.bits(top.child_breaks, top.child_effects, top.children_fold);
        if (uint8_t *slot = props_slot(top.e))
            *slot = bits | props_known;
        else
            props_memo[top.e] = bits;
        open.pop_back();
        if (open.empty()) return bits;
        take(open.back(), bits);
    }
}

bool translator::breaks_values(const clang::Expr *e)
{
    return (properties(e) & breaks_bit) != 0;
}

bool translator::has_effects(const clang::Expr *e)
{
    return (properties(e) & effects_bit) != 0;
}

bool translator::may_fold(const clang::Expr *e)
{
    return (properties(e) & folds_bit) != 0;
}

operand translator::hold(operand v)
{
    if (is_pending(v)) return to_temp(v, v.instr()->result_type());
    return v;
}

std::pair<operand, operand> translator::eval_two(const clang::Expr *ea,
                                                 const std::function<operand()> &ga,
                                                 const clang::Expr *eb,
                                                 const std::function<operand()> &gb)
{
    operand va, vb;
    if (breaks_values(eb) && !breaks_values(ea)) {
        vb = gb();
        va = ga();
    } else {
        va = ga();
        if (breaks_values(eb)) va = hold(va);
        vb = gb();
    }
    return {va, vb};
}

static bool same_int_kind(type_node *a, type_node *b)
{
    a = a->unqual();
    b = b->unqual();
    bool ia = a->op() == TYPE_INT || a->op() == TYPE_ENUM;
    bool ib = b->op() == TYPE_INT || b->op() == TYPE_ENUM;
    return ia && ib && a->size() == b->size() &&
           ((base_type *)a)->is_signed() == ((base_type *)b)->is_signed();
}

operand translator::convert(operand v, clang::QualType from, clang::QualType to,
                            site where)
{
    type_node *f = value_type(from, where);
    type_node *t = value_type(to, where);
    if (to->isBooleanType() && !from->isBooleanType()) {
        type_node *int_t = value_type(ctx.IntTy, where);
        operand ne = emit_value(new in_rrr(io_sne, int_t, operand(), v, zero_of(f)));
        if (int_t == t) return ne;
        return emit_value(new in_rrr(io_cvt, t, operand(), ne));
    }
    if (f == t || same_int_kind(f, t)) return v;
    return emit_value(new in_rrr(io_cvt, t, operand(), v));
}

/* The variable an lvalue expression is part of when its address is taken
 * (&s.a[2] takes the address of s), marked address-taken. */
static void mark_address_taken(translator &tr, const clang::Expr *e)
{
    for (;;) {
        e = strip(e);
        if (const auto *m = llvm::dyn_cast<clang::MemberExpr>(e)) {
            if (m->isArrow()) return;
            e = m->getBase();
        } else if (const auto *a = llvm::dyn_cast<clang::ArraySubscriptExpr>(e)) {
            const auto *c = llvm::dyn_cast<clang::ImplicitCastExpr>(strip(a->getBase()));
            if (c == nullptr || c->getCastKind() != clang::CK_ArrayToPointerDecay) return;
            e = c->getSubExpr();
        } else if (const auto *d = llvm::dyn_cast<clang::DeclRefExpr>(e)) {
            if (const auto *vd = llvm::dyn_cast<clang::VarDecl>(d->getDecl()))
                tr.var_for(vd)->set_addr_taken();
            return;
        } else if (const auto *c = llvm::dyn_cast<clang::CastExpr>(e)) {
            if (c->getCastKind() != clang::CK_NoOp) return;
            e = c->getSubExpr();
        } else {
            return;
        }
    }
}

/* An address value given the pointer type t where it was made here (the
 * address of a variable or an offset from one); others keep their type. */
static operand retype_address(operand a, type_node *t)
{
    if (is_pending(a) && (a.instr()->opcode() == io_ldc || a.instr()->opcode() == io_add))
        a.instr()->set_result_type(t);
    return a;
}

operand translator::address(const lvalue &lv, bool escapes)
{
    if (lv.kind == lvalue::MEM) return lv.addr;
    if (escapes) lv.var->set_addr_taken();
    return address_of_sym(lv.var);
}

/* The address of a function designator (a function name, or *fp). */
static bool function_address(translator &tr, const clang::Expr *e, operand &out)
{
    e = strip(e);
    if (const auto *d = llvm::dyn_cast<clang::DeclRefExpr>(e)) {
        if (const auto *fd = llvm::dyn_cast<clang::FunctionDecl>(d->getDecl())) {
            if (fd->getBuiltinID() != 0 && fd->getName().startswith("__builtin"))
                tr.refuse(e, "builtin function '" + fd->getName().str() + "'");
            out = tr.address_of_sym(tr.proc_for(fd));
            return true;
        }
    }
    return false;
}

/* p + i (or p - i) for a pointer of C type pt made by base (from the
 * expression pe): i scaled by the element size, a constant index folded
 * into one constant. */
static operand pointer_add(translator &tr, const clang::Expr *pe,
                           const std::function<operand()> &base, clang::QualType pt,
                           const clang::Expr *index, bool subtract, clang::QualType result)
{
    site where(tr, index);
    int64_t bytes = tr.pointee_bytes(pt, where);
    type_node *diff_t = tr.value_type(tr.ctx.getPointerDiffType(), where);
    type_node *rt = tr.value_type(result, where);
    clang::Expr::EvalResult k;
    if (tr.may_fold(index) && index->EvaluateAsInt(k, tr.ctx)) {
        int64_t n = k.Val.getInt().getExtValue() * bytes;
        operand p = base();
        if (n == 0) return p;
        return tr.emit_value(
            new in_rrr(subtract ? io_sub : io_add, rt, operand(), p, tr.int_const(diff_t, n)));
    }
    auto offset = [&]() {
        operand i = tr.convert(tr.expr(index), index->getType(), tr.ctx.getPointerDiffType(), where);
        if (bytes == 1) return i;
        return tr.emit_value(new in_rrr(io_mul, diff_t, operand(), i, tr.int_const(diff_t, bytes)));
    };
    auto both = tr.eval_two(pe, base, index, offset);
    return tr.emit_value(
        new in_rrr(subtract ? io_sub : io_add, rt, operand(), both.first, both.second));
}

lvalue translator::lval(const clang::Expr *e)
{
    e = strip(e);
    lvalue lv;
    lv.type = e->getType();
    switch (e->getStmtClass()) {
    case clang::Stmt::DeclRefExprClass: {
        const clang::ValueDecl *d = llvm::cast<clang::DeclRefExpr>(e)->getDecl();
        if (const auto *vd = llvm::dyn_cast<clang::VarDecl>(d)) {
            lv.kind = lvalue::VAR;
            lv.var = var_for(vd);
            return lv;
        }
        operand fa;
        if (function_address(*this, e, fa)) {
            lv.kind = lvalue::MEM;
            lv.addr = fa;
            return lv;
        }
        refuse(e, "reference to '" + d->getName().str() + "'");
    }
    case clang::Stmt::UnaryOperatorClass: {
        const auto *u = llvm::cast<clang::UnaryOperator>(e);
        if (u->getOpcode() != clang::UO_Deref) break;
        lv.kind = lvalue::MEM;
        const clang::Expr *p = strip(u->getSubExpr());
        const auto *c = llvm::dyn_cast<clang::ImplicitCastExpr>(p);
        if (c != nullptr && c->getCastKind() == clang::CK_ArrayToPointerDecay)
            lv.addr = address(lval(c->getSubExpr()), false);
        else
            lv.addr = expr(p);
        return lv;
    }
    case clang::Stmt::ArraySubscriptExprClass: {
        const auto *a = llvm::cast<clang::ArraySubscriptExpr>(e);
        const clang::Expr *base = strip(a->getBase());
        const auto *c = llvm::dyn_cast<clang::ImplicitCastExpr>(base);
        auto gen_base = [&]() {
            if (c != nullptr && c->getCastKind() == clang::CK_ArrayToPointerDecay)
                return address(lval(c->getSubExpr()), false);
            return expr(base);
        };
        clang::QualType pt = base->getType();
        lv.kind = lvalue::MEM;
        lv.addr = pointer_add(*this, base, gen_base, pt, a->getIdx(), false,
                              ctx.getPointerType(e->getType()));
        lv.addr = retype_address(lv.addr, pointer_to(vtype(e->getType(), site(*this, e))));
        return lv;
    }
    case clang::Stmt::MemberExprClass: {
        const auto *m = llvm::cast<clang::MemberExpr>(e);
        const auto *f = llvm::dyn_cast<clang::FieldDecl>(m->getMemberDecl());
        if (f == nullptr) refuse(e, "member that is not a field");
        if (f->isBitField()) refuse(e, "bit-field");
        operand base;
        if (m->isArrow()) {
            base = expr(m->getBase());
        } else if (m->getBase()->isGLValue()) {
            base = address(lval(m->getBase()), false);
        } else {
            /* A member of a structure value (f().x): the value in a
             * temporary first. */
            type_node *st = value_type(m->getBase()->getType(), site(*this, e));
            lvalue tmp;
            tmp.kind = lvalue::VAR;
            tmp.var = new_temp(st);
            tmp.type = m->getBase()->getType();
            assign_var(tmp.var, expr(m->getBase()));
            base = address(tmp, false);
        }
        int64_t bytes = (int64_t)ctx.getFieldOffset(f) / (int64_t)ctx.getCharWidth();
        type_node *pt = pointer_to(vtype(e->getType(), site(*this, e)));
        lv.kind = lvalue::MEM;
        if (bytes == 0) {
            lv.addr = retype_address(base, pt);
        } else {
            type_node *diff_t = value_type(ctx.getPointerDiffType(), site(*this, e));
            lv.addr = emit_value(new in_rrr(io_add, pt, operand(), base, int_const(diff_t, bytes)));
        }
        return lv;
    }
    case clang::Stmt::StringLiteralClass:
        lv.kind = lvalue::VAR;
        lv.var = string_var(llvm::cast<clang::StringLiteral>(e));
        return lv;
    case clang::Stmt::PredefinedExprClass:
        lv.kind = lvalue::VAR;
        lv.var = string_var(llvm::cast<clang::PredefinedExpr>(e)->getFunctionName());
        return lv;
    case clang::Stmt::CompoundLiteralExprClass: {
        const auto *cl = llvm::cast<clang::CompoundLiteralExpr>(e);
        lv.kind = lvalue::VAR;
        if (cl->isFileScope() || cur.table == nullptr) {
            lv.var = literal_var(cl);
            return lv;
        }
        if (cl->getType()->isVariablyModifiedType()) refuse(e, "variable-length array");
        lv.var = new_temp(vtype(cl->getType(), begin_loc(e)));
        init_object(lv, cl->getInitializer());
        return lv;
    }
    case clang::Stmt::ImplicitCastExprClass:
    case clang::Stmt::CStyleCastExprClass: {
        const auto *c = llvm::cast<clang::CastExpr>(e);
        if (c->getCastKind() == clang::CK_NoOp || c->getCastKind() == clang::CK_LValueBitCast) {
            lvalue inner = lval(c->getSubExpr());
            inner.type = e->getType();
            return inner;
        }
        break;
    }
    default:
        break;
    }
    refuse(e, std::string("lvalue '") + e->getStmtClassName() + "'");
}

static if_ops binary_opcode(clang::BinaryOperatorKind op, bool is_signed)
{
    switch (op) {
    case clang::BO_Add:
    case clang::BO_AddAssign:
        return io_add;
    case clang::BO_Sub:
    case clang::BO_SubAssign:
        return io_sub;
    case clang::BO_Mul:
    case clang::BO_MulAssign:
        return io_mul;
    case clang::BO_Div:
    case clang::BO_DivAssign:
        return io_div;
    case clang::BO_Rem:
    case clang::BO_RemAssign:
        return io_rem;
    case clang::BO_Shl:
    case clang::BO_ShlAssign:
        return io_lsl;
    case clang::BO_Shr:
    case clang::BO_ShrAssign:
        return is_signed ? io_asr : io_lsr;
    case clang::BO_And:
    case clang::BO_AndAssign:
        return io_and;
    case clang::BO_Or:
    case clang::BO_OrAssign:
        return io_ior;
    case clang::BO_Xor:
    case clang::BO_XorAssign:
        return io_xor;
    default:
        return io_nop;
    }
}

/* l op r in the computation type ct, for integers and floats. */
static operand arith(translator &tr, clang::BinaryOperatorKind op, operand l, operand r,
                     clang::QualType ct, clang::QualType lhs_type, site where)
{
    bool is_signed = lhs_type->isSignedIntegerOrEnumerationType();
    if_ops o = binary_opcode(op, is_signed);
    vorl_assert_message(o != io_nop, ("arith - not an arithmetic operator"));
    return tr.emit_value(new in_rrr(o, tr.value_type(ct, where), operand(), l, r));
}

/* Comparisons give an int. */
static operand compare(translator &tr, clang::BinaryOperatorKind op, operand l, operand r,
                       clang::QualType result, site where)
{
    type_node *t = tr.value_type(result, where);
    switch (op) {
    case clang::BO_LT:
        return tr.emit_value(new in_rrr(io_sl, t, operand(), l, r));
    case clang::BO_GT:
        return tr.emit_value(new in_rrr(io_sl, t, operand(), r, l));
    case clang::BO_LE:
        return tr.emit_value(new in_rrr(io_sle, t, operand(), l, r));
    case clang::BO_GE:
        return tr.emit_value(new in_rrr(io_sle, t, operand(), r, l));
    case clang::BO_EQ:
        return tr.emit_value(new in_rrr(io_seq, t, operand(), l, r));
    case clang::BO_NE:
        return tr.emit_value(new in_rrr(io_sne, t, operand(), l, r));
    default:
        vorl_fail_message(("compare - not a comparison"));
        return operand();
    }
}

/* Is the left operand of an assignment a named variable? Then the value
 * goes straight into it. */
static const clang::VarDecl *assigned_var(const clang::Expr *e)
{
    e = strip(e);
    while (const auto *c = llvm::dyn_cast<clang::CastExpr>(e)) {
        if (c->getCastKind() != clang::CK_NoOp) return nullptr;
        e = strip(c->getSubExpr());
    }
    if (const auto *d = llvm::dyn_cast<clang::DeclRefExpr>(e))
        return llvm::dyn_cast<clang::VarDecl>(d->getDecl());
    return nullptr;
}

/* A second address for the store of a read-modify-write: planned before
 * the load so that no value is left waiting across a temporary. */
struct address_plan {
    operand first;  /* for the load */
    bool again_ldc = false;
    in_ldc *model = nullptr;
};

static operand second_address(translator &tr, const address_plan &p)
{
    if (p.again_ldc)
        return tr.emit_value(new in_ldc(p.model->result_type(), operand(), p.model->value()));
    return p.first;
}

static address_plan plan_address(translator &tr, operand a)
{
    address_plan p;
    if (a.is_symbol()) {
        p.first = a;
    } else if (is_pending(a) && a.instr()->opcode() == io_ldc) {
        p.first = a;
        p.again_ldc = true;
        p.model = (in_ldc *)a.instr();
    } else {
        p.first = tr.to_temp(a, a.instr()->result_type());
    }
    return p;
}

static operand one_of(translator &tr, clang::QualType t, site where)
{
    type_node *vt = tr.value_type(t, where);
    if (t->isRealFloatingType()) return tr.float_const(vt, llvm::APFloat(tr.ctx.getFloatTypeSemantics(t), 1));
    return tr.int_const(vt, 1);
}

/* ++ and --. */
static operand inc_dec(translator &tr, const clang::UnaryOperator *u, bool want)
{
    const clang::Expr *sub = u->getSubExpr();
    clang::QualType t = sub->getType();
    clang::SourceLocation where = tr.begin_loc(u);
    type_node *vt = tr.value_type(t, where);
    bool inc = u->isIncrementOp();
    bool post = u->isPostfix();
    if (t->isAnyComplexType()) tr.refuse(u, "complex number");

    /* The new value from the old one. */
    auto next = [&](operand old) -> operand {
        if (t->isBooleanType()) {
            if (inc) return tr.int_const(vt, 1);
            return tr.convert(tr.emit_value(new in_rrr(io_seq, tr.value_type(tr.ctx.IntTy, where),
                                                       operand(), old, tr.zero_of(vt))),
                              tr.ctx.IntTy, t, where);
        }
        if (t->isPointerType()) {
            int64_t bytes = tr.pointee_bytes(t, where);
            type_node *diff_t = tr.value_type(tr.ctx.getPointerDiffType(), where);
            return tr.emit_value(new in_rrr(inc ? io_add : io_sub, vt, operand(), old,
                                            tr.int_const(diff_t, bytes)));
        }
        return tr.emit_value(new in_rrr(inc ? io_add : io_sub, vt, operand(), old,
                                        one_of(tr, t, where)));
    };

    lvalue lv = tr.lval(sub);
    if (lv.kind == lvalue::VAR) {
        operand x(lv.var);
        operand old;
        if (post && want) old = tr.to_temp(x, vt);
        tr.assign_var(lv.var, next(post && want ? old : x));
        return post ? old : x;
    }
    address_plan p = plan_address(tr, lv.addr);
    operand old = tr.emit_value(new in_rrr(io_lod, vt, operand(), p.first));
    if (post && want) old = tr.to_temp(old, vt);
    operand nv = next(old);
    if (!post && want) nv = tr.to_temp(nv, vt);
    tr.emit(new in_rrr(io_str, type_void, operand(), second_address(tr, p), nv));
    return post ? old : nv;
}

/* a op= b. */
static operand compound_assign(translator &tr, const clang::CompoundAssignOperator *ca, bool want)
{
    clang::SourceLocation where = tr.begin_loc(ca);
    const clang::Expr *lhs = ca->getLHS(), *rhs = ca->getRHS();
    clang::QualType lt = lhs->getType();
    clang::QualType clt = ca->getComputationLHSType();
    clang::QualType crt = ca->getComputationResultType();
    type_node *vt = tr.value_type(lt, where);
    clang::BinaryOperatorKind op = ca->getOpcode();

    operand early; /* the right operand, when evaluated first */
    /* The new value from the old one; old reads the left operand. */
    auto combine = [&](const std::function<operand()> &old) -> operand {
        if (lt->isPointerType() && early.is_null())
            return pointer_add(tr, lhs, old, lt, rhs, op == clang::BO_SubAssign, lt);
        if (lt->isPointerType()) {
            int64_t bytes = tr.pointee_bytes(lt, where);
            type_node *diff_t = tr.value_type(tr.ctx.getPointerDiffType(), where);
            operand base = old();
            operand i = tr.convert(early, rhs->getType(), tr.ctx.getPointerDiffType(), where);
            if (bytes != 1)
                i = tr.emit_value(new in_rrr(io_mul, diff_t, operand(), i, tr.int_const(diff_t, bytes)));
            return tr.emit_value(
                new in_rrr(op == clang::BO_SubAssign ? io_sub : io_add, vt, operand(), base, i));
        }
        if (!early.is_null()) {
            operand a = tr.convert(old(), lt, clt, where);
            return tr.convert(arith(tr, op, a, early, crt, clt, where), crt, lt, where);
        }
        auto both = tr.eval_two(lhs, [&]() { return tr.convert(old(), lt, clt, where); }, rhs,
                                [&]() { return tr.expr(rhs); });
        operand res = arith(tr, op, both.first, both.second, crt, clt, where);
        return tr.convert(res, crt, lt, where);
    };

    if (const clang::VarDecl *vd = assigned_var(lhs)) {
        operand x(tr.var_for(vd));
        tr.assign_var(x.symbol(), combine([&]() { return x; }));
        return x;
    }
    /* The address is used twice, by the load and by the store; a right
     * operand that ends expressions or calls goes first, into a
     * temporary, so that nothing of the address waits across it. */
    if (tr.breaks_values(rhs)) early = tr.hold(tr.expr(rhs));
    lvalue lv = tr.lval(lhs);
    if (lv.kind == lvalue::VAR) {
        operand x(lv.var);
        tr.assign_var(lv.var, combine([&]() { return x; }));
        return x;
    }
    address_plan p = plan_address(tr, lv.addr);
    operand res = combine([&]() { return tr.emit_value(new in_rrr(io_lod, vt, operand(), p.first)); });
    if (want) res = tr.to_temp(res, vt);
    tr.emit(new in_rrr(io_str, type_void, operand(), second_address(tr, p), res));
    return res;
}

/* *p = v (an assignment to memory) whose value is not used: the address
 * and the value in the order eval_two gives. The other assignments are
 * steps of the expression walk. */
static void assign_discarded(translator &tr, const clang::BinaryOperator *b)
{
    const clang::Expr *lhs = b->getLHS(), *rhs = b->getRHS();
    lvalue lv;
    auto both = tr.eval_two(
        lhs, [&]() { lv = tr.lval(lhs); return lv.addr; }, rhs, [&]() { return tr.expr(rhs); });
    lv.addr = both.first;
    tr.store(lv, both.second);
}

/* The floating-point classifications that the C library has as macros
 * only: their builtins have no function to call. */
static bool is_classification_macro(llvm::StringRef builtin)
{
    llvm::StringRef n = builtin;
    n.consume_front("__builtin_");
    static const char *const macros[] = {"signbit",   "isnan",          "isinf",
                                         "isfinite",  "isnormal",       "fpclassify",
                                         "isgreater", "isgreaterequal", "isless",
                                         "islessequal", "islessgreater", "isunordered",
                                         "isinf_sign"};
    for (const char *m : macros)
        if (n == m || (n.startswith(m) && (n.size() == strlen(m) + 1) &&
                       (n.back() == 'f' || n.back() == 'l')))
            return true;
    return false;
}

/* The stack allocations: a block that lives until the calling function
 * returns has no VORL equivalent (and glibc exports no alloca function). */
static bool is_alloca(llvm::StringRef name)
{
    return name == "alloca" || name.startswith("__builtin_alloca");
}

/* Whether the C library has a function of the builtin's name without its
 * "__builtin_" prefix. clang flags many builtins as library ones whose
 * plain name no library exports (powi, nans, alloca_with_align): only
 * those whose plain name clang knows from a library header count, and the
 * checked functions of glibc's fortified headers (__memcpy_chk, ...). */
static bool exported_by_library(translator &tr, llvm::StringRef builtin)
{
    llvm::StringRef plain = builtin;
    if (!plain.consume_front("__builtin_")) return true;
    if (plain.startswith("__") && plain.endswith("_chk")) return true;
    unsigned id = tr.ctx.Idents.get(plain).getBuiltinID();
    return id != 0 && tr.ctx.BuiltinInfo.getHeaderName(id) != nullptr;
}

/* A call. C leaves the order in which the callee and the arguments are
 * evaluated open: those that contain calls or assignments go first, each
 * held in a temporary when another of them follows; the rest (constants,
 * loads, the procedure's address) come right before the call. */
static operand call(translator &tr, const clang::CallExpr *c, proc_sym *target = nullptr)
{
    const clang::Expr *callee = strip(c->getCallee());
    const auto *decay = llvm::dyn_cast<clang::ImplicitCastExpr>(callee);
    const clang::FunctionDecl *direct = nullptr;
    if (decay != nullptr && decay->getCastKind() == clang::CK_FunctionToPointerDecay)
        if (const auto *d = llvm::dyn_cast<clang::DeclRefExpr>(strip(decay->getSubExpr())))
            direct = llvm::dyn_cast<clang::FunctionDecl>(d->getDecl());
    if (direct != nullptr && direct->getBuiltinID() != 0 && is_alloca(direct->getName()) &&
        !direct->isDefined())
        tr.refuse(c, "alloca");
    if (direct == nullptr && target == nullptr) {
        if (const clang::FunctionDecl *fd = c->getDirectCallee()) {
            unsigned id = fd->getBuiltinID();
            llvm::StringRef name = fd->getName();
            if (id != 0 && (name == "__builtin_unreachable" || name == "__builtin_prefetch")) {
                /* A hint: nothing to do but the arguments' side effects. */
                for (unsigned k = 0; k < c->getNumArgs(); k++) tr.discard(c->getArg(k));
                return operand();
            }
            if (id != 0 && name == "__builtin_constant_p") {
                /* Not folded by clang, so not a constant; the argument is
                 * not evaluated. */
                return tr.int_const(tr.value_type(c->getType(), tr.begin_loc(c)), 0);
            }
            if (id != 0 && name == "__builtin_assume_aligned") {
                for (unsigned k = 1; k < c->getNumArgs(); k++) tr.discard(c->getArg(k));
                return tr.convert(tr.expr(c->getArg(0)), c->getArg(0)->getType(), c->getType(),
                                  tr.begin_loc(c));
            }
            if (id != 0 && name == "__builtin_trap") {
                /* Ends the program abnormally, as abort does. */
                proc_sym *abort_p = tr.globals->lookup_proc("abort", FALSE);
                if (abort_p == nullptr)
                    abort_p = tr.globals->new_proc(
                        (func_type *)tr.globals->install_type(new func_type(FALSE, type_void)),
                        src_c, "abort");
                tr.emit(new in_cal(type_void, operand(), tr.address_of_sym(abort_p), 0u));
                return operand();
            }
            if (id != 0 && fd->getName() == "__builtin_expect") {
                /* Only a hint: the value of the first argument. */
                auto both = tr.eval_two(c->getArg(0), [&]() { return tr.expr(c->getArg(0)); },
                                        c->getArg(1), [&]() { tr.discard(c->getArg(1)); return operand(); });
                return both.first;
            }
            operand bits;
            if (id != 0 && (bit_builtin(tr, c, name, bits) || fp_builtin(tr, c, name, bits) ||
                            float_builtin(tr, c, name, bits) || overflow_builtin(tr, c, name, bits)))
                return bits;
            if (id != 0 && is_alloca(name)) tr.refuse(c, "alloca");
            if (id != 0 && tr.ctx.BuiltinInfo.isLibFunction(id) &&
                !is_classification_macro(fd->getName()) && exported_by_library(tr, name)) {
                /* __builtin_memcpy and the like: the library function. */
                return call(tr, c, tr.library_proc(fd));
            }
            if (id != 0) tr.refuse(c, "builtin function '" + fd->getName().str() + "'");
        }
    }

    unsigned n = c->getNumArgs();
    /* Slot 0 is the callee, slot k + 1 argument k. */
    std::vector<const clang::Expr *> exprs(n + 1);
    exprs[0] = target != nullptr ? nullptr : callee;
    for (unsigned k = 0; k < n; k++) exprs[k + 1] = c->getArg(k);
    std::vector<operand> vals(n + 1);
    auto eval = [&](unsigned slot) {
        if (slot == 0) {
            operand a;
            if (target != nullptr) return tr.address_of_sym(target);
            if (direct != nullptr && function_address(tr, decay->getSubExpr(), a)) return a;
            return tr.expr(callee);
        }
        return tr.expr(exprs[slot]);
    };
    std::vector<unsigned> breaking;
    for (unsigned s = 0; s <= n; s++)
        if (tr.breaks_values(exprs[s])) breaking.push_back(s);
    for (size_t k = 0; k < breaking.size(); k++) {
        vals[breaking[k]] = eval(breaking[k]);
        if (k + 1 < breaking.size()) vals[breaking[k]] = tr.hold(vals[breaking[k]]);
    }
    for (unsigned s = 1; s <= n; s++)
        if (!tr.breaks_values(exprs[s])) vals[s] = eval(s);
    if (!tr.breaks_values(exprs[0])) vals[0] = eval(0);

    type_node *rt = c->getType()->isVoidType() ? type_void : tr.value_type(c->getType(), tr.begin_loc(c));
    in_cal *ins = new in_cal(rt, operand(), vals[0], n);
    for (unsigned k = 0; k < n; k++) ins->set_argument(k, vals[k + 1]);
    tr.emit(ins);
    if (c->getType()->isVoidType()) return operand();
    return operand(ins);
}

/* The size expressions of the array types in a type as written, from the
 * outside in, evaluated for their side effects: C evaluates them where
 * the type name stands ((int (*)[++i])p increments i). A typedef's sizes
 * were evaluated at its declaration and are not looked into. */
static void size_effects(translator &tr, clang::QualType written)
{
    const clang::Type *t = written.getTypePtr();
    while (t != nullptr) {
        if (const auto *p = llvm::dyn_cast<clang::ParenType>(t)) {
            t = p->getInnerType().getTypePtr();
        } else if (const auto *p = llvm::dyn_cast<clang::PointerType>(t)) {
            t = p->getPointeeType().getTypePtr();
        } else if (const auto *v = llvm::dyn_cast<clang::VariableArrayType>(t)) {
            if (v->getSizeExpr() != nullptr) tr.discard(v->getSizeExpr());
            t = v->getElementType().getTypePtr();
        } else if (const auto *a = llvm::dyn_cast<clang::ArrayType>(t)) {
            t = a->getElementType().getTypePtr();
        } else if (const auto *q = llvm::dyn_cast<clang::ElaboratedType>(t)) {
            t = q->getNamedType().getTypePtr();
        } else {
            break;
        }
    }
}

/* The casts that the walk does not take apart: those that read an object
 * or take its address, and the refused ones. */
static operand object_cast(translator &tr, const clang::CastExpr *c, bool want)
{
    const clang::Expr *sub = c->getSubExpr();
    site where(tr, c);
    if (const auto *ec = llvm::dyn_cast<clang::CStyleCastExpr>(c))
        if (ec->getTypeAsWritten()->isVariablyModifiedType()) size_effects(tr, ec->getTypeAsWritten());
    switch (c->getCastKind()) {
    case clang::CK_LValueToRValue: {
        if (!want && !tr.has_effects(sub)) return operand();
        lvalue lv = tr.lval(sub);
        if (!want && !sub->getType().isVolatileQualified()) {
            /* Only the side effects of finding the object count. */
            if (lv.kind == lvalue::MEM) tr.drop(lv.addr);
            return operand();
        }
        return tr.load(lv);
    }
    case clang::CK_ArrayToPointerDecay: {
        mark_address_taken(tr, sub);
        operand a = tr.address(tr.lval(sub), false);
        return retype_address(a, tr.value_type(c->getType(), where));
    }
    case clang::CK_FunctionToPointerDecay: {
        operand a;
        if (function_address(tr, sub, a)) return a;
        return tr.address(tr.lval(sub), false);
    }
    case clang::CK_BuiltinFnToFnPtr:
        tr.refuse(c, "builtin function");
    case clang::CK_ToUnion:
        tr.refuse(c, "cast to a union");
    default:
        break;
    }
    if (c->getType()->isAnyComplexType() || sub->getType()->isAnyComplexType())
        tr.refuse(c, "complex number");
    tr.refuse(c, std::string("conversion '") + c->getCastKindName() + "'");
}

/* The value of e (not an object: those are read by the walk) for the
 * nodes that the walk does not take apart; t is e's type and where is
 * where e begins. Their operands are walks of their own. */
static operand node_value(translator &tr, const clang::Expr *e, clang::QualType t,
                          site where, bool want)
{
    switch (e->getStmtClass()) {
    case clang::Stmt::ImplicitCastExprClass:
    case clang::Stmt::CStyleCastExprClass:
        return object_cast(tr, llvm::cast<clang::CastExpr>(e), want);
    case clang::Stmt::IntegerLiteralClass: {
        const llvm::APInt &v = llvm::cast<clang::IntegerLiteral>(e)->getValue();
        return tr.int_const(tr.value_type(t, where),
                            t->isUnsignedIntegerType() ? (int64_t)v.getZExtValue() : v.getSExtValue());
    }
    case clang::Stmt::CharacterLiteralClass:
        return tr.int_const(tr.value_type(t, where), llvm::cast<clang::CharacterLiteral>(e)->getValue());
    case clang::Stmt::FloatingLiteralClass:
        return tr.float_const(tr.value_type(t, where), llvm::cast<clang::FloatingLiteral>(e)->getValue());
    case clang::Stmt::UnaryOperatorClass: {
        const auto *u = llvm::cast<clang::UnaryOperator>(e);
        const clang::Expr *sub = u->getSubExpr();
        switch (u->getOpcode()) {
        case clang::UO_PreInc:
        case clang::UO_PreDec:
        case clang::UO_PostInc:
        case clang::UO_PostDec:
            return inc_dec(tr, u, want);
        case clang::UO_AddrOf: {
            operand a;
            if (function_address(tr, sub, a)) return a;
            mark_address_taken(tr, sub);
            return retype_address(tr.address(tr.lval(sub), false), tr.value_type(t, where));
        }
        case clang::UO_Real:
        case clang::UO_Imag:
            tr.refuse(e, "complex number");
        default:
            break;
        }
        break;
    }
    case clang::Stmt::CompoundAssignOperatorClass:
        return compound_assign(tr, llvm::cast<clang::CompoundAssignOperator>(e), want);
    case clang::Stmt::CallExprClass:
        return call(tr, llvm::cast<clang::CallExpr>(e));
    case clang::Stmt::InitListExprClass: {
        const auto *il = llvm::cast<clang::InitListExpr>(e);
        if (il->getNumInits() == 1 && !t->isArrayType() && !t->isRecordType())
            return tr.expr(il->getInit(0), want);
        break;
    }
    case clang::Stmt::ImplicitValueInitExprClass:
        if (t->isScalarType()) return tr.zero_of(tr.value_type(t, where));
        break;
    case clang::Stmt::MemberExprClass: {
        /* A member of a structure value. */
        lvalue lv = tr.lval(e);
        if (!want) {
            tr.drop(lv.addr);
            return operand();
        }
        return tr.load(lv);
    }
    case clang::Stmt::StmtExprClass: {
        /* ({ s1; ...; e; }) runs its statements in order; the last one,
         * when it is an expression, gives the value (glibc's assert is one
         * of these). Like a conditional it breaks the values pending
         * around it, which callers have held in temporaries. */
        const clang::CompoundStmt *cs = llvm::cast<clang::StmtExpr>(e)->getSubStmt();
        const clang::Stmt *last = cs->body_empty() ? nullptr : cs->body_back();
        for (const clang::Stmt *s : cs->body())
            if (s != last) tr.stmt(s);
        const auto *value = llvm::dyn_cast_or_null<clang::Expr>(last);
        if (value == nullptr || t->isVoidType()) {
            tr.stmt(last);
            return operand();
        }
        tr.mark_line(value);
        return tr.expr(value, want);
    }
    case clang::Stmt::AddrLabelExprClass:
        tr.refuse(e, "address of a label");
    case clang::Stmt::VAArgExprClass:
        tr.refuse(e, "va_arg");
    case clang::Stmt::BinaryConditionalOperatorClass: {
        /* a ?: b is a when a is true, else b; a is evaluated once. */
        const auto *bc = llvm::cast<clang::BinaryConditionalOperator>(e);
        const clang::Expr *common = bc->getCommon();
        if (!common->getType()->isScalarType() ||
            !tr.ctx.hasSameUnqualifiedType(common->getType(), t))
            tr.refuse(e, "conditional with an omitted operand");
        type_node *vt = tr.value_type(t, where);
        var_sym *v = tr.new_temp(vt);
        tr.assign_var(v, tr.expr(common));
        lazy_label end(tr);
        operand test(v);
        if (!common->getType()->isIntegerType())
            test = tr.emit_value(new in_rrr(io_sne, tr.value_type(tr.ctx.IntTy, where), operand(),
                                            test, tr.zero_of(vt)));
        tr.branch(true, test, end.get());
        tr.assign_var(v, tr.expr(bc->getFalseExpr()));
        end.place();
        return operand(v);
    }
    case clang::Stmt::ImaginaryLiteralClass:
        tr.refuse(e, "complex number");
    case clang::Stmt::UnaryExprOrTypeTraitExprClass:
    case clang::Stmt::OffsetOfExprClass:
        tr.refuse(e, "sizeof of a variable-length array");
    case clang::Stmt::AtomicExprClass:
        tr.refuse(e, "atomic operation");
    default:
        break;
    }
    tr.refuse(e, std::string("expression '") + e->getStmtClassName() + "'");
}

namespace {

/* The walk over an expression. Chains of operators nest as deep as the
 * source writes them (x + x + ... + x, ~~~x, (int)(long)x, a = b = c,
 * a += b += c, a ? b : c ? d : e, a && b && c), so their links are not
 * translated by recursion: an operator that waits for the value of an
 * operand (or for the branches on a condition) is a frame on a list,
 * resumed with what the operand gave, and the operand is the next task.
 * The frames hold what the recursion held in its locals, and each step
 * does what the recursion did at that point, in the same order, so that
 * the program written is the same. Other nodes (calls, members, ++, ...)
 * are translated whole by node_value, which starts a walk of its own for
 * each operand: the stack grows with their nesting, not with a chain's
 * length. */
class expr_walk {
public:
    explicit expr_walk(translator &t) : tr(t), frames(borrow_frames()) {}
    expr_walk(const expr_walk &) = delete;
    expr_walk &operator=(const expr_walk &) = delete;
    ~expr_walk()
    {
        frames.clear();
        spare_frames().push_back(&frames);
    }

    operand value(const clang::Expr *e, bool want)
    {
        value_task(e, want);
        run();
        return result;
    }

    void branch(const clang::Expr *e, bool when, label_sym *target)
    {
        branch_task(e, when, target);
        run();
    }

private:
    /* What the walk does next: find the value of e (its side effects
     * only when the flag, want, is false); or jump to target when e's
     * truth equals the flag; or the same to a label made only when
     * something jumps to it (*lazy, which lives in the frame that waits). */
    struct task_t {
        enum kind_t { VALUE, BRANCH, LAZY_BRANCH } kind = VALUE;
        const clang::Expr *e = nullptr;
        bool flag = false;
        label_sym *target = nullptr;
        label_sym **lazy = nullptr;
    };

    enum frame_kind {
        CONVERT,              /* a conversion of the operand's value */
        DISCARD,              /* the operand for its effects, no value */
        NULL_POINTER,         /* the operand for its effects, then a null pointer */
        UNARY,                /* -, ~ and ! of the operand's value */
        ASSIGN_VAR,           /* the value stored in a named variable */
        ASSIGN_MEM,           /* the value stored through an address, and kept */
        COMPOUND_VAR,         /* a op= b into a named variable */
        COMMA,                /* the left operand discarded, the right one next */
        DISCARD_BOTH,         /* both operands for their effects */
        LOGICAL_DISCARD,      /* a && b, a || b for their effects */
        LOGICAL_VALUE,        /* a && b, a || b as 0 or 1 */
        BINARY,               /* an arithmetic operator or a comparison */
        POINTER_CONST,        /* a pointer plus a constant number of bytes */
        POINTER_SUM,          /* a pointer plus a scaled index */
        CONDITIONAL_DISCARD,  /* ?: for its effects */
        CONDITIONAL_VALUE,    /* ?: whose value is used */
        BRANCH_BOTH,          /* && or || where either operand may jump */
        BRANCH_SKIP,          /* && or || where the first may skip the second */
        BRANCH_COMMA,         /* a, b as a condition */
        BRANCH_VALUE,         /* a jump on the value of a condition */
    };

    struct frame {
        frame_kind kind;
        const clang::Expr *e;       /* the node */
        site where;
        int step = 0;
        bool flag = false;          /* want (value nodes) or when (branches) */
        type_node *type = nullptr;
        var_sym *var = nullptr;
        /* Labels made when first needed; target is the branch's. */
        label_sym *label = nullptr, *label2 = nullptr, *target = nullptr;
        /* Two operands whose order C leaves open (as eval_two has it). */
        const clang::Expr *first = nullptr, *second = nullptr;
        bool second_goes_first = false;
        operand va, vb;
        /* Pointer arithmetic: the element size (the whole offset for
         * POINTER_CONST), the type of offsets, subtraction or addition. */
        int64_t bytes = 0;
        type_node *diff_t = nullptr;
        bool subtract = false;

        frame(frame_kind k, const clang::Expr *node, site w)
            : kind(k), e(node), where(w) {}
    };

    /* The frame lists of finished walks, kept for the next ones: nearly
     * every expression starts a walk (each operand of a call another),
     * and a list grown anew each time costs an allocation per level. */
    static std::vector<std::vector<frame> *> &spare_frames()
    {
        static std::vector<std::vector<frame> *> *spares = new std::vector<std::vector<frame> *>;
        return *spares;
    }
    static std::vector<frame> &borrow_frames()
    {
        std::vector<std::vector<frame> *> &spares = spare_frames();
        if (spares.empty()) return *new std::vector<frame>;
        std::vector<frame> *f = spares.back();
        spares.pop_back();
        return *f;
    }

    translator &tr;
    std::vector<frame> &frames;   /* borrowed from the spares, given back */
    task_t task;
    bool has_task = false;
    operand result;   /* what the last task or frame finished with */

    void value_task(const clang::Expr *e, bool want)
    {
        task = task_t();
        task.kind = task_t::VALUE;
        task.e = e;
        task.flag = want;
        has_task = true;
    }

    void branch_task(const clang::Expr *e, bool when, label_sym *target)
    {
        task = task_t();
        task.kind = task_t::BRANCH;
        task.e = e;
        task.flag = when;
        task.target = target;
        has_task = true;
    }

    /* The slot is read when the task starts, before any frame is pushed,
     * so a pointer into the frame list is still good then. */
    void lazy_branch_task(const clang::Expr *e, bool when, label_sym **slot)
    {
        task = task_t();
        task.kind = task_t::LAZY_BRANCH;
        task.e = e;
        task.flag = when;
        task.lazy = slot;
        has_task = true;
    }

    frame &push(frame_kind k, const clang::Expr *node, site where)
    {
        frames.emplace_back(k, node, where);
        return frames.back();
    }

    /* The top frame is done with value v. */
    void finish(operand v)
    {
        frames.pop_back();
        result = v;
    }

    label_sym *get(label_sym *&l)
    {
        if (l == nullptr) l = tr.new_label();
        return l;
    }

    void place(label_sym *l)
    {
        if (l != nullptr) tr.place_label(l);
    }

    void run()
    {
        for (;;) {
            if (has_task) {
                has_task = false;
                start();
            } else if (frames.empty()) {
                return;
            } else {
                resume();
            }
        }
    }

    void start()
    {
        task_t t = task;
        switch (t.kind) {
        case task_t::VALUE:
            start_value(t.e, t.flag);
            return;
        case task_t::BRANCH:
            start_branch(t.e, t.flag, t.target);
            return;
        case task_t::LAZY_BRANCH: {
            /* A constant condition that never jumps makes no label. */
            bool value = false;
            result = operand();
            if (tr.may_fold(t.e) && t.e->EvaluateAsBooleanCondition(value, tr.ctx) && value != t.flag)
                return;
            start_branch(t.e, t.flag, get(*t.lazy));
            return;
        }
        }
    }

    /* The commonest constants, a literal or an integer literal converted
     * to an arithmetic type, made as clang's evaluator gives them (the
     * literal extended by its own signedness, or truncated; an integer
     * made floating only when that is exact, as the evaluator must leave
     * an inexact one alone where the floating-point environment is
     * honoured) without the evaluator's cost. FALSE for any other. */
    bool literal_constant(const clang::Expr *e, clang::QualType t, site where)
    {
        if (const auto *f = llvm::dyn_cast<clang::FloatingLiteral>(e)) {
            result = tr.float_const(tr.value_type(t, where), f->getValue());
            return true;
        }
        const auto *c = llvm::dyn_cast<clang::ImplicitCastExpr>(e);
        if (c == nullptr) return false;
        const auto *lit = llvm::dyn_cast<clang::IntegerLiteral>(c->getSubExpr());
        if (lit == nullptr) return false;
        llvm::APSInt v(lit->getValue(), lit->getType()->isUnsignedIntegerOrEnumerationType());
        if (c->getCastKind() == clang::CK_IntegralCast && t->isIntegerType() && !t->isBooleanType()) {
            v = v.extOrTrunc(tr.ctx.getIntWidth(t));
            v.setIsUnsigned(t->isUnsignedIntegerOrEnumerationType());
            result = tr.int_const(tr.value_type(t, where),
                                  v.isUnsigned() ? (int64_t)v.getZExtValue() : v.getSExtValue());
            return true;
        }
        if (c->getCastKind() == clang::CK_IntegralToFloating && t->isRealFloatingType()) {
            llvm::APFloat f(tr.ctx.getFloatTypeSemantics(t), 1);
            if (f.convertFromAPInt(v, v.isSigned(), llvm::APFloat::rmNearestTiesToEven) !=
                llvm::APFloat::opOK)
                return false;
            result = tr.float_const(tr.value_type(t, where), f);
            return true;
        }
        return false;
    }

    void start_value(const clang::Expr *e, bool want)
    {
        e = strip(e);
        site where(tr, e);
        clang::QualType t = e->getType();
        if (t->isAnyComplexType()) tr.refuse(e, "complex number");
        uint8_t props = e->isGLValue() ? 0 : tr.properties(e);
        if (!e->isGLValue() && (props & effects_bit) == 0) {
            result = operand();
            if (!want) return;
            /* Constants, folded by clang (a literal is its own value, below). */
            if (e->getStmtClass() != clang::Stmt::IntegerLiteralClass &&
                (t->isIntegerType() || t->isPointerType() || t->isRealFloatingType()) &&
                (props & folds_bit) != 0) {
                if (literal_constant(e, t, where)) return;
                clang::Expr::EvalResult r;
                if (e->EvaluateAsRValue(r, tr.ctx) && !r.HasSideEffects) {
                    const clang::APValue &v = r.Val;
                    if (v.isInt()) {
                        const llvm::APSInt &i = v.getInt();
                        result = tr.int_const(tr.value_type(t, where),
                                              i.isUnsigned() ? (int64_t)i.getZExtValue() : i.getSExtValue());
                        return;
                    }
                    if (v.isFloat()) {
                        result = tr.float_const(tr.value_type(t, where), v.getFloat());
                        return;
                    }
                    if (v.isLValue() && !v.getLValueBase() && t->isPointerType()) {
                        result = tr.int_const(tr.value_type(t, where), v.getLValueOffset().getQuantity());
                        return;
                    }
                }
            }
        }
        if (e->isGLValue()) {
            /* An object read as a value (or discarded). */
            lvalue lv = tr.lval(e);
            result = operand();
            if (!want && !t.isVolatileQualified()) {
                if (lv.kind == lvalue::MEM) tr.drop(lv.addr);
                return;
            }
            result = tr.load(lv);
            return;
        }
        switch (e->getStmtClass()) {
        case clang::Stmt::ImplicitCastExprClass:
        case clang::Stmt::CStyleCastExprClass:
            if (start_cast(llvm::cast<clang::CastExpr>(e), where, want)) return;
            break;
        case clang::Stmt::UnaryOperatorClass:
            if (start_unary(llvm::cast<clang::UnaryOperator>(e), where, want)) return;
            break;
        case clang::Stmt::BinaryOperatorClass:
            start_binary(llvm::cast<clang::BinaryOperator>(e), where, want);
            return;
        case clang::Stmt::ConditionalOperatorClass:
            start_conditional(llvm::cast<clang::ConditionalOperator>(e), where, want);
            return;
        case clang::Stmt::CompoundAssignOperatorClass:
            if (start_compound(llvm::cast<clang::CompoundAssignOperator>(e))) return;
            break;
        default:
            break;
        }
        result = node_value(tr, e, t, where, want);
    }

    bool start_cast(const clang::CastExpr *c, site where, bool want)
    {
        const clang::Expr *sub = c->getSubExpr();
        switch (c->getCastKind()) {
        case clang::CK_NoOp:
        case clang::CK_ToVoid:
        case clang::CK_NullToPointer:
        case clang::CK_BitCast:
        case clang::CK_IntegralCast:
        case clang::CK_IntegralToFloating:
        case clang::CK_FloatingToIntegral:
        case clang::CK_FloatingCast:
        case clang::CK_IntegralToPointer:
        case clang::CK_PointerToIntegral:
        case clang::CK_IntegralToBoolean:
        case clang::CK_FloatingToBoolean:
        case clang::CK_PointerToBoolean:
            break;
        default:
            return false;
        }
        if (const auto *ec = llvm::dyn_cast<clang::CStyleCastExpr>(c))
            if (ec->getTypeAsWritten()->isVariablyModifiedType()) size_effects(tr, ec->getTypeAsWritten());
        switch (c->getCastKind()) {
        case clang::CK_NoOp:
            value_task(sub, want);
            return true;
        case clang::CK_ToVoid:
            push(DISCARD, c, where);
            value_task(sub, false);
            return true;
        case clang::CK_NullToPointer:
            push(NULL_POINTER, c, where);
            value_task(sub, false);
            return true;
        default:
            push(want ? CONVERT : DISCARD, c, where);
            value_task(sub, want);
            return true;
        }
    }

    bool start_unary(const clang::UnaryOperator *u, site where, bool want)
    {
        const clang::Expr *sub = u->getSubExpr();
        clang::UnaryOperatorKind op = u->getOpcode();
        if (op == clang::UO_Plus) {
            value_task(sub, want);
            return true;
        }
        if (u->isIncrementDecrementOp() || op == clang::UO_AddrOf) return false;
        if (!want && op != clang::UO_Real && op != clang::UO_Imag) {
            /* Only the side effects of the operand count. */
            push(DISCARD, u, where);
            value_task(sub, false);
            return true;
        }
        if (op != clang::UO_Minus && op != clang::UO_Not && op != clang::UO_LNot) return false;
        push(UNARY, u, where);
        value_task(sub, true);
        return true;
    }

    void start_binary(const clang::BinaryOperator *b, site where, bool want)
    {
        clang::BinaryOperatorKind op = b->getOpcode();
        const clang::Expr *l = b->getLHS(), *r = b->getRHS();
        if (op == clang::BO_Assign) {
            if (const clang::VarDecl *vd = assigned_var(l)) {
                /* The value goes straight into the variable. */
                var_sym *x = tr.var_for(vd);
                push(ASSIGN_VAR, b, where).var = x;
                value_task(r, true);
                return;
            }
            type_node *vt = tr.value_type(l->getType(), where);
            if (!want) {
                assign_discarded(tr, b);
                result = operand();
                return;
            }
            /* The value is kept for the result, so it goes first. */
            push(ASSIGN_MEM, b, where).type = vt;
            value_task(r, true);
            return;
        }
        if (op == clang::BO_Comma) {
            push(COMMA, b, where).flag = want;
            value_task(l, false);
            return;
        }
        if (op == clang::BO_LAnd || op == clang::BO_LOr) {
            if (!want) {
                frame &f = push(LOGICAL_DISCARD, b, where);
                lazy_branch_task(l, op == clang::BO_LOr, &f.label);
                return;
            }
            /* The value of the condition held as 0 or 1. */
            type_node *t = tr.value_type(b->getType(), where);
            bool is_and = op == clang::BO_LAnd;
            var_sym *v = tr.new_temp(t);
            tr.assign_var(v, tr.int_const(t, is_and ? 0 : 1));
            frame &f = push(LOGICAL_VALUE, b, where);
            f.type = t;
            f.var = v;
            lazy_branch_task(b, !is_and, &f.label);
            return;
        }
        if (!want) {
            push(DISCARD_BOTH, b, where);
            value_task(l, false);
            return;
        }
        clang::QualType lt = l->getType(), rt = r->getType();
        if ((op == clang::BO_Add || op == clang::BO_Sub) && lt->isPointerType() && rt->isIntegerType()) {
            start_pointer(b, l, lt, r, op == clang::BO_Sub, b->getType());
            return;
        }
        if (op == clang::BO_Add && rt->isPointerType() && lt->isIntegerType()) {
            start_pointer(b, r, rt, l, false, b->getType());
            return;
        }
        frame &f = push(BINARY, b, where);
        f.first = l;
        f.second = r;
        start_two();
    }

    /* p + i (or p - i) for a pointer of C type pt (the expression pe): i
     * scaled by the element size, a constant index folded into one
     * constant. */
    void start_pointer(const clang::Expr *node, const clang::Expr *pe, clang::QualType pt,
                       const clang::Expr *index, bool subtract, clang::QualType result_type)
    {
        site where(tr, index);
        int64_t bytes = tr.pointee_bytes(pt, where);
        type_node *diff_t = tr.value_type(tr.ctx.getPointerDiffType(), where);
        type_node *rt = tr.value_type(result_type, where);
        clang::Expr::EvalResult k;
        bool constant = tr.may_fold(index) && index->EvaluateAsInt(k, tr.ctx);
        frame &f = push(constant ? POINTER_CONST : POINTER_SUM, node, where);
        f.type = rt;
        f.diff_t = diff_t;
        f.subtract = subtract;
        if (constant) {
            f.bytes = k.Val.getInt().getExtValue() * bytes;
            value_task(pe, true);
            return;
        }
        f.bytes = bytes;
        f.first = pe;
        f.second = index;
        start_two();
    }

    /* The two operands of the top frame in the order eval_two gives: one
     * that breaks values goes first; when both do, the first is held. */
    void start_two()
    {
        frame &f = frames.back();
        f.second_goes_first = tr.breaks_values(f.second) && !tr.breaks_values(f.first);
        value_task(f.second_goes_first ? f.second : f.first, true);
    }

    /* The next step of start_two with the value v of an operand: true
     * when both values are in va and vb. */
    bool resume_two(frame &f, operand v)
    {
        if (f.step == 0) {
            f.step = 1;
            if (f.second_goes_first) {
                f.vb = second_value(f, v);
                value_task(f.first, true);
            } else {
                f.va = v;
                if (tr.breaks_values(f.second)) f.va = tr.hold(f.va);
                value_task(f.second, true);
            }
            return false;
        }
        if (f.second_goes_first) f.va = v;
        else f.vb = second_value(f, v);
        return true;
    }

    /* A pointer's index becomes an offset in bytes. */
    operand second_value(const frame &f, operand v)
    {
        if (f.kind != POINTER_SUM) return v;
        operand i = tr.convert(v, f.second->getType(), tr.ctx.getPointerDiffType(), f.where);
        if (f.bytes == 1) return i;
        return tr.emit_value(new in_rrr(io_mul, f.diff_t, operand(), i, tr.int_const(f.diff_t, f.bytes)));
    }

    /* a op= b where a is a named variable that is not a pointer (x += y
     * += ... nests to the right); the others are compound_assign's. */
    bool start_compound(const clang::CompoundAssignOperator *ca)
    {
        const clang::Expr *lhs = ca->getLHS(), *rhs = ca->getRHS();
        const clang::VarDecl *vd = assigned_var(lhs);
        clang::QualType lt = lhs->getType();
        if (vd == nullptr || lt->isPointerType()) return false;
        site where(tr, ca);
        /* The type of a is made first, as for every compound assignment. */
        tr.value_type(lt, where);
        var_sym *x = tr.var_for(vd);
        frame &f = push(COMPOUND_VAR, ca, where);
        f.var = x;
        /* a converted to the computation type, and b, in the order
         * eval_two gives. */
        f.second_goes_first = tr.breaks_values(rhs) && !tr.breaks_values(lhs);
        if (!f.second_goes_first) {
            f.va = tr.convert(operand(x), lt, ca->getComputationLHSType(), where);
            if (tr.breaks_values(rhs)) f.va = tr.hold(f.va);
        }
        value_task(rhs, true);
        return true;
    }

    void start_conditional(const clang::ConditionalOperator *c, site where, bool want)
    {
        if (!want || c->getType()->isVoidType()) {
            frame &f = push(CONDITIONAL_DISCARD, c, where);
            lazy_branch_task(c->getCond(), false, &f.label);
            return;
        }
        var_sym *v = tr.new_temp(tr.value_type(c->getType(), tr.begin_loc(c)));
        frame &f = push(CONDITIONAL_VALUE, c, where);
        f.var = v;
        lazy_branch_task(c->getCond(), false, &f.label);
    }

    void start_branch(const clang::Expr *e, bool when, label_sym *target)
    {
        e = strip(e);
        result = operand();
        bool value = false;
        if (tr.may_fold(e) && e->EvaluateAsBooleanCondition(value, tr.ctx)) {
            if (value == when) tr.jump(target);
            return;
        }
        if (const auto *u = llvm::dyn_cast<clang::UnaryOperator>(e)) {
            if (u->getOpcode() == clang::UO_LNot) {
                branch_task(u->getSubExpr(), !when, target);
                return;
            }
        }
        if (const auto *b = llvm::dyn_cast<clang::BinaryOperator>(e)) {
            clang::BinaryOperatorKind op = b->getOpcode();
            if (op == clang::BO_LAnd || op == clang::BO_LOr) {
                /* a && b jumps when false if either is false; a || b jumps
                 * when true if either is true; the other two cases skip
                 * over the second test. */
                bool decisive = op == clang::BO_LOr;
                frame &f = push(when == decisive ? BRANCH_BOTH : BRANCH_SKIP, b, clang::SourceLocation());
                f.flag = when;
                f.target = target;
                if (when == decisive) branch_task(b->getLHS(), when, target);
                else lazy_branch_task(b->getLHS(), decisive, &f.label);
                return;
            }
            if (op == clang::BO_Comma) {
                frame &f = push(BRANCH_COMMA, b, clang::SourceLocation());
                f.flag = when;
                f.target = target;
                value_task(b->getLHS(), false);
                return;
            }
        }
        frame &f = push(BRANCH_VALUE, e, clang::SourceLocation());
        f.flag = when;
        f.target = target;
        value_task(e, true);
    }

    /* The top frame goes on with result, what its operand gave. */
    void resume()
    {
        frame &f = frames.back();
        operand v = result;
        switch (f.kind) {
        case CONVERT: {
            const auto *c = llvm::cast<clang::CastExpr>(f.e);
            finish(tr.convert(v, c->getSubExpr()->getType(), c->getType(), f.where));
            return;
        }
        case DISCARD:
            tr.drop(v);
            finish(operand());
            return;
        case NULL_POINTER: {
            tr.drop(v);
            operand zero = tr.zero_of(tr.value_type(f.e->getType(), f.where));
            finish(zero);
            return;
        }
        case UNARY: {
            const auto *u = llvm::cast<clang::UnaryOperator>(f.e);
            clang::QualType t = u->getType();
            operand r;
            if (u->getOpcode() == clang::UO_Minus)
                r = tr.emit_value(new in_rrr(io_neg, tr.value_type(t, f.where), operand(), v));
            else if (u->getOpcode() == clang::UO_Not)
                r = tr.emit_value(new in_rrr(io_not, tr.value_type(t, f.where), operand(), v));
            else
                r = tr.emit_value(new in_rrr(io_seq, tr.value_type(t, f.where), operand(), v,
                                             tr.zero_of(tr.value_type(u->getSubExpr()->getType(), f.where))));
            finish(r);
            return;
        }
        case ASSIGN_VAR: {
            var_sym *x = f.var;
            tr.assign_var(x, v);
            finish(operand(x));
            return;
        }
        case ASSIGN_MEM: {
            const clang::Expr *lhs = llvm::cast<clang::BinaryOperator>(f.e)->getLHS();
            operand kept = tr.to_temp(v, f.type);
            tr.store(tr.lval(lhs), kept);
            finish(kept);
            return;
        }
        case COMMA: {
            const clang::Expr *r = llvm::cast<clang::BinaryOperator>(f.e)->getRHS();
            bool want = f.flag;
            tr.drop(v);
            frames.pop_back();
            value_task(r, want);
            return;
        }
        case DISCARD_BOTH:
            tr.drop(v);
            if (f.step == 0) {
                f.step = 1;
                value_task(llvm::cast<clang::BinaryOperator>(f.e)->getRHS(), false);
                return;
            }
            finish(operand());
            return;
        case LOGICAL_DISCARD:
            if (f.step == 0) {
                f.step = 1;
                value_task(llvm::cast<clang::BinaryOperator>(f.e)->getRHS(), false);
                return;
            }
            tr.drop(v);
            place(f.label);
            finish(operand());
            return;
        case LOGICAL_VALUE: {
            bool is_and = llvm::cast<clang::BinaryOperator>(f.e)->getOpcode() == clang::BO_LAnd;
            var_sym *x = f.var;
            tr.assign_var(x, tr.int_const(f.type, is_and ? 1 : 0));
            place(f.label);
            finish(operand(x));
            return;
        }
        case BINARY: {
            if (!resume_two(f, v)) return;
            const auto *b = llvm::cast<clang::BinaryOperator>(f.e);
            clang::BinaryOperatorKind op = b->getOpcode();
            clang::QualType t = b->getType(), lt = b->getLHS()->getType();
            site where = f.where;
            operand lv = f.va, rv = f.vb;
            operand r;
            if (op == clang::BO_Sub && lt->isPointerType()) {
                /* The difference of two pointers, in elements. */
                int64_t bytes = tr.pointee_bytes(lt, where);
                type_node *dt = tr.value_type(t, where);
                r = tr.emit_value(new in_rrr(io_sub, dt, operand(), lv, rv));
                if (bytes != 1) r = tr.emit_value(new in_rrr(io_div, dt, operand(), r, tr.int_const(dt, bytes)));
            } else if (b->isComparisonOp()) {
                r = compare(tr, op, lv, rv, t, where);
            } else {
                r = arith(tr, op, lv, rv, t, lt, where);
            }
            finish(r);
            return;
        }
        case POINTER_CONST: {
            operand r = v;
            if (f.bytes != 0)
                r = tr.emit_value(new in_rrr(f.subtract ? io_sub : io_add, f.type, operand(), v,
                                             tr.int_const(f.diff_t, f.bytes)));
            finish(r);
            return;
        }
        case POINTER_SUM: {
            if (!resume_two(f, v)) return;
            operand r = tr.emit_value(new in_rrr(f.subtract ? io_sub : io_add, f.type, operand(), f.va, f.vb));
            finish(r);
            return;
        }
        case COMPOUND_VAR: {
            const auto *ca = llvm::cast<clang::CompoundAssignOperator>(f.e);
            clang::QualType lt = ca->getLHS()->getType();
            clang::QualType clt = ca->getComputationLHSType();
            clang::QualType crt = ca->getComputationResultType();
            var_sym *x = f.var;
            operand a = f.second_goes_first ? tr.convert(operand(x), lt, clt, f.where) : f.va;
            operand res = arith(tr, ca->getOpcode(), a, v, crt, clt, f.where);
            tr.assign_var(x, tr.convert(res, crt, lt, f.where));
            finish(operand(x));
            return;
        }
        case CONDITIONAL_DISCARD:
        case CONDITIONAL_VALUE: {
            const auto *c = llvm::cast<clang::ConditionalOperator>(f.e);
            bool want = f.kind == CONDITIONAL_VALUE;
            if (f.step == 0) {
                f.step = 1;
                value_task(c->getTrueExpr(), want);
                return;
            }
            if (want) tr.assign_var(f.var, v);
            else tr.drop(v);
            if (f.step == 1) {
                f.step = 2;
                tr.jump(get(f.label2));
                place(f.label);
                value_task(c->getFalseExpr(), want);
                return;
            }
            place(f.label2);
            finish(want ? operand(f.var) : operand());
            return;
        }
        case BRANCH_BOTH: {
            const clang::Expr *r = llvm::cast<clang::BinaryOperator>(f.e)->getRHS();
            bool when = f.flag;
            label_sym *target = f.target;
            frames.pop_back();
            branch_task(r, when, target);
            return;
        }
        case BRANCH_SKIP:
            if (f.step == 0) {
                f.step = 1;
                branch_task(llvm::cast<clang::BinaryOperator>(f.e)->getRHS(), f.flag, f.target);
                return;
            }
            place(f.label);
            finish(operand());
            return;
        case BRANCH_COMMA: {
            const clang::Expr *r = llvm::cast<clang::BinaryOperator>(f.e)->getRHS();
            bool when = f.flag;
            label_sym *target = f.target;
            tr.drop(v);
            frames.pop_back();
            branch_task(r, when, target);
            return;
        }
        case BRANCH_VALUE: {
            const clang::Expr *e = f.e;
            clang::QualType t = e->getType();
            if (!t->isIntegerType()) {
                type_node *vt = tr.value_type(t, tr.begin_loc(e));
                v = tr.emit_value(new in_rrr(io_sne, tr.value_type(tr.ctx.IntTy, tr.begin_loc(e)),
                                             operand(), v, tr.zero_of(vt)));
            }
            tr.branch(f.flag, v, f.target);
            finish(operand());
            return;
        }
        }
    }
};

}  // namespace

operand translator::expr(const clang::Expr *e, bool want)
{
    return expr_walk(*this).value(e, want);
}

void translator::drop(operand v)
{
    /* A value nobody uses still needs a place to go: only calls may leave
     * their result nowhere. */
    if (is_pending(v) && v.instr()->opcode() != io_cal) to_temp(v, v.instr()->result_type());
}

void translator::discard(const clang::Expr *e)
{
    drop(expr(e, false));
}

void translator::cond_branch(const clang::Expr *e, bool when, label_sym *target)
{
    expr_walk(*this).branch(e, when, target);
}

}  // namespace vorl_cc
