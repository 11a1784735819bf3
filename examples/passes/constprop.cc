// constprop: constant propagation and folding over a whole procedure.
//
// A forward data-flow over the CFG follows, for every pseudo register
// (variable), whether it holds one known constant on every path that can
// run. Edges that a branch on a known condition never takes are not
// followed, so a constant that only an untaken path would spoil stays
// known. Then, in every block that can run:
//  - an operation whose sources are all known becomes an ldc of its value,
//    and the ldc instructions that fed it are deleted;
//  - btru / bfls on a known condition become a jmp or disappear, an mbr on
//    a known selector becomes a jmp to its target.
// Blocks left unreachable are dce's to remove.
//
// Only integers of 8, 16, 32 and 64 bits are computed, as the target does:
// wrap-around at the type's width, signed or unsigned division, remainder,
// modulo, shifts and comparisons by the types. Nothing is folded whose
// result is undefined or traps (division by zero, shift counts outside
// 0 .. width-1); floating values and addresses travel through copies as
// they are but are never computed with. A use of a known variable is not
// replaced on its own: an ldc in its place would cost one more instruction.
#include <cstring>
#include <unordered_map>
#include <vector>

#include "pass_util.h"
#include "simple/cfg.h"

namespace {

// One value of the lattice: not yet seen on any path (top), one constant,
// or unknown (bottom).
struct value {
    enum { TOP, CONST, BOTTOM } kind = TOP;
    simple_type *type = nullptr;  // the type the constant was made in
    simple_immed imm{};

    static value bottom() { value v; v.kind = BOTTOM; return v; }
    static value constant(simple_type *t, const simple_immed &i)
    {
        value v; v.kind = CONST; v.type = t; v.imm = i; return v;
    }
    bool is_int() const { return kind == CONST && imm.format == IMMED_INT && is_foldable_int(type); }
    int64_t as_int() const { return immed_value(imm.u.ival, type); }
};

bool same_value(const value &a, const value &b)
{
    if (a.kind != b.kind)
        return false;
    if (a.kind != value::CONST)
        return true;
    if (!same_type(a.type, b.type) || a.imm.format != b.imm.format)
        return false;
    switch (a.imm.format) {
    case IMMED_INT: return a.imm.u.ival == b.imm.u.ival;
    case IMMED_FLOAT: return std::memcmp(&a.imm.u.fval, &b.imm.u.fval, sizeof(double)) == 0;
    case IMMED_SYMBOL:
        return a.imm.u.s.symbol == b.imm.u.s.symbol && a.imm.u.s.offset == b.imm.u.s.offset;
    }
    return false;
}

value meet(const value &a, const value &b)
{
    if (a.kind == value::TOP) return b;
    if (b.kind == value::TOP) return a;
    return same_value(a, b) ? a : value::bottom();
}

value int_value(simple_type *t, int64_t v)
{
    simple_immed i{};
    i.format = IMMED_INT;
    i.u.ival = immed_ival(v, t);
    return value::constant(t, i);
}

// The values of the pseudo registers at one point, indexed by pseudo_index.
typedef std::vector<value> state;

struct procedure {
    std::unordered_map<const simple_reg *, unsigned> pseudo_index;
    // Within the block being walked: the value of each temporary.
    std::unordered_map<const simple_reg *, value> temps;

