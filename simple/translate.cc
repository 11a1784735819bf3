/* translate.cc: raising a simple list back into a VORL body (see
 * translate.h).
 *
 * Temporaries: the table of temporaries (temp_table below) maps a
 * temporary's number to the instruction that defines it, or to null once
 * that value has been used, in constant time: a long block has many
 * temporaries, and a list searched from the head would make the raising
 * quadratic. Every temporary dies at a block boundary (label, branch, multiway branch, call, return);
 * the result temporary of a call is entered after the call's own boundary,
 * so the instruction after a call may use it.
 *
 * The list comes from a hook, so every field the raising reads is checked
 * before it is used, and every error names the procedure and the
 * instruction (its position in the list, from 1, and its opcode). What the
 * raising accepts must lower again: every register is one of the
 * procedure's own records, every type and symbol a record the lowering
 * made, the sources an opcode needs are present, and a temporary number
 * that a hook defines again in a later block is written under a new number
 * (the next lowering enters each number once per procedure).
 */
#include "simple/translate.h"

#include <climits>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "simple/ops.h"
#include "simple/optimize.h"
#include "simple/regmap.h"
#include "simple/simple_internal.h"
#include "simple/simplify.h"
#include "vorl/pool.h"
#include "vorl/vorl.h"

static proc_sym *current_proc = nullptr;
static op_map *cur_ops = nullptr;
static tree_node_list *tnl = nullptr;

/* What the raising knows of each temporary number: the instruction that
 * defines it in the current block (null once its value has been used), and
 * whether a definition of it has been written in this procedure. The
 * block's definitions are a short list; a procedure's register numbers run
 * densely from 1, so a number indexes an array that holds the place of its
 * definition in that list (it counts only when the entry there is the
 * number's), and a bit per number that says it was written. Ending a block
 * empties the list, ending a procedure clears the bits it set: neither
 * touches the other numbers. (A hash table of the block's temporaries and
 * a set of the written ones had cost a node and a lookup or two per
 * temporary, and emptying the table at each block boundary walked all its
 * buckets; an array of 16-byte entries stamped with the block and the
 * procedure cost 16 bytes and more per number of the largest procedure,
 * held to the end of the run.) A number far above the others, which a hook
 * may give a register, goes to a hash table instead, so the array stays in
 * proportion to the temporaries it holds. */
struct temp_def {
    int num;
    instruction *def;
};

class temp_table {
    static constexpr uint32_t none = UINT32_MAX;
    struct sparse_state {
        uint32_t place;     /* in defs, as in `dense` */
        boolean written;
    };
    std::vector<uint32_t> dense;        /* place in defs, by number */
    std::vector<uint64_t> written_bits; /* by number, for those in dense */
    std::vector<uint32_t> set_words;    /* words of written_bits set in this procedure */
    std::unordered_map<int, sparse_state, std::hash<int>, std::equal_to<int>,
                       pool_allocator<std::pair<const int, sparse_state>>>
        sparse;
    std::vector<temp_def> defs;         /* the current block's definitions */
    size_t entered = 0;                 /* numbers entered in this procedure */

