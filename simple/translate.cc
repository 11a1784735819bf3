/* translate.cc: raising a simple list back into a VORL body (see
 * translate.h).
 *
 * Temporaries: nr_stat maps a temporary's number to the instruction that
 * defines it, or to null once that value has been used. It is a hash table
 * rather than an association list: a long block has many temporaries, and
 * a list searched from the head would make the raising quadratic. Every temporary
 * dies at a block boundary (label, branch, multiway branch, call, return);
 * the result temporary of a call is entered after the call's own boundary,
 * so the instruction after a call may use it.
 */
#include "simple/translate.h"

#include <unordered_map>

#include "simple/ops.h"
#include "simple/optimize.h"
#include "simple/simple_internal.h"
#include "vorl/vorl.h"

static std::unordered_map<int, instruction *> nr_stat;
static proc_sym *current_proc = nullptr;
static op_map *cur_ops = nullptr;
static tree_node_list *tnl = nullptr;

static void empty_nr_stat()
{
    nr_stat.clear();
}

static type_node *translate_type(simple_type *t)
{
    return (type_node *)t->vorl_type;
}

static sym_node *translate_symbol(simple_sym *s)
{
    return (sym_node *)s->vorl_sym;
}

static label_sym *translate_label(simple_sym *s)
{
    sym_node *sn = translate_symbol(s);
    if (sn == nullptr || !sn->is_label())
        simple_error("symbol is not a label");
    return (label_sym *)sn;
}

static immed translate_immed(simple_immed *v)
{
    switch (v->format) {
    case IMMED_INT:    return immed(v->u.ival);
    case IMMED_FLOAT:  return immed(v->u.fval);
    case IMMED_SYMBOL: return immed(translate_symbol(v->u.s.symbol), v->u.s.offset);
    default:           simple_error("unexpected immed_type");
    }
}

/* A register the hook made (or a machine register no variable stands for)
 * becomes a new variable: a local of the procedure, or a global for a
 * machine register. */
static void make_register_var(simple_reg *r)
{
    if (r->var->type == nullptr)
        simple_error("missing type for register");
    base_symtab *table = r->kind == MACHINE_REG
        ? (base_symtab *)fileset->globals()
        : (base_symtab *)current_proc->block()->symtab();
    var_sym *v = table->new_var(translate_type(r->var->type), r->var->name);
    r->var->vorl_sym = v;
    delete[] r->var->name;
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
    if (r->var == nullptr)
        simple_error("invalid register");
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
        auto e = nr_stat.find(r->num);
        if (e == nr_stat.end())
            simple_error("temporary register used before defined");
        if (e->second == nullptr)
            simple_error("temporary register used more than once");
        srci = e->second;
        e->second = nullptr;
    }
    return translate_register(r, srci);
}

static void translate_instr(simple_instr *s)
{
    if ((unsigned)s->opcode >= LAST_OP)
        simple_error("unknown opcode");
    if_ops op = cur_ops->translate_opcode(s->opcode);
    type_node *type = translate_type(s->type);
    boolean end_of_block = FALSE;
    simple_reg *dst = nullptr;
    instruction *in = nullptr;

    switch (s->opcode) {
    case LDC_OP:
        dst = s->u.ldc.dst;
        in = new in_ldc(type, translate_register(dst, nullptr), translate_immed(&s->u.ldc.value));
        break;
    case JMP_OP:
    case BTRUE_OP:
    case BFALSE_OP: {
        label_sym *target = translate_label(s->u.bj.target);
        in = new in_bj(op, target, translate_source(s->u.bj.src));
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
        if (!nr_stat.emplace(dst->num, in).second)
            simple_error("temporary register has multiple definitions");
        in->append_annote(k_simple_reg, new immed_list(immed(dst->num)));
    }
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
    while (s != nullptr) {
        simple_instr *next = s->next;
        translate_instr(s);
        free_instr(s);
        s = next;
    }
    empty_nr_stat();
    tnl->map(optimize_tree, nullptr, FALSE, TRUE);
}
