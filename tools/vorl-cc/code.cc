/* code.cc: emitting the instructions of a procedure's flat list.
 *
 * Every instruction goes into a tree_instr of its own at the end of the
 * current procedure's body. A value that feeds another instruction stays
 * "pending" (its destination null) until the user is built with an operand
 * naming it, which links the two; a value that must survive something that
 * ends an expression (a store, an assignment, a branch or label) or that is
 * read twice goes into a temporary variable instead. check_flat_list
 * verifies the result, so that converting the list to expression trees
 * never has to promote a value.
 *
 * An integer constant is one ldc in its own type: the simple form keeps
 * the whole value of a type wider than 32 bits, and in types of 32 bits
 * or less an unsigned constant above 2^31 - 1 stays one unsigned
 * immediate, since 32 bits hold it.
 *
 * Relies on translator.h and the procedure state `cur`. Guarantees: the
 * instructions are linked by the library's source rule; labels come from
 * the procedure table and never clash with the user's labels, which are
 * made first.
 */
#include <algorithm>
#include <cmath>
#include <cstring>

#include "tools/vorl-cc/translator.h"

#include <vector>

#include "clang/Basic/SourceManager.h"

namespace vorl_cc {

instruction *translator::emit(instruction *i)
{
    cur.body->append(new tree_instr(i));
    return i;
}

static bool is_signed_type(type_node *t)
{
    type_node *u = t->unqual();
    if (u->op() == TYPE_INT || u->op() == TYPE_ENUM) return ((base_type *)u)->is_signed();
    return false;
}

static operand ldc(translator &tr, type_node *t, immed v)
{
    return tr.emit_value(new in_ldc(t, operand(), v));
}

operand translator::int_const(type_node *t, int64_t v)
{
    int bits = t->size();
    if (bits < 64 && bits > 0) {
        /* The value as the type holds it. */
        uint64_t mask = ((uint64_t)1 << bits) - 1;
        uint64_t u = (uint64_t)v & mask;
        if (is_signed_type(t) && (u >> (bits - 1)) != 0)
            v = (int64_t)(u | ~mask);
        else
            v = (int64_t)u;
    }
    if (bits <= 32) {
        if (v >= INT32_MIN && v <= INT32_MAX) return ldc(*this, t, immed((int)v));
        return ldc(*this, t, uint_immed((uint64_t)v));
    }
    /* Wider than 32 bits: the whole value, an unsigned one as unsigned. */
    if (is_signed_type(t))
        return ldc(*this, t, immed((long)v));
    return ldc(*this, t, uint_immed((uint64_t)v));
}

operand translator::float_const(type_node *t, const llvm::APFloat &f)
{
    if (t->size() <= 64) return ldc(*this, t, float_immed(f, t->size()));
    /* Wider than a double (long double): the simple form holds floating
     * constants as doubles, so the value is the sum of the nearest double
     * and the double nearest the rest, added in the constant's type. A
     * value beyond the exponents of a double (1e-4000L, LDBL_MAX) is that
     * sum for its significand, scaled by powers of two that doubles hold
     * (exactly: only the exponent changes). */
    int exponent = f.isFiniteNonZero() ? ilogb(f) : 0;
    if (exponent > 1000 || exponent < -1000) {
        operand x = float_const(t, scalbn(f, -exponent, llvm::APFloat::rmNearestTiesToEven));
        for (int left = exponent; left != 0;) {
            int step = left > 0 ? std::min(left, 1000) : std::max(left, -1000);
            x = emit_value(new in_rrr(io_mul, t, operand(), x, ldc(*this, t, immed(std::ldexp(1.0, step)))));
            left -= step;
        }
        return x;
    }
    bool lost = false;
    llvm::APFloat hi = f;
    hi.convert(llvm::APFloat::IEEEdouble(), llvm::APFloat::rmNearestTiesToEven, &lost);
    llvm::APFloat back = hi;
    back.convert(f.getSemantics(), llvm::APFloat::rmNearestTiesToEven, &lost);
    llvm::APFloat rest = f;
    rest.subtract(back, llvm::APFloat::rmNearestTiesToEven);
    operand x = ldc(*this, t, immed(hi.convertToDouble()));
    if (rest.isZero() || !f.isFinite()) return x;
    rest.convert(llvm::APFloat::IEEEdouble(), llvm::APFloat::rmNearestTiesToEven, &lost);
    return emit_value(new in_rrr(io_add, t, operand(), x, ldc(*this, t, immed(rest.convertToDouble()))));
}

operand translator::zero_of(type_node *t)
{
    if (t->unqual()->op() == TYPE_FLOAT) return ldc(*this, t, immed(0.0));
    return int_const(t, 0);
}

operand translator::address_of_sym(sym_node *s)
{
    type_node *t = s->is_proc() ? (type_node *)((proc_sym *)s)->type() : ((var_sym *)s)->type();
    return ldc(*this, pointer_to(t), immed(s, 0));
}

var_sym *translator::new_temp(type_node *t)
{
    for (;;) {
        std::string name = "__t" + std::to_string(cur.temps++);
        if (!name_taken(name.c_str())) return cur.table->new_var(t->unqual(), name.c_str());
    }
}

static bool is_pending(operand v)
{
    return v.is_instr() && v.instr()->dst_op().is_null();
}

operand translator::to_temp(operand v, type_node *t)
{
    var_sym *tmp = new_temp(t);
    assign_var(tmp, v);
    return operand(tmp);
}

operand translator::load(const lvalue &lv)
{
    if (lv.kind == lvalue::VAR) return operand(lv.var);
    type_node *t = value_type(lv.type, clang::SourceLocation());
    return emit_value(new in_rrr(io_lod, t, operand(), lv.addr));
}

void translator::store(const lvalue &lv, operand v)
{
    if (lv.kind == lvalue::VAR) {
        assign_var(lv.var, v);
        return;
    }
    emit(new in_rrr(io_str, type_void, operand(), lv.addr, v));
}

void translator::assign_var(var_sym *x, operand v)
{
    if (is_pending(v)) {
        v.instr()->set_dst(operand(x));
        return;
    }
    if (v.is_symbol() && v.symbol() == x) return;
    emit(new in_rrr(io_cpy, x->type()->unqual(), operand(x), v));
}

label_sym *lazy_label::get()
{
    if (l == nullptr) l = tr.new_label();
    return l;
}

void lazy_label::place()
{
    if (l != nullptr) tr.place_label(l);
}

label_sym *translator::new_label()
{
    return cur.table->new_unique_label(nullptr);
}

void translator::place_label(label_sym *l)
{
    emit(new in_lab(l));
}

void translator::jump(label_sym *l)
{
    emit(new in_bj(io_jmp, l));
}

void translator::cond_branch(const clang::Expr *e, bool when, lazy_label &target)
{
    /* A constant condition that never jumps makes no label. */
    bool value = false;
    if (may_fold(e) && e->EvaluateAsBooleanCondition(value, ctx) && value != when)
        return;
    cond_branch(e, when, target.get());
}

void translator::branch(bool when, operand cond, label_sym *l)
{
    emit(new in_bj(when ? io_btrue : io_bfalse, l, cond));
}

/* The line of at, counted from the last answer when at lies in the same
 * file buffer and no line between them can hold a directive (which may
 * renumber the lines or name another file): only then does the presumed
 * line move by the number of line ends passed. A line that, after blanks,
 * begins with '#', with a digraph or trigraph that may spell it ('%', '?'),
 * with a comment ('/') or with a line splice ('\\') is taken to hold one. */
bool translator::line_from_last(clang::SourceLocation at, unsigned &line)
{
    if (!last_line.known) return false;
    std::pair<clang::FileID, unsigned> d = sm.getDecomposedLoc(at);
    if (d.first != last_line.fid || d.second > last_line.size) return false;
    unsigned from = std::min(d.second, last_line.offset), to = std::max(d.second, last_line.offset);
    const char *text = last_line.text;
    unsigned ends = 0;
    for (unsigned i = from; i < to; i++) {
        if (!last_line.has_cr) {
            /* Most buffers end their lines with '\n' alone: jump to it. */
            const void *nl = memchr(text + i, '\n', to - i);
            if (nl == nullptr) break;
            i = (unsigned)(static_cast<const char *>(nl) - text);
        } else {
            char c = text[i];
            if (c != '\n' && c != '\r') continue;
            if (c == '\r' && i + 1 < to && text[i + 1] == '\n') i++;
        }
        ends++;
        unsigned j = i + 1;
        while (j < last_line.size && (text[j] == ' ' || text[j] == '\t' || text[j] == '\f' || text[j] == '\v'))
            j++;
        if (j < last_line.size) {
            char first = text[j];
            if (first == '#' || first == '%' || first == '?' || first == '/' || first == '\\') return false;
        }
    }
    line = d.second >= last_line.offset ? last_line.line + ends : last_line.line - ends;
    last_line.offset = d.second;
    last_line.line = line;
    return true;
}

void translator::mark_line(clang::SourceLocation loc)
{
    if (loc.isInvalid()) return;
    clang::SourceLocation at = sm.getExpansionLoc(loc);
    unsigned line;
    if (line_from_last(at, line)) {
        /* The same file as the last answer, so the same name. */
        cur.last_file = last_line.file;
    } else {
        clang::PresumedLoc p = sm.getPresumedLoc(at);
        if (p.isInvalid()) return;
        /* Statements come file by file: intern the name only when it
         * changes (the mark holds the interned name itself). */
        if (cur.last_file == nullptr || strcmp(cur.last_file, p.getFilename()) != 0)
            cur.last_file = lexicon->enter(p.getFilename())->sp;
        line = p.getLine();
        last_line.known = false;
        std::pair<clang::FileID, unsigned> d = sm.getDecomposedLoc(at);
        bool invalid = false;
        llvm::StringRef buffer = sm.getBufferData(d.first, &invalid);
        if (!invalid && d.second <= buffer.size()) {
            last_line.known = true;
            last_line.fid = d.first;
            last_line.text = buffer.data();
            last_line.size = (unsigned)buffer.size();
            last_line.has_cr = memchr(buffer.data(), '\r', buffer.size()) != nullptr;
            last_line.offset = d.second;
            last_line.line = line;
            last_line.file = cur.last_file;
        }
    }
    const char *file = cur.last_file;
    if (!cur.body->is_empty() && cur.line == line && cur.line_file == file) {
        /* The mark just made says the same. */
        instruction *last = ((tree_instr *)cur.body->tail()->contents)->instr();
        if (last->opcode() == io_mrk) return;
    }
    cur.line = line;
    cur.line_file = file;
    in_rrr *m = new in_rrr(io_mrk, type_void);
    m->append_line_annote((int)line, const_cast<char *>(file));
    emit(m);
}

/* Instructions whose value needs a destination (a call's may go nowhere). */
static bool produces_value(instruction *i)
{
    switch (i->opcode()) {
    case io_mrk:
    case io_str:
    case io_memcpy:
    case io_btrue:
    case io_bfalse:
    case io_jmp:
    case io_ret:
    case io_lab:
    case io_mbr:
    case io_cal:
        return false;
    default:
        return true;
    }
}

void translator::check_flat_list()
{
    /* Expressions end as the library cuts a list into trees
     * (ends_expression); a value must also not wait across a call other
     * than its own, since the simple form lets no temporary live across
     * one. For each value waiting for its user: how many expressions had
     * ended, and how many calls had been made, when it was made. Values
     * are used about in the reverse order they were made (an instruction's
     * operands are the last values made), so they are looked for from the
     * newest, and are found at once. */
    struct waiting_value {
        instruction *value;
        unsigned ended, calls;
    };
    std::vector<waiting_value> waiting;
    unsigned ended = 0, calls = 0;
    tree_node_list_iter it(cur.body);
    while (!it.is_empty()) {
        tree_node *n = it.step();
        vorl_assert_message(n->is_instr(), ("check_flat_list - %s: structured node",
                                            cur.psym->name()));
        instruction *i = ((tree_instr *)n)->instr();
        unsigned ns = i->num_srcs();
        for (unsigned k = 0; k < ns; k++) {
            operand s = i->src_op(k);
            if (!s.is_instr()) continue;
            auto w = waiting.end();
            while (w != waiting.begin() && (w - 1)->value != s.instr()) --w;
            vorl_assert_message(w != waiting.begin(),
                                ("check_flat_list - %s: a value is used before it is made "
                                 "or used twice", cur.psym->name()));
            --w;
            vorl_assert_message(w->ended == ended,
                                ("check_flat_list - %s: a value crosses the end of an "
                                 "expression", cur.psym->name()));
            vorl_assert_message(w->calls == calls,
                                ("check_flat_list - %s: a value crosses a call",
                                 cur.psym->name()));
            waiting.erase(w);
        }
        vorl_assert_message(!i->dst_op().is_null() || !produces_value(i),
                            ("check_flat_list - %s: a value goes nowhere", cur.psym->name()));
        bool ends = ends_expression(i);
        if (ends) ended++;
        if (i->opcode() == io_cal) calls++;
        if (!ends) waiting.push_back({i, ended, calls});
    }
    vorl_assert_message(waiting.empty(), ("check_flat_list - %s: a value is never used",
                                          cur.psym->name()));
}

}  // namespace vorl_cc