    value of(const simple_reg *r, const state &s) const
    {
        if (r == nullptr)
            return value::bottom();
        if (r->kind == PSEUDO_REG) {
            auto it = pseudo_index.find(r);
            return it == pseudo_index.end() ? value::bottom() : s[it->second];
        }
        if (r->kind == TEMP_REG) {
            auto it = temps.find(r);
            return it == temps.end() ? value::bottom() : it->second;
        }
        return value::bottom();
    }
};

uint64_t zero_extend(uint64_t v, int len)
{
    return len >= 64 ? v : v & ((uint64_t(1) << len) - 1);
}

int64_t sign_extend(uint64_t v, int len)
{
    if (len >= 64)
        return (int64_t)v;
    v = zero_extend(v, len);
    return (v >> (len - 1)) != 0 ? (int64_t)(v | ~((uint64_t(1) << len) - 1)) : (int64_t)v;
}

// The value of an integer binary operation at type t, or false when it is
// not folded (undefined, trapping, or not an integer of a known width).
bool fold_binary(simple_op op, simple_type *t, const value &x, const value &y, int64_t &out)
{
    if (op >= SEQ_OP && op <= SLE_OP) {
        // Compared in the operands' own type; the result is 1 or 0 in t.
        if (!x.is_int() || !y.is_int() || !same_type(x.type, y.type) || !is_foldable_int(t))
            return false;
        int64_t a = x.as_int(), b = y.as_int();
        bool sgn = x.type->base == SIGNED_TYPE;
        uint64_t ua = (uint64_t)a, ub = (uint64_t)b;
        bool r = false;
        switch (op) {
        case SEQ_OP: r = a == b; break;
        case SNE_OP: r = a != b; break;
        case SL_OP: r = sgn ? a < b : ua < ub; break;
        case SLE_OP: r = sgn ? a <= b : ua <= ub; break;
        default: return false;
        }
        out = r ? 1 : 0;
        return true;
    }
    if (!is_foldable_int(t) || !x.is_int() || !y.is_int())
        return false;
    bool sgn = t->base == SIGNED_TYPE;
    // Operands converted to t first, as the target does.
    int64_t a = normalize((uint64_t)x.as_int(), t);
    int64_t b = normalize((uint64_t)y.as_int(), t);
    uint64_t ua = (uint64_t)a, ub = (uint64_t)b;
    int64_t min = t->len == 64 ? INT64_MIN : -(int64_t(1) << (t->len - 1));
    unsigned opw = t->len < 32 ? 32 : (unsigned)t->len;
    switch (op) {
    case ADD_OP: out = (int64_t)(ua + ub); break;
    case SUB_OP: out = (int64_t)(ua - ub); break;
    case MUL_OP: out = (int64_t)(ua * ub); break;
    case AND_OP: out = (int64_t)(ua & ub); break;
    case IOR_OP: out = (int64_t)(ua | ub); break;
    case XOR_OP: out = (int64_t)(ua ^ ub); break;
    case DIV_OP:
    case REM_OP:
    case MOD_OP:
        if (b == 0)
            return false;
        if (!sgn) {
            out = (int64_t)(op == DIV_OP ? ua / ub : ua % ub);
        } else if (a == min && b == -1) {
            out = op == DIV_OP ? a : 0;  // wraps to itself, remainder 0
        } else if (op == DIV_OP) {
            out = a / b;
        } else {
            int64_t r = a % b;
            if (op == MOD_OP && r != 0 && ((r < 0) != (b < 0)))
                r += b;  // floor modulo: the sign of the divisor
            out = r;
        }
        break;
    case LSL_OP:
    case LSR_OP:
    case ASR_OP: {
        // The count is read in its own type; only counts within the
        // operation's width are computed.
        int64_t n = y.as_int();
        if (n < 0 || n >= (int64_t)opw || n >= 64)
            return false;
        if (op == LSL_OP)
            out = (int64_t)(ua << n);
        else if (op == LSR_OP)
            out = (int64_t)(zero_extend(ua, t->len) >> n);  // zeros shifted in
        else
            out = sign_extend(ua, t->len) >> n;  // copies of the sign bit
        break;
    }
    default:
        return false;
    }
    out = normalize((uint64_t)out, t);
    return true;
}

// The constant s computes, or bottom.
value evaluate(const simple_instr *s, const procedure &p, const state &st)
{
    simple_type *t = s->type;
    switch (s->opcode) {
    case LDC_OP:
        return value::constant(t, s->u.ldc.value);
    case CPY_OP:
    case CVT_OP: {
        value x = p.of(s->u.base.src1, st);
        if (x.kind != value::CONST)
            return value::bottom();
        if (same_type(x.type, t))
            return value::constant(t, x.imm);
        if (x.is_int() && is_foldable_int(t))
            return int_value(t, x.as_int());  // integers narrow by wrap-around
        return value::bottom();
    }
    case NEG_OP:
    case NOT_OP: {
        value x = p.of(s->u.base.src1, st);
        if (!x.is_int() || !is_foldable_int(t))
            return value::bottom();
        uint64_t a = (uint64_t)normalize((uint64_t)x.as_int(), t);
        return int_value(t, (int64_t)(s->opcode == NEG_OP ? 0 - a : ~a));
    }
    default:
        if (is_binary(s->opcode) || s->opcode == DIV_OP || s->opcode == REM_OP ||
            s->opcode == MOD_OP) {
            int64_t v;
            if (fold_binary(s->opcode, t, p.of(s->u.base.src1, st), p.of(s->u.base.src2, st), v))
                return int_value(t, v);
        }
        return value::bottom();
    }
}

// Which way a block's last instruction goes when its condition is known:
// the label it jumps to, or null to fall through; false when unknown.
bool known_branch(const simple_instr *s, const procedure &p, const state &st, simple_sym *&to)
{
    if (s == nullptr)
        return false;
    if (s->opcode == BTRUE_OP || s->opcode == BFALSE_OP) {
        value c = p.of(s->u.bj.src, st);
        if (!c.is_int())
            return false;
        bool taken = (c.as_int() != 0) == (s->opcode == BTRUE_OP);
        to = taken ? s->u.bj.target : nullptr;
        return true;
    }
    if (s->opcode == MBR_OP) {
        value c = p.of(s->u.mbr.src, st);
        if (!c.is_int())
            return false;
        int64_t k = c.as_int() - (int64_t)s->u.mbr.offset;
        to = k >= 0 && k < (int64_t)s->u.mbr.ntargets ? s->u.mbr.targets[k] : s->u.mbr.deflab;
        return true;
    }
    return false;
}

// Runs block b from its entry state, leaving the state at its end in st.
void transfer(const simple_block &b, procedure &p, state &st)
{
    p.temps.clear();
    if (b.first == nullptr)
        return;
    for (simple_instr *s = b.first;; s = s->next) {
        simple_reg *d = instr_dst(s);
        if (d != nullptr) {
            value v = s->opcode == CALL_OP ? value::bottom() : evaluate(s, p, st);
            if (d->kind == PSEUDO_REG)
                st[p.pseudo_index.at(d)] = v;
            else if (d->kind == TEMP_REG)
                p.temps[d] = v;
        }
        if (s == b.last)
            break;
    }
}

// The successors control can take from block b, given its end state.
std::vector<unsigned> feasible_succs(const simple_cfg &g, unsigned b, const procedure &p,
                                     const state &st)
{
    simple_sym *to = nullptr;
    const simple_block &blk = g.blocks[b];
    if (!known_branch(blk.last, p, st, to))
        return blk.succs;
    unsigned target = to != nullptr ? g.block_of_label(to) : b + 1;
    if (target == NO_BLOCK)
        return blk.succs;
    return {target};
}

unsigned rewrite_block(simple_instr *&list, const simple_block &b, procedure &p, state st)
{
    unsigned changed = 0;
    p.temps.clear();
    temp_defs defs;
    simple_instr *s = b.first;
    simple_instr *end = b.last != nullptr ? b.last->next : nullptr;
    while (s != nullptr && s != end) {
        simple_instr *next = s->next;
        simple_sym *to = nullptr;
        if (known_branch(s, p, st, to)) {
            // The condition's own computation goes with the branch.
            if (to != nullptr) {
                simple_instr *j = new_instr(JMP_OP, simple_type_void);
                j->u.bj.target = to;
                j->u.bj.src = nullptr;
                list_insert_after(s, j);
            }
            list = delete_expression(list, s, defs);
            changed++;
            s = next;
            continue;
        }
        simple_reg *d = instr_dst(s);
        if (d != nullptr && s->opcode != CALL_OP) {
            value v = evaluate(s, p, st);
            if (v.kind == value::CONST && s->opcode != LDC_OP && s->opcode != CPY_OP &&
                v.imm.format == IMMED_INT) {
                // Replace the operation by an ldc of its value, dropping
                // the computations that fed it.
                simple_instr *c = new_instr(LDC_OP, s->type);
                c->u.ldc.dst = d;
                c->u.ldc.value = v.imm;
                list_insert_after(s, c);
                list = delete_expression(list, s, defs);
                s = c;
                changed++;
            }
            if (d->kind == PSEUDO_REG)
                st[p.pseudo_index.at(d)] = v;
            else if (d->kind == TEMP_REG) {
                p.temps[d] = v;
                defs[d] = s;
            }
        } else if (d != nullptr && d->kind == TEMP_REG) {
            p.temps[d] = value::bottom();
        } else if (d != nullptr && d->kind == PSEUDO_REG) {
            st[p.pseudo_index.at(d)] = value::bottom();
        }
        s = next;
    }
    return changed;
}

simple_instr *constprop(simple_instr *list, char *)
{
    procedure p;
    for (simple_instr *s = list; s != nullptr; s = s->next) {
        simple_reg *d = instr_dst(s);
        if (d != nullptr && d->kind == PSEUDO_REG && !p.pseudo_index.count(d)) {
            unsigned k = (unsigned)p.pseudo_index.size();
            p.pseudo_index[d] = k;
        }
    }
    unsigned n = (unsigned)p.pseudo_index.size();
    simple_cfg g = build_cfg(list);
    // Entry: every variable is unknown (parameters, uninitialised ones).
    std::vector<state> in(g.size(), state(n)), out(g.size(), state(n));
    std::vector<char> runs(g.size(), 0);
    std::vector<std::vector<unsigned>> feasible(g.size());
    out[g.entry] = state(n, value::bottom());
    runs[g.entry] = 1;
    feasible[g.entry] = g.blocks[g.entry].succs;
    for (bool changed = true; changed;) {
        changed = false;
        for (unsigned b : g.rpo) {
            if (b == g.entry)
                continue;
            state st(n);
            bool reached = false;
            for (unsigned q : g.blocks[b].preds) {
                if (!runs[q])
                    continue;
                bool edge = false;
                for (unsigned f : feasible[q])
                    edge |= f == b;
                if (!edge)
                    continue;
                reached = true;
                for (unsigned k = 0; k < n; k++)
                    st[k] = meet(st[k], out[q][k]);
            }
            if (!reached)
                continue;
            runs[b] = 1;
            in[b] = st;
            transfer(g.blocks[b], p, st);
            std::vector<unsigned> f = feasible_succs(g, b, p, st);
            bool same = f == feasible[b];
            for (unsigned k = 0; same && k < n; k++)
                same = same_value(st[k], out[b][k]);
            if (!same) {
                out[b] = st;
                feasible[b] = f;
                changed = true;
            }
        }
    }
    unsigned folded = 0;
    for (unsigned b = 0; b < g.size(); b++)
        if (runs[b] && b != g.entry && b != g.exit)
            folded += rewrite_block(list, g.blocks[b], p, in[b]);
    (void)folded;
    return list;
}

} // namespace

extern "C" simple_instr *do_procedure(simple_instr *list, char *proc_name)
{
    return constprop(list, proc_name);
}