    /* Number n's place in defs, in the array if n is dense or can be (the
     * array grows), else in the hash table. */
    uint32_t *place(int n, boolean grow)
    {
        if (n >= 0 && (size_t)n < dense.size())
            return &dense[n];
        if (!grow)
            return nullptr;
        if (n >= 0 && (size_t)n < entered * 2 + 4096) {
            size_t size = (size_t)n + (size_t)n / 4 + 64;
            dense.reserve(size);
            dense.resize(size, none);
            written_bits.resize((size + 63) / 64, 0);
            return &dense[n];
        }
        return &sparse.emplace(n, sparse_state{none, FALSE}).first->second.place;
    }
    boolean is_written(int n)
    {
        if (n >= 0 && (size_t)n < dense.size())
            return (written_bits[n / 64] >> (n % 64)) & 1;
        auto it = sparse.find(n);
        return it != sparse.end() && it->second.written;
    }

public:
    /* Enters in as n's definition in this block; FALSE when n has one. */
    boolean define(int n, instruction *in)
    {
        if (defined(n) != nullptr)
            return FALSE;
        if (!is_written(n))
            entered++;
        uint32_t *p = place(n, TRUE);
        *p = (uint32_t)defs.size();
        defs.push_back(temp_def{n, in});
        return TRUE;
    }
    /* n's entry when n has a definition in this block, else null. */
    temp_def *defined(int n)
    {
        uint32_t *p = place(n, FALSE);
        if (p == nullptr) {
            auto it = sparse.find(n);
            if (it == sparse.end())
                return nullptr;
            p = &it->second.place;
        }
        return *p < defs.size() && defs[*p].num == n ? &defs[*p] : nullptr;
    }
    /* Notes that a definition of n is written; FALSE when one already was
     * in this procedure. */
    boolean written(int n)
    {
        if (is_written(n))
            return FALSE;
        if (n >= 0 && (size_t)n < dense.size()) {
            uint64_t &w = written_bits[n / 64];
            if (w == 0)
                set_words.push_back((uint32_t)(n / 64));
            w |= (uint64_t)1 << (n % 64);
        } else {
            sparse.emplace(n, sparse_state{none, FALSE}).first->second.written = TRUE;
        }
        return TRUE;
    }
    void end_block()
    {
        defs.clear();
    }
    void end_proc()
    {
        entered = 0;
        for (uint32_t w : set_words)
            written_bits[w] = 0;
        set_words.clear();
        /* given back, not cleared: clearing walks every bucket */
        if (sparse.bucket_count() > 1024)
            sparse = decltype(sparse)();
        else
            sparse.clear();
        if (defs.capacity() > 4096)
            defs = std::vector<temp_def>();
        if (set_words.capacity() > 4096)
            set_words = std::vector<uint32_t>();
        end_block();
    }
};

static temp_table temps;

/* The instruction being raised and its position in the list, from 1. */
static simple_instr *cur_instr = nullptr;
static unsigned cur_pos = 0;

static void empty_nr_stat()
{
    temps.end_block();
}

/* ", in procedure P at instruction N (op)": where a raising error is. */
static std::string where()
{
    std::string w = ", in procedure ";
    w += current_proc != nullptr && current_proc->name() != nullptr ? current_proc->name() : "?";
    if (cur_pos == 0)
        return w;
    w += " at instruction " + std::to_string(cur_pos);
    if (cur_instr == nullptr)
        return w;
    w += " (";
    if ((unsigned)cur_instr->opcode < LAST_OP) {
        std::string name = simple_op_name(cur_instr->opcode);
        w += name.substr(0, name.find_last_not_of(' ') + 1);
    } else {
        w += "opcode " + std::to_string((int)cur_instr->opcode);
    }
    return w + ")";
}

[[noreturn]] static void raise_fault(const char *msg, const char *file, int line)
{
    std::string m = msg + where();
    _simple_error(m.c_str(), file, line);
}
#define raise_error(msg) raise_fault((msg), __FILE__, __LINE__)

/* A simple type record the lowering made: the one its VORL type carries. */
static type_node *translate_type(simple_type *t)
{
    if (t == nullptr)
        raise_error("missing simple_type");
    type_node *vt = (type_node *)t->vorl_type;
    if (vt == nullptr || vt->peek_annote(k_simple_type) != t)
        raise_error("simple_type not made by the simple form");
    return vt;
}

static sym_node *translate_symbol(simple_sym *s)
{
    sym_node *sn = s != nullptr ? (sym_node *)s->vorl_sym : nullptr;
    if (sn == nullptr || sn->peek_annote(k_simple_sym) != s)
        raise_error("simple_sym not made by the simple form");
    return sn;
}

static label_sym *translate_label(simple_sym *s)
{
    sym_node *sn = s != nullptr ? (sym_node *)s->vorl_sym : nullptr;
    if (sn == nullptr || !sn->is_label())
        raise_error("symbol is not a label");
    return (label_sym *)sn;
}

/* The constant of an instruction of type t. A 64-bit unsigned value above
 * the largest long is held with the same bits as a negative number. */
static immed translate_immed(simple_immed *v, simple_type *t)
{
    switch (v->format) {
    case IMMED_INT:
        if (t->base == UNSIGNED_TYPE && t->len == 64 && v->u.ival < 0)
            return immed((unsigned long)v->u.ival);
        return immed(v->u.ival);
    case IMMED_FLOAT:  return immed(v->u.fval);
    case IMMED_SYMBOL: return immed(translate_symbol(v->u.s.symbol), v->u.s.offset);
    default:           raise_error("unexpected immed_type");
    }
}

