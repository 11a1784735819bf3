// A pass that edits its list at random, in the ways passes do, keeping to
// the rules of the simple form: it adds new registers, makes an
// instruction write a variable directly in place of "op t; cpy r = t",
// reuses a temporary's record in a later block, and deletes instructions.
// VORL_HOOK_SEED chooses the edits (a small generator of its own, so a
// seed gives the same edits everywhere); the edited list is printed.
#include <cstdlib>
#include <vector>

#include "simple/simple.h"

static unsigned long state = 1;

static unsigned pick(unsigned n)
{
    state = state * 6364136223846793005UL + 1442695040888963407UL;
    return n == 0 ? 0 : (unsigned)((state >> 33) % n);
}

static void insert_after(simple_instr **list, simple_instr *pos, simple_instr *s)
{
    if (pos == nullptr) {
        s->prev = nullptr;
        s->next = *list;
        if (*list != nullptr)
            (*list)->prev = s;
        *list = s;
        return;
    }
    s->prev = pos;
    s->next = pos->next;
    if (pos->next != nullptr)
        pos->next->prev = s;
    pos->next = s;
}

static void unlink_instr(simple_instr **list, simple_instr *s)
{
    if (s->prev != nullptr)
        s->prev->next = s->next;
    else
        *list = s->next;
    if (s->next != nullptr)
        s->next->prev = s->prev;
    free_instr(s);
}

static simple_reg *dst_of(simple_instr *s)
{
    switch (simple_op_format(s->opcode)) {
    case BASE_FORM: return s->opcode == STR_OP || s->opcode == MCPY_OP ? nullptr : s->u.base.dst;
    case LDC_FORM:  return s->u.ldc.dst;
    case CALL_FORM: return s->u.call.dst;
    default:        return nullptr;
    }
}

static void set_dst(simple_instr *s, simple_reg *r)
{
    if (s->opcode == LDC_OP)
        s->u.ldc.dst = r;
    else if (s->opcode == CALL_OP)
        s->u.call.dst = r;
    else
        s->u.base.dst = r;
}

static simple_instr *ldc(simple_type *t, simple_reg *dst, int value)
{
    simple_instr *s = new_instr(LDC_OP, t);
    s->u.ldc.dst = dst;
    s->u.ldc.value.format = IMMED_INT;
    s->u.ldc.value.u.ival = value;
    return s;
}

static bool is_int(simple_type *t)
{
    return t->base == SIGNED_TYPE || t->base == UNSIGNED_TYPE;
}

static std::vector<simple_instr *> instrs(simple_instr *list)
{
    std::vector<simple_instr *> v;
    for (simple_instr *s = list; s != nullptr; s = s->next)
        v.push_back(s);
    return v;
}

// "ldc rN = k" with a new pseudo register, or "ldc tN = k; cpy rX = tN"
// into an integer variable the list writes.
static void add_register(simple_instr **list)
{
    std::vector<simple_instr *> v = instrs(*list);
    simple_instr *pos = v.empty() ? nullptr : v[pick(v.size())];
    if (pick(2) == 0) {
        insert_after(list, pos, ldc(simple_type_signed, new_register(simple_type_signed, PSEUDO_REG),
                                    (int)pick(100)));
        return;
    }
    std::vector<simple_reg *> vars;
    for (simple_instr *s : v) {
        simple_reg *d = dst_of(s);
        if (d != nullptr && d->kind == PSEUDO_REG && is_int(s->type))
            vars.push_back(d);
    }
    if (vars.empty())
        return;
    simple_reg *x = vars[pick(vars.size())];
    simple_reg *t = new_register(x->var->type, TEMP_REG);
    simple_instr *c = new_instr(CPY_OP, x->var->type);
    c->u.base.dst = x;
    c->u.base.src1 = t;
    insert_after(list, pos, ldc(x->var->type, t, (int)pick(100)));
    insert_after(list, pos != nullptr ? pos->next : *list, c);
}

// "op tK = ...; cpy rX = tK" becomes "op rX = ...".
static void retarget(simple_instr **list)
{
    std::vector<simple_instr *> cands;
    for (simple_instr *s = *list; s != nullptr && s->next != nullptr; s = s->next) {
        simple_instr *c = s->next;
        simple_reg *d = dst_of(s);
        if (d != nullptr && d->kind == TEMP_REG && c->opcode == CPY_OP && c->u.base.src1 == d &&
            c->u.base.dst != nullptr && c->u.base.dst->kind == PSEUDO_REG && c->type == s->type)
            cands.push_back(s);
    }
    if (cands.empty())
        return;
    simple_instr *s = cands[pick(cands.size())];
    set_dst(s, s->next->u.base.dst);
    unlink_instr(list, s->next);
}

// A temporary defined before some label is defined again after it:
// "L: ldc tK = k; cpy rX = tK" (its first definition is in an earlier block).
static void reuse_temporary(simple_instr **list, std::vector<simple_reg *> *reused)
{
    std::vector<simple_instr *> v = instrs(*list);
    std::vector<simple_reg *> temps;
    for (simple_instr *s : v) {
        simple_reg *d = dst_of(s);
        if (s->opcode == LABEL_OP && !temps.empty()) {
            simple_reg *t = temps[pick(temps.size())];
            for (simple_reg *r : *reused)
                if (r == t)
                    return;
            simple_reg *x = new_register(simple_type_signed, PSEUDO_REG);
            simple_instr *c = new_instr(CPY_OP, simple_type_signed);
            c->u.base.dst = x;
            c->u.base.src1 = t;
            insert_after(list, s, ldc(simple_type_signed, t, 7));
            insert_after(list, s->next, c);
            reused->push_back(t);
            return;
        }
        if (d != nullptr && d->kind == TEMP_REG)
            temps.push_back(d);
    }
}

// Any instruction but a label whose value no later instruction needs.
static void delete_instr(simple_instr **list)
{
    std::vector<simple_instr *> cands;
    for (simple_instr *s = *list; s != nullptr; s = s->next) {
        simple_reg *d = dst_of(s);
        if (s->opcode != LABEL_OP && (d == nullptr || d->kind != TEMP_REG))
            cands.push_back(s);
    }
    if (!cands.empty())
        unlink_instr(list, cands[pick(cands.size())]);
}

extern "C" simple_instr *do_procedure(simple_instr *inlist, char *proc_name)
{
    const char *seed = getenv("VORL_HOOK_SEED");
    state = seed != nullptr ? strtoul(seed, nullptr, 10) : 1;
    for (const char *c = proc_name; *c != '\0'; c++)
        state = state * 31 + (unsigned char)*c;
    std::vector<simple_reg *> reused;
    unsigned edits = 1 + pick(6);
    for (unsigned k = 0; k < edits; k++) {
        switch (pick(4)) {
        case 0: add_register(&inlist); break;
        case 1: retarget(&inlist); break;
        case 2: reuse_temporary(&inlist, &reused); break;
        default: delete_instr(&inlist); break;
        }
    }
    printf("\nProcedure %s:\n", proc_name);
    for (simple_instr *s = inlist; s != nullptr; s = s->next)
        fprint_instr(stdout, s);
    return inlist;
}
