// licm: loop-invariant code motion.
//
// For a natural loop (loops.h) whose header starts with a label, every
// expression of pure operations (no loads, calls or division: nothing that
// may trap, touch memory or depend on a store in the loop; no conversion
// between floating and integer values, which C leaves undefined out of
// range) whose sources
// are constants, variables the loop never writes, or such expressions, is
// computed once before the loop into a new variable, and the loop reads
// that variable instead. The instructions go into a preheader: a new label
// placed just before the header's, which every entry from outside the
// loop now targets, while the back edges keep the header's label. Because
// the operations are pure and write only the new variable, computing them
// on entry is safe even when the loop would not have reached them.
//
// The address of a call stays where it is: a call through an ldc of the
// procedure is a direct call, through a variable an indirect one.
// Innermost loops go first; the graph is rebuilt after each loop that
// changed, so the outer loops see the preheaders of the inner ones.
// A loop is left alone when control falls into its header from inside the
// loop (the preheader would run on every iteration).
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "pass_util.h"
#include "simple/cfg.h"
#include "simple/dominators.h"
#include "simple/loops.h"

namespace {

// A copy of the expression def computes (its temporaries' definitions in
// defs), with new temporaries, appended to out; the original instructions
// are added to doomed. Returns the register holding the value: into, or a
// new temporary when into is null.
simple_reg *clone_expression(simple_instr *def, const temp_defs &defs,
                             std::vector<simple_instr *> &out, simple_reg *into,
                             std::vector<simple_instr *> &doomed)
{
    doomed.push_back(def);
    simple_instr *c = new_instr(def->opcode, def->type);
    if (def->opcode == LDC_OP) {
        c->u.ldc.value = def->u.ldc.value;
    } else {
        // Pure operations are all of the base format.
        simple_reg *src[2] = {def->u.base.src1, def->u.base.src2};
        for (simple_reg *&r : src)
            if (r != nullptr && r->kind == TEMP_REG)
                r = clone_expression(defs.at(r), defs, out, nullptr, doomed);
        c->u.base.src1 = src[0];
        c->u.base.src2 = src[1];
    }
    simple_reg *dst = into != nullptr ? into : new_register(def->type, TEMP_REG);
    set_instr_dst(c, dst);
    out.push_back(c);
    return dst;
}

// A conversion from or to a floating type: out of range it has no
// defined result in C, so it is not run where the loop would not run it.
bool float_conversion(const simple_instr *s)
{
    if (s->opcode != CVT_OP)
        return false;
    const simple_type *from = reg_type(s->u.base.src1);
    return s->type->base == FLOAT_TYPE || from == nullptr || from->base == FLOAT_TYPE;
}

// Hoists the invariant expressions of loop l; false when nothing moved.
bool hoist_loop(simple_instr *&list, const simple_cfg &g, const simple_loop &l)
{
    const simple_block &head = g.blocks[l.header];
    if (head.first == nullptr || head.first->opcode != LABEL_OP)
        return false;
    // Control falling into the header from the block before it must come
    // from outside the loop.
    simple_instr *before = head.first->prev;
    if (before != nullptr && instr_falls_through(before) && l.contains(g.block_of(before)))
        return false;

    std::unordered_set<const simple_reg *> written;
    for (unsigned b : l.body)
        for (simple_instr *s = g.blocks[b].first; s != nullptr; s = s->next) {
            simple_reg *d = instr_dst(s);
            if (d != nullptr)
                written.insert(d);
            if (s == g.blocks[b].last)
                break;
        }

    std::vector<simple_instr *> pre;     // the preheader's code
    std::vector<simple_instr *> doomed;  // the loop's copies of it
    for (unsigned b : l.body) {
        std::unordered_set<const simple_reg *> invariant;  // temporaries of this block
        temp_defs defs;
        for (simple_instr *s = g.blocks[b].first; s != nullptr; s = s->next) {
            bool inv = is_pure(s->opcode) && instr_dst(s) != nullptr &&
                       instr_dst(s)->kind == TEMP_REG && !float_conversion(s);
            for (unsigned k = 0; inv && k < instr_num_srcs(s); k++) {
                simple_reg *r = instr_src(s, k);
                inv = r->kind == TEMP_REG ? invariant.count(r) != 0
                                          : r->kind == PSEUDO_REG && !written.count(r);
            }
            // Operands of an instruction that stays in the loop: the
            // invariant expressions among them are the roots to hoist.
            if (!inv)
                for (unsigned k = 0; k < instr_num_srcs(s); k++) {
                    simple_reg *r = instr_src(s, k);
                    if (r == nullptr || r->kind != TEMP_REG || !invariant.count(r))
                        continue;
                    // A call through an ldc of the procedure is a direct
                    // call: its address stays an ldc.
                    if (s->opcode == CALL_OP && r == s->u.call.proc)
                        continue;
                    simple_reg *var = new_register(defs.at(r)->type, PSEUDO_REG);
                    clone_expression(defs.at(r), defs, pre, var, doomed);
                    *instr_src_ref(s, k) = var;
                }
            simple_reg *d = instr_dst(s);
            if (d != nullptr && d->kind == TEMP_REG) {
                defs[d] = s;
                if (inv)
                    invariant.insert(d);
                else
                    invariant.erase(d);
            }
            if (s == g.blocks[b].last)
                break;
        }
    }
    if (pre.empty())
        return false;
    // The loop's expressions now feed nothing: delete them.
    for (simple_instr *x : doomed)
        list = list_delete(list, x);

    // The preheader: a new label before the header's, taken by every branch
    // from outside the loop.
    simple_sym *header_label = head.first->u.label.lab;
    simple_sym *pre_label = new_label();
    unsigned redirected = 0;
    for (unsigned b = 0; b < g.size(); b++) {
        if (l.contains(b) || g.blocks[b].last == nullptr)
            continue;
        simple_instr *s = g.blocks[b].last;
        if (s->opcode == JMP_OP || s->opcode == BTRUE_OP || s->opcode == BFALSE_OP) {
            if (s->u.bj.target == header_label) {
                s->u.bj.target = pre_label;
                redirected++;
            }
        } else if (s->opcode == MBR_OP) {
            if (s->u.mbr.deflab == header_label) {
                s->u.mbr.deflab = pre_label;
                redirected++;
            }
            for (unsigned k = 0; k < s->u.mbr.ntargets; k++)
                if (s->u.mbr.targets[k] == header_label) {
                    s->u.mbr.targets[k] = pre_label;
                    redirected++;
                }
        }
    }
    simple_instr *header = head.first;
    if (redirected != 0) {  // else the loop is only entered by falling in
        simple_instr *lab = new_instr(LABEL_OP, simple_type_void);
        lab->u.label.lab = pre_label;
        list = list_insert_before(list, header, lab);
    }
    for (simple_instr *s : pre)
        list = list_insert_before(list, header, s);
    return true;
}

simple_instr *licm(simple_instr *list, char *)
{
    // Each round moves code out of one loop; a loop once emptied of
    // invariants is not changed again, so the rounds end.
    for (unsigned round = 0; round < 64; round++) {
        simple_cfg g = build_cfg(list);
        simple_dominators d = compute_dominators(g);
        simple_loops loops = find_loops(g, d);
        bool moved = false;
        for (unsigned k = (unsigned)loops.loops.size(); k-- > 0 && !moved;)
            moved = hoist_loop(list, g, loops.loops[k]);
        if (!moved)
            break;
    }
    return list;
}

} // namespace

extern "C" simple_instr *do_procedure(simple_instr *list, char *proc_name)
{
    return licm(list, proc_name);
}
