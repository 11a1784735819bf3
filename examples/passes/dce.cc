// dce: dead-code elimination, repeated until nothing changes:
//  1. blocks that cannot be reached from the entry are deleted;
//  2. a jmp, btru or bfls to a label that follows it (with only labels in
//     between) is deleted: control gets there anyway;
//  3. labels no branch names (and no constant takes the address of) are
//     deleted;
//  4. assignments whose value no path reads are deleted: a backward walk
//     of each block from the variables live at its end (liveness over the
//     CFG) drops every pure instruction whose result is a variable not
//     live or a temporary not used, so whole unused expressions go.
// Calls, loads, stores, block copies, division and the control flow are
// kept whatever their results: a call still runs (its unused result is
// dropped), a load may be volatile or trap, a division may trap.
#include <unordered_set>
#include <vector>

#include "pass_util.h"
#include "simple/cfg.h"
#include "simple/liveness.h"

namespace {

simple_instr *remove_unreachable(simple_instr *list, bool &changed)
{
    simple_cfg g = build_cfg(list);
    for (unsigned b = 0; b < g.size(); b++) {
        if (g.reachable(b) || g.blocks[b].first == nullptr)
            continue;
        simple_instr *end = g.blocks[b].last->next;
        for (simple_instr *s = g.blocks[b].first; s != end;) {
            simple_instr *next = s->next;
            list = list_delete(list, s);
            s = next;
        }
        changed = true;
    }
    return list;
}

simple_instr *remove_jumps_to_next(simple_instr *list, bool &changed)
{
    for (simple_instr *s = list; s != nullptr;) {
        simple_instr *next = s->next;
        bool to_next = false;
        if (s->opcode == JMP_OP || s->opcode == BTRUE_OP || s->opcode == BFALSE_OP)
            for (simple_instr *l = next; l != nullptr && l->opcode == LABEL_OP; l = l->next)
                to_next |= l->u.label.lab == s->u.bj.target;
        if (to_next) {
            // A conditional branch leaves its condition unused: step 4
            // removes it when it is pure.
            list = list_delete(list, s);
            changed = true;
        }
        s = next;
    }
    return list;
}

simple_instr *remove_unused_labels(simple_instr *list, bool &changed)
{
    std::unordered_set<const simple_sym *> named;
    for (simple_instr *s = list; s != nullptr; s = s->next) {
        for (unsigned k = 0; k < instr_num_targets(s); k++)
            named.insert(instr_target(s, k));
        if (s->opcode == LDC_OP && s->u.ldc.value.format == IMMED_SYMBOL)
            named.insert(s->u.ldc.value.u.s.symbol);
    }
    for (simple_instr *s = list; s != nullptr;) {
        simple_instr *next = s->next;
        if (s->opcode == LABEL_OP && !named.count(s->u.label.lab)) {
            list = list_delete(list, s);
            changed = true;
        }
        s = next;
    }
    return list;
}

simple_instr *remove_dead_assignments(simple_instr *list, bool &changed)
{
    simple_cfg g = build_cfg(list);
    simple_liveness live = compute_liveness(g);
    for (unsigned b = 0; b < g.size(); b++) {
        const simple_block &blk = g.blocks[b];
        if (blk.first == nullptr)
            continue;
        simple_bitset alive = live.live_out[b];
        std::unordered_set<const simple_reg *> temps_used;
        simple_instr *stop = blk.first->prev;
        for (simple_instr *s = blk.last; s != stop;) {
            simple_instr *prev = s->prev;
            simple_reg *d = instr_dst(s);
            bool needed = true;
            if (d != nullptr && d->kind == PSEUDO_REG)
                needed = live.index.count(d) && alive.test(live.index.at(d));
            else if (d != nullptr && d->kind == TEMP_REG)
                needed = temps_used.count(d) != 0;
            if (d != nullptr && !needed && is_pure(s->opcode)) {
                list = list_delete(list, s);
                changed = true;
                s = prev;
                continue;
            }
            if (d != nullptr && !needed && s->opcode == CALL_OP && d->kind == PSEUDO_REG) {
                s->u.call.dst = nullptr;  // the call runs, its result is dropped
                changed = true;
            }
            if (d != nullptr && d->kind == PSEUDO_REG && live.index.count(d))
                alive.reset(live.index.at(d));
            if (d != nullptr && d->kind == TEMP_REG)
                temps_used.erase(d);
            for (unsigned k = 0; k < instr_num_srcs(s); k++) {
                simple_reg *r = instr_src(s, k);
                if (r == nullptr)
                    continue;
                if (r->kind == PSEUDO_REG && live.index.count(r))
                    alive.set(live.index.at(r));
                else if (r->kind == TEMP_REG)
                    temps_used.insert(r);
            }
            s = prev;
        }
    }
    return list;
}

simple_instr *dce(simple_instr *list, char *)
{
    for (bool changed = true; changed;) {
        changed = false;
        list = remove_unreachable(list, changed);
        list = remove_jumps_to_next(list, changed);
        list = remove_unused_labels(list, changed);
        list = remove_dead_assignments(list, changed);
    }
    return list;
}

} // namespace

extern "C" simple_instr *do_procedure(simple_instr *list, char *proc_name)
{
    return dce(list, proc_name);
}