/* A register operand the opcode needs, or may leave out (required false). */
static void check_reg(simple_reg *r, boolean required)
{
    if (r == nullptr) {
        if (required)
            raise_error("missing register operand");
        return;
    }
    if (r->var == nullptr)
        raise_error("invalid register");
    if (r->kind == MACHINE_REG) {
        for (int c = 0; c < 4; c++)
            for (int j = 0; j < num_machine_regs[c]; j++)
                if (machine_regs[c][j] == r)
                    return;
        raise_error("not a machine register");
    }
    if ((r->kind != PSEUDO_REG && r->kind != TEMP_REG) || procedure_register(r->num) != r)
        raise_error("register not made by the simple form for this procedure");
}

/* Whether an integer constant fits a type of `bits` bits as the lowering
 * reads it back: 32 bits signed or unsigned up to 32 bits, the type's
 * width signed or unsigned up to 64, what a long holds beyond. */
static boolean int_fits(long v, int bits)
{
    if (bits <= 32)
        return v >= INT_MIN && v <= (long)UINT_MAX;
    if (bits < 64)
        return v >= -(1L << (bits - 1)) && v <= (1L << bits) - 1;
    return TRUE;
}

/* The fields of s that raising it reads, checked before any is used. */
static void check_fields(simple_instr *s)
{
    if ((unsigned)s->opcode >= LAST_OP)
        raise_error("unknown opcode");
    translate_type(s->type);
    switch (s->opcode) {
    case LDC_OP:
        check_reg(s->u.ldc.dst, FALSE);
        if (s->u.ldc.value.format == IMMED_INT && !int_fits(s->u.ldc.value.u.ival, s->type->len))
            raise_error("integer immed does not fit its type");
        break;
    case JMP_OP:
        translate_label(s->u.bj.target);
        break;
    case BTRUE_OP:
    case BFALSE_OP:
        translate_label(s->u.bj.target);
        check_reg(s->u.bj.src, TRUE);
        break;
    case CALL_OP:
        check_reg(s->u.call.dst, FALSE);
        check_reg(s->u.call.proc, TRUE);
        if (s->u.call.nargs > 0 && s->u.call.args == nullptr)
            raise_error("missing argument array");
        for (unsigned k = 0; k < s->u.call.nargs; k++)
            check_reg(s->u.call.args[k], TRUE);
        break;
    case MBR_OP:
        check_reg(s->u.mbr.src, TRUE);
        translate_label(s->u.mbr.deflab);
        if (s->u.mbr.ntargets > 0 && s->u.mbr.targets == nullptr)
            raise_error("missing target array");
        for (unsigned k = 0; k < s->u.mbr.ntargets; k++)
            translate_label(s->u.mbr.targets[k]);
        break;
    case LABEL_OP:
        translate_label(s->u.label.lab);
        break;
    case NOP_OP:
        break;
    case RET_OP:
        check_reg(s->u.base.src1, FALSE);
        break;
    case STR_OP:
    case MCPY_OP:
        check_reg(s->u.base.src1, TRUE);
        check_reg(s->u.base.src2, TRUE);
        break;
    case CPY_OP:
    case NEG_OP:
    case NOT_OP:
    case LOAD_OP:
        check_reg(s->u.base.dst, FALSE);
        check_reg(s->u.base.src1, TRUE);
        break;
    case CVT_OP:
        check_reg(s->u.base.dst, FALSE);
        check_reg(s->u.base.src1, TRUE);
        check_reg(s->u.base.src2, FALSE);
        break;
    default:
        check_reg(s->u.base.dst, FALSE);
        check_reg(s->u.base.src1, TRUE);
        check_reg(s->u.base.src2, TRUE);
        break;
    }
}

/* A register the hook made (or a machine register no variable stands for)
 * becomes a new variable: a local of the procedure, or a global for a
 * machine register. */
static void make_register_var(simple_reg *r)
{
    if (r->var->type == nullptr)
        raise_error("missing type for register");
    base_symtab *table = r->kind == MACHINE_REG
        ? (base_symtab *)fileset->globals()
        : (base_symtab *)current_proc->block()->symtab();
    var_sym *v = table->new_var(translate_type(r->var->type), r->var->name);
    r->var->vorl_sym = v;
    free_reg_name(r->var);
    r->var->name = v->name();
    if (r->kind != MACHINE_REG) {
        v->append_annote(k_simple_sym, r->var);
        v->append_annote(k_simple_reg, new immed_list(immed(r->num)));
    }
}

static operand translate_register(simple_reg *r, instruction *srci)
{
    if (r == nullptr)
        return operand();
    if (r->kind == TEMP_REG)
        return srci != nullptr ? operand(srci) : operand();
    if (r->var->vorl_sym == nullptr)
        make_register_var(r);
    vorl_assert(r->var->vorl_sym);
    return operand((var_sym *)r->var->vorl_sym);
}

static operand translate_source(simple_reg *r)
{
    instruction *srci = nullptr;
    if (r != nullptr && r->kind == TEMP_REG) {
        temp_def *e = temps.defined(r->num);
        if (e == nullptr)
            raise_error("temporary register used before defined");
        if (e->def == nullptr)
            raise_error("temporary register used more than once");
        srci = e->def;
        e->def = nullptr;
        release_temp_sym(r);
    }
    return translate_register(r, srci);
}

/* Raises s at the end of the body; TRUE when it ends a block. */
static boolean translate_instr(simple_instr *s)
{
    check_fields(s);
    if_ops op = cur_ops->translate_opcode(s->opcode);
    type_node *type = translate_type(s->type);
    boolean end_of_block = FALSE;
    simple_reg *dst = nullptr;
    instruction *in = nullptr;

    switch (s->opcode) {
    case LDC_OP:
        dst = s->u.ldc.dst;
        in = new in_ldc(type, translate_register(dst, nullptr),
                        translate_immed(&s->u.ldc.value, s->type));
        break;
    case JMP_OP:
    case BTRUE_OP:
    case BFALSE_OP: {
        label_sym *target = translate_label(s->u.bj.target);
        /* a jump has no condition: whatever a hook left there is not read */
        operand cond = s->opcode == JMP_OP ? operand() : translate_source(s->u.bj.src);
        in = new in_bj(op, target, cond);
        end_of_block = TRUE;
        break;
    }
    case CALL_OP: {
        dst = s->u.call.dst;
        operand d = translate_register(dst, nullptr);
        in_cal *c = new in_cal(type, d, translate_source(s->u.call.proc), s->u.call.nargs);
        for (unsigned k = 0; k < s->u.call.nargs; k++)
            c->set_argument(k, translate_source(s->u.call.args[k]));
        in = c;
        end_of_block = TRUE;
        break;
    }
    case MBR_OP: {
        operand src = translate_source(s->u.mbr.src);
        in_mbr *m = new in_mbr(src, s->u.mbr.offset, s->u.mbr.ntargets,
                               translate_label(s->u.mbr.deflab));
        for (unsigned k = 0; k < s->u.mbr.ntargets; k++)
            m->set_label(k, translate_label(s->u.mbr.targets[k]));
        in = m;
        end_of_block = TRUE;
        break;
    }
    case LABEL_OP:
        in = new in_lab(translate_label(s->u.label.lab));
        end_of_block = TRUE;
        break;
    case NOP_OP:
        in = new in_rrr(io_nop, type_void);
        break;
    case CVT_OP: {
        dst = s->u.base.dst;
        operand d = translate_register(dst, nullptr);
        operand a = translate_source(s->u.base.src1);
        in = new in_rrr(op, type, d, a, translate_source(s->u.base.src2));
        break;
    }
    case RET_OP:
        in = new in_rrr(io_ret, type, operand(), translate_source(s->u.base.src1));
        end_of_block = TRUE;
        break;
    case STR_OP: {
        operand a = translate_source(s->u.base.src1);
        operand b = translate_source(s->u.base.src2);
        in = new in_rrr(io_str, type, operand(), a, b);
        break;
    }
    case CPY_OP:
    case NEG_OP:
    case NOT_OP:
    case LOAD_OP: {
        dst = s->u.base.dst;
        operand d = translate_register(dst, nullptr);
        in = new in_rrr(op, type, d, translate_source(s->u.base.src1));
        break;
    }
    default: {
        dst = s->u.base.dst;
        operand d = translate_register(dst, nullptr);
        operand a = translate_source(s->u.base.src1);
        operand b = translate_source(s->u.base.src2);
        in = new in_rrr(op, type, d, a, b);
        break;
    }
    }

    tnl->append(new tree_instr(in));
    if (end_of_block)
        empty_nr_stat();
    if (dst != nullptr && dst->kind == TEMP_REG) {
        if (!temps.define(dst->num, in))
            raise_error("temporary register has multiple definitions");
        int num = dst->num;
        if (!temps.written(num))
            num = fresh_register_number();
        in->append_int_annote(k_simple_reg, num);
    }
    return end_of_block;
}

/* Whether folding node tn cannot fail: a block copy from a source that is
 * no address is refused by the folding, and a later error of the raising
 * is the one to report, as when the folding came after it; from such a
 * node on, the body is folded once raised. */
static boolean fold_now(tree_node *tn)
{
    if (!tn->is_instr() || ((tree_instr *)tn)->instr() == nullptr)
        return TRUE;
    instruction *i = ((tree_instr *)tn)->instr();
    if (i->opcode() != io_memcpy)
        return TRUE;
    operand a = ((in_rrr *)i)->src_addr_op();
    return a.type()->unqual()->op() == TYPE_PTR;
}

/* Folds the raised nodes from `from` up to (not including) `upto`, each
 * while it is the clue errors name; unless to_the_end, stops at a node
 * fold_now refuses and returns where it stopped. The folding of a node reads it, the
 * nodes before it and the node that uses its value, and destroys only
 * the node and copies and address loads before it; a block's values are
 * used within the block, or (a call's result) by the instruction after
 * it, and no instruction that ends a block is destroyed. So a block can be
 * folded as soon as the next one ends, the instruction ending it left for
 * the next round, and each node is folded once, in list order, as if the
 * whole body were folded at the end, but the copies the folding removes
 * are freed while the body grows rather than after. */
static tree_node_list_e *fold_nodes(tree_node_list_e *from, tree_node_list_e *upto,
                                    boolean to_the_end)
{
    tree_node_list_e *e = from;
    while (e != upto) {
        tree_node *tn = e->contents;
        if (!to_the_end && !fold_now(tn))
            return e;
        e = e->next();
        push_clue(tn);
        optimize_tree(tn, nullptr);
        pop_clue(tn);
    }
    return e;
}

/* The position (from 1) at which the list from s first comes back to an
 * instruction it has passed, or 0 when the list ends. Found before any
 * instruction is raised and released, by Brent's cycle search: it walks
 * the links a few times over and remembers nothing per instruction. */
static size_t first_repeat(simple_instr *s)
{
    if (s == nullptr)
        return 0;
    size_t power = 1, cycle = 1;
    simple_instr *tortoise = s, *hare = s->next;
    while (hare != tortoise) {
        if (hare == nullptr)
            return 0;
        if (power == cycle) {
            tortoise = hare;
            power *= 2;
            cycle = 0;
        }
        hare = hare->next;
        cycle++;
    }
    /* the cycle is `cycle` long; it starts `lead` instructions in */
    tortoise = hare = s;
    for (size_t k = 0; k < cycle; k++)
        hare = hare->next;
    size_t lead = 0;
    while (tortoise != hare) {
        tortoise = tortoise->next;
        hare = hare->next;
        lead++;
    }
    return lead + cycle + 1;
}

void translate_proc(simple_instr *s, proc_sym *p, op_map *o, annote *line_annote)
{
    forget_var_roots();
    current_proc = p;
    cur_ops = o;
    tnl = p->block()->body();
    empty_nr_stat();
    if (line_annote != nullptr) {
        in_rrr *mrk = new in_rrr(io_mrk, type_void);
        mrk->annotes()->append(line_annote);
        tnl->push(new tree_instr(mrk));
    }
    temps.end_proc();
    size_t repeat = first_repeat(s);
    cur_pos = 0;
    /* the first node not yet folded, or null for the next one raised */
    tree_node_list_e *unfolded = tnl->head();
    boolean fold_at_end = FALSE;
    while (s != nullptr) {
        cur_pos++;
        /* a list that links back to itself would be raised for ever; the
         * instruction it links back to is already released */
        cur_instr = nullptr;
        if (cur_pos == repeat)
            raise_error("instruction list links back to an earlier instruction");
        cur_instr = s;
        simple_instr *next = s->next;
        boolean ends_block = translate_instr(s);
        free_instr(s);
        s = next;
        if (unfolded == nullptr)
            unfolded = tnl->tail();
        if (ends_block && !fold_at_end) {
            tree_node_list_e *stop = fold_nodes(unfolded, tnl->tail(), FALSE);
            fold_at_end = stop != tnl->tail();
            unfolded = stop;
        }
    }
    cur_instr = nullptr;
    cur_pos = 0;
    empty_nr_stat();
    fold_nodes(unfolded, nullptr, TRUE);
}
