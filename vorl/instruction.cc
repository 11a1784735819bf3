/* instruction.cc: construction, the link rules, accessors, destruction and
 * cloning of the eight instruction formats. The file records are in
 * instruction_records.cc, the printed form in instruction_print.cc.
 *
 * Every source setter goes through store_src and every destination through
 * check_new_dst, so the link "a source of U names V => V's destination
 * names U" holds after each public operation. Destroying an instruction
 * destroys its sub-expressions and only detaches instructions that sit in
 * a tree_instr of their own.
 */
#include "vorl/instruction.h"

#include <vector>

#include "vorl/immed.h"
#include "vorl/read_progress.h"
#include "vorl/stringtable.h"
#include "vorl/symbols.h"
#include "vorl/trees.h"
#include "vorl/types.h"

/* ------------------------------------------------------------------ */
/* The base class                                                       */
/* ------------------------------------------------------------------ */

instruction::instruction()
    : op(io_nop), inum(0), typ(type_void), par(nullptr), dst()
{
}

instruction::instruction(if_ops o, type_node *t)
    : op(o), inum(0), typ(t), par(nullptr), dst()
{
}

// The derived destructor has already run, so the source fields are gone and virtual calls reach
// the base versions. This is why a format with sources releases them through free_srcs in its own
// destructor. What is left here is the link to the user.
instruction::~instruction()
{
    // The tree_instr that holds this instruction must let go of it first, or its pointer would
    // outlive the object.
    vorl_assert_message(par == nullptr,
                        ("instruction::~instruction - instruction not yet "
                         "removed"));
    // A user may still name this instruction as a source. remove() clears those slots, so the user
    // does not keep a pointer to a destroyed object.
    if (dst.is_instr()) remove();
    forget_raw_placeholder(this);
    forget_reading(this);
}

// Fallback for a format without an override. Loops bounded by num_srcs() do not get here when that
// count is zero, so a call means the caller asked for an operand that does not exist.
operand *instruction::get_src_ptr(unsigned)
{
    vorl_fail_message(("instruction::get_src_ptr - %s instruction has no "
                       "source operands",
                       if_ops_name(op)));
    return nullptr;
}

// A destination that names an instruction is the back link of a source slot, so it may only be
// cleared here, not replaced. A new destination may not be an instruction either: that link is
// made from the user's side, when store_src puts this instruction into one of its slots.
void instruction::check_new_dst(operand r)
{
    vorl_assert_message(!dst.is_instr() || r.is_null(),
                        ("check_new_dst - instruction operand not yet "
                         "removed"));
    vorl_assert_message(!r.is_instr(),
                        ("check_new_dst - cannot set dst operand to an "
                         "instruction"));
}

void instruction::set_dst(operand r)
{
    check_new_dst(r);
    dst = r;
}

void instruction::store_src(operand *slot, operand r)
{
    // The old value is copied because the slot itself is overwritten only at the very end, after
    // both links have been settled.
    operand old = *slot;
    // An instruction in the slot must be detached before another operand takes its place. Storing
    // null, or the same instruction again, is accepted. The second case lets clone_helper with
    // no_copy write an operand back over itself.
    vorl_assert_message(!old.is_instr() || r.is_null() || (r == old),
                        ("check_new_src - instruction operand not yet "
                         "removed"));
    if (old.is_instr() && (r != old)) {
        /* The source is cleared: the producer no longer has this user, and
         * a sub-expression leaves this tree with it, so that neither keeps
         * pointing at the other once one of them is destroyed. */
        instruction *v = old.instr();
        // The producer is touched only if its back link agrees. When one user names the same
        // producer in two slots, clearing the first drops the link, and clearing the second merely
        // empties the slot.
        if (v->dst == operand(this)) {
            // Only a sub-expression of this same tree is taken out of it. A producer that is the
            // root of its node stays there and loses just its destination.
            if ((par != nullptr) && (v->par == par) && (par->instr() != v))
                par->remove_instr(v);
            v->dst = operand();
        }
    }
    if (r.is_instr()) {
        instruction *v = r.instr();
        // The back link is written directly, since set_dst refuses an instruction as destination.
        v->dst = operand(this);
        // A free sub-expression joins this instruction's tree, together with everything beneath
        // it. One that already has a parent keeps it, as set_parent would refuse to replace it.
        if ((par != nullptr) && (v->par == nullptr)) v->set_parent(par);
    }
    *slot = r;
}

/* The stacks of the walks in progress, innermost last, and spare ones
 * for later walks. */
static std::vector<std::vector<subexpr_step> *> *walk_stacks =
    new std::vector<std::vector<subexpr_step> *>;
// Counts the stacks in use: entries below this index belong to open walks, those from it upwards
// are spare. With two nested walks it is 2, and a third takes entry 2.
static size_t walks_in_progress = 0;
/* The jump leaves the stacks with the library, to be emptied by the walks
 * that use them next. */
static const bool walks_forgotten_on_jump =
    (on_vorl_jump([] { walks_in_progress = 0; }), true);

// Hands out a stack for one walk. Each call needs a matching end_subexpr_walk, and nested walks
// must end in reverse order, because ending simply gives back the innermost stack. The reference
// must not be used after that, as the next walk may get the same stack.
std::vector<subexpr_step> &begin_subexpr_walk()
{
    // The outer vector holds pointers, so growing it for a nested walk does not move the stacks
    // that outer walks still refer to.
    if (walks_in_progress == walk_stacks->size())
        walk_stacks->push_back(new std::vector<subexpr_step>);
    std::vector<subexpr_step> &stack = *(*walk_stacks)[walks_in_progress++];
    // A spare stack can hold entries from a walk that stopped early or was cut off by a jump. Its
    // capacity is kept for reuse.
    stack.clear();
    return stack;
}

void end_subexpr_walk()
{
    vorl_assert(walks_in_progress > 0);
    walks_in_progress--;
}

/* Sub-expressions waiting to be destroyed. Destroying a user queues its
 * sub-expressions here instead of destroying them from inside its own
 * destructor, and the outermost destruction empties the queue: a tree of
 * any depth is destroyed without recursing once per level. */
static std::vector<instruction *> *doomed = new std::vector<instruction *>;
// TRUE while destroy_doomed is draining the queue. It tells destroy_subexpr that adding to the
// queue is enough, because a loop further up the call chain will get to the new entry.
static boolean destroying = FALSE;

static void destroy_doomed()
{
    destroying = TRUE;
    while (!doomed->empty()) {
        // The entry is taken off before the delete, because the destructor may push further
        // sub-expressions onto the same vector. Those are then picked up by this loop.
        instruction *x = doomed->back();
        doomed->pop_back();
        delete x;
    }
    destroying = FALSE;
}

/* An error's jump out of a destruction cuts off the drain: later
 * destructions must not wait for it. What was queued is whole (detached,
 * not yet begun) and is destroyed once the library's state is whole again;
 * the object whose destruction the jump cut off is no longer queued. */
static const bool destroying_forgotten_on_jump =
    (on_vorl_jump([] { destroying = FALSE; }), on_vorl_jump_free(destroy_doomed), true);

static void destroy_subexpr(instruction *v)
{
    // The instruction must already be detached, with neither parent nor user. If A is deleted
    // directly and has source B, whose source is C, B starts the drain; ~B only queues C, and the
    // loop deletes it once ~B has returned. The call depth stays the same however long the chain
    // is.
    doomed->push_back(v);
    if (!destroying) destroy_doomed();
}

// Detaches the instructions among the sources and destroys those that belong to this one. Derived
// destructors call it while their operand fields and arrays still exist, since it reaches them
// through the virtual num_srcs and get_src_ptr.
void instruction::free_srcs()
{
    unsigned ns = num_srcs();
    for (unsigned n = 0; n < ns; n++) {
        operand *p = get_src_ptr(n);
        if ((p == nullptr) || !p->is_instr()) continue;
        instruction *v = p->instr();
        if (v->dst_op() != operand(this)) {
            /* Not linked back to this instruction: not ours to detach or
             * destroy; forget the reference only. */
            *p = operand();
            continue;
        }
        // This clears all slots of this instruction that name v, not just slot n. A second slot
        // with the same v is then found empty and skipped, so v is not destroyed twice.
        v->remove();
        // Without a parent after the detaching, v was a sub-expression and has no other holder.
        // With one, it is the root of a tree_instr of its own and stays alive there, unless it is
        // a raw placeholder, which is released separately.
        if (v->par == nullptr)
            destroy_subexpr(v);
        else if (is_raw_placeholder(v))
            free_raw_placeholder(v);
    }
}

operand instruction::src_op(unsigned n)
{
    vorl_assert_message(n < num_srcs(),
                        ("instruction::src_op - operand number %u out of "
                         "range 0 to %u",
                         n, num_srcs() - 1));
    return *get_src_ptr(n);
}

void instruction::set_src_op(unsigned n, operand r)
{
    vorl_assert_message(n < num_srcs(),
                        ("instruction::set_src_op - operand number %u out of "
                         "range 0 to %u",
                         n, num_srcs() - 1));
    store_src(get_src_ptr(n), r);
}

// Shows each source to f as a copy and stores the copy back only when f returns true. The change
// goes through set_src_op, so the links are kept up to date. To put something else in place of an
// instruction, f must first detach it, for example with remove(), or store_src will refuse. The
// count is read again on each round, so f may change it.
void instruction::src_map(src_map_f f, void *x)
{
    for (unsigned n = 0; n < num_srcs(); n++) {
        operand copy = src_op(n);
        if (f(this, &copy, x)) set_src_op(n, copy);
    }
}

boolean instruction::is_branch()
{
    return (op == io_btrue) || (op == io_bfalse) || (op == io_jmp) ||
           (op == io_mbr);
}

// Finds the node responsible for this instruction, or null if any step up the tree is missing.
// That is normally its own tree_instr. For an expression serving as the lower bound, upper bound
// or step of a tree_for, it is the loop, because the list there merely wraps an operand.
tree_node *instruction::owner()
{
    if (par == nullptr) return nullptr;
    tree_node_list *l = par->parent();
    if (l == nullptr) return nullptr;
    tree_node *n = l->parent();
    if (n == nullptr) return nullptr;
    if (n->is_for()) {
        tree_for *f = static_cast<tree_for *>(n);
        if (((l == f->lb_list()) || (l == f->ub_list()) ||
             (l == f->step_list())) &&
            l->is_op())
            return f;
    }
    return par;
}

// Unlinks this instruction from its user, from both sides. The destination must be an instruction;
// a root without a user is not taken out of its list this way. The instruction is not destroyed,
// and the caller becomes responsible for it.
void instruction::remove()
{
    operand d = dst_op();
    vorl_assert_message(d.is_instr(),
                        ("instruction::remove - dst must be an instruction"));
    instruction *u = d.instr();
    // Only a sub-expression shares its user's parent. It leaves the tree first, while the links
    // between the two still stand.
    if ((par != nullptr) && (par == u->par)) par->remove_instr(this);
    operand me(this);
    unsigned ns = u->num_srcs();
    // The whole range is searched without stopping at the first match, because a user may name the
    // same instruction in several slots.
    for (unsigned n = 0; n < ns; n++) {
        operand *slot = u->get_src_ptr(n);
        if (*slot == me) u->store_src(slot, operand());
    }
    // store_src has normally cleared the destination by now. This also covers a user that no
    // longer named this instruction in any slot.
    set_dst(operand());
}

namespace {

/* The instructions still to visit in a walk of an expression tree: the
 * first few in place, so that the walks made for every node built or
 * destroyed allocate only for a wide or deep tree. */
class walk_stack {
    // With 18 pushes, 16 entries land here and 2 in the far part. Pops then return the two far
    // ones first and go on with the last of these, so the order stays last in, first out.
    instruction *near[16];
    unsigned n_near = 0;
    std::vector<instruction *> far;

public:
    void push(instruction *i)
    {
        if (n_near < 16)
            near[n_near++] = i;
        else
            far.push_back(i);
    }
    // Testing the near part is enough: pop empties the far part first, so nothing can be left
    // there once this count is zero.
    boolean is_empty() const { return n_near == 0; }
    /* The last pushed: the far part fills only once the near is full. */
    instruction *pop()
    {
        if (!far.empty()) {
            instruction *i = far.back();
            far.pop_back();
            return i;
        }
        // There is no check for an empty stack here; callers test is_empty() first.
        return near[--n_near];
    }
};

}  // namespace

/* Both walk the expression tree with a stack of their own, so that a tree
 * of any depth is handled without recursing once per level. */
/* A source names a sub-expression unless it is the root of a node of its
 * own (operand::is_expr). */
static inline boolean names_subexpr(operand s)
{
    // An instruction without a parent counts as a sub-expression, because it is not the root of
    // any node yet.
    if (!s.is_instr()) return FALSE;
    instruction *v = s.instr();
    return v->parent() == nullptr || v->parent()->instr() != v;
}

// Puts this instruction and all sub-expressions beneath it into the tree p, or takes them out when
// p is null. A direct move from one tree to another is refused: the parent must be cleared first.
// Sources that are roots of their own nodes are left alone.
void instruction::set_parent(tree_instr *p)
{
    /* Most instructions (all of a flat list's) have no sub-expression:
     * they are done without a walk, whose frame is kept out of this one. */
    vorl_assert_message((par == nullptr) || (p == nullptr),
                        ("instruction::set_parent - already have a "
                         "parent"));
    unsigned ns = num_srcs();
    unsigned n = 0;
    while (n < ns && !names_subexpr(*get_src_ptr(n))) n++;
    // No source needs the same treatment, so setting the one field completes the job.
    if (n == ns) {
        par = p;
        return;
    }
    auto walk = [](instruction *i, tree_instr *p) __attribute__((noinline))
    {
        walk_stack todo;
        for (;;) {
            // The rule is checked again for each sub-expression, since one of them may still sit
            // in another tree even though the root is free.
            vorl_assert_message((i->par == nullptr) || (p == nullptr),
                                ("instruction::set_parent - already have a "
                                 "parent"));
            i->par = p;
            unsigned ns = i->num_srcs();
            for (unsigned n = 0; n < ns; n++) {
                operand s = *i->get_src_ptr(n);
                if (!s.is_expr()) continue;
                /* A sub-expression without a parent has none beneath it
                 * either: clearing stops there. */
                if ((p == nullptr) && (s.instr()->par == nullptr)) continue;
                todo.push(s.instr());
            }
            if (todo.is_empty()) return;
            i = todo.pop();
        }
    };
    walk(this, p);
}

// Resets the number of this instruction and of each sub-expression below it to 0. Sources that are
// roots of their own nodes keep theirs.
void instruction::clear_numbers()
{
    walk_stack todo;
    instruction *i = this;
    for (;;) {
        i->inum = 0;
        unsigned ns = i->num_srcs();
        for (unsigned n = 0; n < ns; n++) {
            operand s = *i->get_src_ptr(n);
            if (s.is_expr()) todo.push(s.instr());
        }
        if (todo.is_empty()) return;
        i = todo.pop();
    }
}

/* ------------------------------------------------------------------ */
/* Cloning, shared parts                                                */
/* ------------------------------------------------------------------ */

instruction *instruction::clone(base_symtab *dst_scope)
{
    // The order matters. The first pass collects the symbols and types that the expression refers
    // to, the second settles what replaces them in dst_scope, and only then does clone_helper look
    // them up while copying. Calling clone_helper with an unresolved list would skip that
    // preparation.
    replacements r;
    find_exposed_refs(dst_scope, &r);
    r.resolve_exposed_refs(dst_scope);
    return clone_helper(&r, FALSE);
}

// Transfers the parts common to all formats. With no_copy, i is this very instruction: nothing is
// duplicated, and its type, destination symbol and annotations are merely passed through the
// replacements. Derived versions call it first and then treat their own operands.
void instruction::clone_base(instruction *i, replacements *r,
                             boolean no_copy)
{
    i->op = op;
    i->typ = (typ != nullptr) ? typ->clone_helper(r) : nullptr;
    if (!no_copy && dst.is_instr()) {
        // The copy must not name the original's user. If that user is copied too, store_src sets
        // the link when the copy becomes a source of the new user.
        i->dst = operand();
        /* Used from a flat list: a later reference to this instruction is
         * redirected to the copy through this pair. */
        if (!dst.is_expr()) {
            r->oldinstrs.append(this);
            r->newinstrs.append(i);
        }
    } else if (dst.is_symbol()) {
        i->dst = operand(static_cast<var_sym *>(dst.symbol()->clone_helper(r)));
    }
    clone_annotes(i, r, no_copy);
}

// Collects the references held in the common part: a destination symbol, the type and the
// annotations. A destination that is an instruction adds nothing, as it is a link and not a
// reference to a symbol.
void instruction::find_base_refs(base_symtab *dst_scope, replacements *r)
{
    if (dst.is_symbol()) r->add_sym_ref(dst.symbol(), dst_scope, FALSE);
    if (typ != nullptr) r->add_type_ref(typ, dst_scope);
    find_annote_refs(dst_scope, r);
}

void instruction::find_src_refs(base_symtab *dst_scope, replacements *r)
{
    for (unsigned n = 0; n < num_srcs(); n++)
        src_op(n).find_exposed_refs(dst_scope, r);
}

static label_sym *clone_label(label_sym *l, replacements *r)
{
    // Optional labels stay null, so callers need not test for them.
    if (l == nullptr) return nullptr;
    return static_cast<label_sym *>(l->clone_helper(r));
}

/* ------------------------------------------------------------------ */
/* in_rrr                                                               */
/* ------------------------------------------------------------------ */

in_rrr::in_rrr() : instruction(io_nop, type_void) {}

in_rrr::in_rrr(if_ops o, type_node *t, operand d, operand s1, operand s2)
    : instruction(o, t)
{
    // The destination may be null or a symbol, for example, but not an instruction. To make a new
    // instruction feed another, pass it as a source when the other is built; store_src then fills
    // in this field.
    check_new_dst(d);
    dst = d;
    store_src(&src1, s1);
    store_src(&src2, s2);
}

/* Most instructions of a dying flat list have no instruction left among
 * their sources (the list forgot the links between its own nodes first):
 * those skip the walk over them. */
in_rrr::~in_rrr()
{
    if (src1.is_instr() || src2.is_instr()) free_srcs();
}

operand *in_rrr::get_src_ptr(unsigned n)
{
    if (n == 0) return &src1;
    if (n == 1) return &src2;
    vorl_assert(FALSE);
    return nullptr;
}

boolean in_rrr::is_unary()
{
    return (op == io_cpy) || (op == io_neg) || (op == io_not) ||
           (op == io_abs) || (op == io_cvt);
}

// Tells whether src1 and src2 may be swapped without changing the result. Of the comparisons only
// equality and inequality qualify. An ordering test would need a different opcode after the swap.
boolean in_rrr::is_commutative()
{
    switch (op) {
    case io_add: case io_mul: case io_min: case io_max: case io_and:
    case io_ior: case io_xor: case io_seq: case io_sne:
        return TRUE;
    default:
        return FALSE;
    }
}

/* The single value source of the opcode: 0 src1, 1 src2, -1 none. */
static int value_src_slot(in_rrr *i)
{
    // A store keeps its address in src1 and the value in src2, hence slot 1 for io_str. A shift's
    // value is src1, and its count has an accessor of its own. An io_add has two equal operands
    // and therefore gives -1, which src_op and set_src refuse.
    if (i->is_unary()) return 0;
    switch (i->opcode()) {
    case io_asr: case io_lsl: case io_lsr: case io_rot: case io_lod:
    case io_ret:
        return 0;
    case io_str:
        return 1;
    default:
        return -1;
    }
}

operand in_rrr::src_op()
{
    int s = value_src_slot(this);
    vorl_assert_message(s >= 0, ("in_rrr::src_op - invalid opcode \"%s\"",
                                 if_ops_name(op)));
    return (s == 0) ? src1 : src2;
}

void in_rrr::set_src(operand r)
{
    int s = value_src_slot(this);
    vorl_assert_message(s >= 0, ("in_rrr::src_op - invalid opcode \"%s\"",
                                 if_ops_name(op)));
    store_src((s == 0) ? &src1 : &src2, r);
}

static boolean is_shift(if_ops o)
{
    return (o == io_asr) || (o == io_lsl) || (o == io_lsr) || (o == io_rot);
}

operand in_rrr::shift_cnt_op()
{
    vorl_assert_message(is_shift(op),
                        ("in_rrr::shift_cnt_op - invalid opcode \"%s\"",
                         if_ops_name(op)));
    return src2;
}

void in_rrr::set_shift_cnt_op(operand r)
{
    vorl_assert_message(is_shift(op),
                        ("in_rrr::shift_cnt_op - invalid opcode \"%s\"",
                         if_ops_name(op)));
    store_src(&src2, r);
}

// io_str and io_memcpy both keep the address they write to in src1, so one accessor serves both.
operand in_rrr::dst_addr_op()
{
    vorl_assert_message((op == io_str) || (op == io_memcpy),
                        ("in_rrr::dst_addr_op - invalid opcode \"%s\"",
                         if_ops_name(op)));
    return src1;
}

void in_rrr::set_dst_addr_op(operand r)
{
    vorl_assert_message((op == io_str) || (op == io_memcpy),
                        ("in_rrr::dst_addr_op - invalid opcode \"%s\"",
                         if_ops_name(op)));
    store_src(&src1, r);
}

operand in_rrr::src_addr_op()
{
    vorl_assert_message((op == io_lod) || (op == io_memcpy),
                        ("in_rrr::src_addr_op - invalid opcode \"%s\"",
                         if_ops_name(op)));
    // A load has one operand, its address in src1. In a memory copy src1 is already the
    // destination, so the address read from is src2.
    return (op == io_lod) ? src1 : src2;
}

void in_rrr::set_src_addr_op(operand r)
{
    vorl_assert_message((op == io_lod) || (op == io_memcpy),
                        ("in_rrr::src_addr_op - invalid opcode \"%s\"",
                         if_ops_name(op)));
    store_src((op == io_lod) ? &src1 : &src2, r);
}

instruction *in_rrr::clone_helper(replacements *r, boolean no_copy)
{
    in_rrr *i = no_copy ? this : new in_rrr();
    clone_base(i, r, no_copy);
    // For a copy the slot starts out null. With no_copy it still holds the old operand, and
    // store_src accepts an instruction over it only if it is the same one.
    i->set_src1(src1.clone_helper(r, no_copy));
    i->set_src2(src2.clone_helper(r, no_copy));
    return i;
}

void in_rrr::find_exposed_refs(base_symtab *dst_scope, replacements *r)
{
    find_base_refs(dst_scope, r);
    find_src_refs(dst_scope, r);
}

/* ------------------------------------------------------------------ */
/* in_bj                                                                */
/* ------------------------------------------------------------------ */

in_bj::in_bj() : instruction(io_jmp, type_void), targ(nullptr) {}

in_bj::in_bj(if_ops o, label_sym *t, operand r)
    : instruction(o, type_void), targ(t)
{
    store_src(&src, r);
}

in_bj::~in_bj()
{
    if (src.is_instr()) free_srcs();
}

operand *in_bj::get_src_ptr(unsigned n)
{
    // Any number but 0 gives null instead of an assertion. free_srcs tests for null, whereas
    // src_op checks the number before it dereferences the result.
    return (n == 0) ? &src : nullptr;
}

// Fails for whatever operand is given, null included.
void in_bj::set_dst(operand)
{
    vorl_fail_message(("%s instruction does not have a destination",
                       if_ops_name(op)));
}

instruction *in_bj::clone_helper(replacements *r, boolean no_copy)
{
    in_bj *i = no_copy ? this : new in_bj();
    clone_base(i, r, no_copy);
    i->set_src_op(src.clone_helper(r, no_copy));
    i->targ = clone_label(targ, r);
    return i;
}

void in_bj::find_exposed_refs(base_symtab *dst_scope, replacements *r)
{
    find_base_refs(dst_scope, r);
    find_src_refs(dst_scope, r);
    // The final FALSE marks a mere use of the label. in_lab passes TRUE for the label it defines.
    if (targ != nullptr) r->add_sym_ref(targ, dst_scope, FALSE);
}

/* ------------------------------------------------------------------ */
/* in_ldc                                                               */
/* ------------------------------------------------------------------ */

in_ldc::in_ldc() : instruction(io_ldc, type_void), val() {}

in_ldc::in_ldc(type_node *t, operand d, const immed &v)
    : instruction(io_ldc, t), val(v)
{
    check_new_dst(d);
    dst = d;
}

in_ldc::~in_ldc() {}

instruction *in_ldc::clone_helper(replacements *r, boolean no_copy)
{
    in_ldc *i = no_copy ? this : new in_ldc();
    clone_base(i, r, no_copy);
    i->val = val.clone_helper(r, no_copy);
    return i;
}

void in_ldc::find_exposed_refs(base_symtab *dst_scope, replacements *r)
{
    find_base_refs(dst_scope, r);
    // The constant can itself refer to symbols or types, so it takes part in the collection just
    // like an operand.
    val.find_exposed_refs(dst_scope, r);
}

/* ------------------------------------------------------------------ */
/* Variable-length arrays of operands                                   */
/* ------------------------------------------------------------------ */

static operand *new_operands(unsigned n)
{
    // An empty list is a null pointer. delete[] accepts that, and loops up to a count of zero do
    // not touch it.
    return (n == 0) ? nullptr : new operand[n];
}

/* Growing reallocates and copies the kept entries by plain assignment (the
 * links stay valid: they name the same user); shrinking only lowers the
 * count. A dropped slot must not still name an instruction, whose link back
 * to this user would otherwise outlive the reference. */
static void resize_operands(operand **arr, unsigned *count, unsigned n,
                            const char *what)
{
    // Shrinking keeps the allocation, so the array can be longer than the count says. Going from 5
    // to 3 checks entries 3 and 4 and sets the count to 3; growing to 4 afterwards still
    // reallocates and copies three entries. Dropped values thus do not come back.
    if (n <= *count) {
        for (unsigned k = n; k < *count; k++)
            vorl_assert_message(!(*arr)[k].is_instr(),
                                ("%s - entry %u still names an instruction",
                                 what, k));
        *count = n;
        return;
    }
    operand *na = new operand[n];
    for (unsigned k = 0; k < *count; k++) na[k] = (*arr)[k];
    // From here on, pointers obtained earlier from get_src_ptr into this array are stale. Callers
    // must fetch them again after growing.
    delete[] *arr;
    *arr = na;
    *count = n;
}

/* ------------------------------------------------------------------ */
/* in_cal                                                               */
/* ------------------------------------------------------------------ */

in_cal::in_cal() : instruction(io_cal, type_void), nargs(0), args(nullptr) {}

// The n arguments start out null and are filled in later with set_argument.
in_cal::in_cal(type_node *t, operand d, operand s, unsigned n)
    : instruction(io_cal, t), nargs(n), args(new_operands(n))
{
    check_new_dst(d);
    dst = d;
    store_src(&addr, s);
}

in_cal::in_cal(type_node *t, operand d, operand s, operand arg1,
               operand arg2, operand arg3, operand arg4, operand arg5)
    : instruction(io_cal, t), nargs(0), args(nullptr)
{
    // Arguments must be given without gaps, because the first null one ends the list. With arg1
    // and arg2 set and the rest null, the call gets two arguments; arg1 and arg3 without arg2 fail
    // the assertion.
    if (arg1.is_null())
        vorl_assert(arg2.is_null() && arg3.is_null() && arg4.is_null() &&
                    arg5.is_null());
    else if (arg2.is_null())
        vorl_assert(arg3.is_null() && arg4.is_null() && arg5.is_null());
    else if (arg3.is_null())
        vorl_assert(arg4.is_null() && arg5.is_null());
    else if (arg4.is_null())
        vorl_assert(arg5.is_null());
    operand given[5] = {arg1, arg2, arg3, arg4, arg5};
    unsigned n = 0;
    while ((n < 5) && !given[n].is_null()) n++;
    check_new_dst(d);
    dst = d;
    nargs = n;
    args = new_operands(n);
    store_src(&addr, s);
    for (unsigned k = 0; k < n; k++) store_src(&args[k], given[k]);
}

in_cal::~in_cal()
{
    // This must come before the array is freed, since get_src_ptr returns addresses inside it.
    free_srcs();
    delete[] args;
}

// Source 0 is the address of the callee and argument k is source k + 1. A call with 3 arguments
// has sources 0 to 3, which is why n may equal num_args().
operand *in_cal::get_src_ptr(unsigned n)
{
    vorl_assert(n <= num_args());
    return (n == 0) ? &addr : &args[n - 1];
}

void in_cal::set_num_args(unsigned n)
{
    resize_operands(&args, &nargs, n, "in_cal::set_num_args");
}

operand in_cal::argument(unsigned n)
{
    vorl_assert_message(n < nargs,
                        ("in_cal: argument number %u out of range 0 to %u", n,
                         nargs - 1));
    return args[n];
}

void in_cal::set_argument(unsigned n, operand r)
{
    vorl_assert_message(n < nargs,
                        ("in_cal: argument number %u out of range 0 to %u", n,
                         nargs - 1));
    store_src(&args[n], r);
}

instruction *in_cal::clone_helper(replacements *r, boolean no_copy)
{
    in_cal *i = no_copy ? this : new in_cal();
    clone_base(i, r, no_copy);
    i->set_addr_op(addr.clone_helper(r, no_copy));
    // The copy starts with no arguments, and set_argument rejects numbers beyond its count, so the
    // size is set first. With no_copy the count is unchanged and the array stays where it is.
    i->set_num_args(num_args());
    for (unsigned k = 0; k < nargs; k++)
        i->set_argument(k, args[k].clone_helper(r, no_copy));
    return i;
}

void in_cal::find_exposed_refs(base_symtab *dst_scope, replacements *r)
{
    find_base_refs(dst_scope, r);
    find_src_refs(dst_scope, r);
}

/* ------------------------------------------------------------------ */
/* in_array                                                             */
/* ------------------------------------------------------------------ */

in_array::in_array()
    : instruction(io_array, type_void), elemsz(0), dms(0), indxs(nullptr),
      uppers(nullptr), off(0)
{
}

in_array::in_array(type_node *t, operand d, operand b, unsigned sz,
                   unsigned dm, unsigned f, operand fop)
    : instruction(io_array, t), elemsz(sz), dms(dm),
      indxs(new_operands(dm)), uppers(new_operands(dm)), off(f)
{
    check_new_dst(d);
    dst = d;
    store_src(&base, b);
    store_src(&offsetop, fop);
}

in_array::~in_array()
{
    free_srcs();
    delete[] indxs;
    delete[] uppers;
}

// The sources are numbered base, offset operand, all indices, then all bounds. With 2 dimensions,
// 0 is the base, 1 the offset operand, 2 and 3 the indices, 4 and 5 the bounds; source 5 is
// uppers[5 - 2 - 2], or uppers[1].
operand *in_array::get_src_ptr(unsigned n)
{
    vorl_assert(n < 2 * dims() + 2);
    if (n == 0) return &base;
    if (n == 1) return &offsetop;
    if (n < dms + 2) return &indxs[n - 2];
    return &uppers[n - dms - 2];
}

void in_array::set_dims(unsigned n)
{
    // Both arrays share the one field dms, but resize_operands updates the count it is given. Each
    // call therefore gets a local copy of the old value. Passing dms itself would make the second
    // call believe its array already had the new size.
    unsigned count = dms;
    resize_operands(&indxs, &count, n, "in_array::set_dims");
    count = dms;
    resize_operands(&uppers, &count, n, "in_array::set_dims");
    dms = n;
}

operand in_array::index(unsigned n)
{
    vorl_assert_message(n < dms,
                        ("in_array: dimension %u out of range 0 to %u", n,
                         dms - 1));
    return indxs[n];
}

void in_array::set_index(unsigned n, operand r)
{
    vorl_assert_message(n < dms,
                        ("in_array: dimension %u out of range 0 to %u", n,
                         dms - 1));
    store_src(&indxs[n], r);
}

operand in_array::bound(unsigned n)
{
    vorl_assert_message(n < dms,
                        ("in_array: dimension %u out of range 0 to %u", n,
                         dms - 1));
    return uppers[n];
}

void in_array::set_bound(unsigned n, operand r)
{
    vorl_assert_message(n < dms,
                        ("in_array: dimension %u out of range 0 to %u", n,
                         dms - 1));
    store_src(&uppers[n], r);
}

// Follows the type from the base pointer through one array level per dimension. For a pointer to
// an array of arrays of int, 2 dimensions give int and 1 dimension gives the inner array.
// Qualifiers are stripped before each level is tested, but the type returned keeps its own.
type_node *in_array::elem_type()
{
    type_node *t = base_op().type();
    if (t != nullptr) t = t->unqual();
    vorl_assert_message((t != nullptr) && t->is_ptr(),
                        ("in_array::elem_type - base operand not a pointer"));
    t = static_cast<ptr_type *>(t)->ref_type();
    for (unsigned k = 0; k < dms; k++) {
        if (t != nullptr) t = t->unqual();
        vorl_assert_message((t != nullptr) && t->is_array(),
                            ("in_array::elem_type - not an array type"));
        t = static_cast<array_type *>(t)->elem_type();
    }
    return t;
}

instruction *in_array::clone_helper(replacements *r, boolean no_copy)
{
    in_array *i = no_copy ? this : new in_array();
    clone_base(i, r, no_copy);
    i->set_base_op(base.clone_helper(r, no_copy));
    i->set_elem_size(elemsz);
    // The dimensions must be set before the loop below, as set_bound and set_index check against
    // them.
    i->set_dims(dms);
    i->set_offset(off);
    i->set_offset_op(offsetop.clone_helper(r, no_copy));
    for (unsigned k = 0; k < dms; k++) {
        i->set_bound(k, uppers[k].clone_helper(r, no_copy));
        i->set_index(k, indxs[k].clone_helper(r, no_copy));
    }
    return i;
}

void in_array::find_exposed_refs(base_symtab *dst_scope, replacements *r)
{
    find_base_refs(dst_scope, r);
    // The operands are visited by field, with index and bound of a dimension together. This covers
    // the same operands as their source numbers would, in a different order.
    base.find_exposed_refs(dst_scope, r);
    offsetop.find_exposed_refs(dst_scope, r);
    for (unsigned k = 0; k < dms; k++) {
        indxs[k].find_exposed_refs(dst_scope, r);
        uppers[k].find_exposed_refs(dst_scope, r);
    }
}

/* ------------------------------------------------------------------ */
/* in_mbr                                                               */
/* ------------------------------------------------------------------ */

static label_sym **new_labels(unsigned n)
{
    // The trailing parentheses set the entries to null. Cloning and reference collection test for
    // null, so a label not yet set does no harm there.
    return (n == 0) ? nullptr : new label_sym *[n]();
}

in_mbr::in_mbr()
    : instruction(io_mbr, type_void), low(0), nlabs(0), dlab(nullptr),
      labs(nullptr)
{
}

in_mbr::in_mbr(operand s, int l, unsigned n, label_sym *def)
    : instruction(io_mbr, type_void), low(l), nlabs(n), dlab(def),
      labs(new_labels(n))
{
    store_src(&src, s);
}

in_mbr::~in_mbr()
{
    free_srcs();
    // Only the array belongs to the instruction; the label symbols do not.
    delete[] labs;
}

operand *in_mbr::get_src_ptr(unsigned n)
{
    vorl_assert(n == 0);
    return &src;
}

void in_mbr::set_dst(operand)
{
    vorl_fail_message(("%s instruction does not have a destination",
                       if_ops_name(op)));
}

void in_mbr::set_num_labs(unsigned n)
{
    // Labels have no link back to the instruction, so unlike operands they can be dropped without
    // a check. After shrinking from 4 to 2, growing to 3 copies two labels and leaves the third
    // null.
    if (n <= nlabs) {
        nlabs = n;
        return;
    }
    label_sym **nl = new_labels(n);
    for (unsigned k = 0; k < nlabs; k++) nl[k] = labs[k];
    delete[] labs;
    labs = nl;
    nlabs = n;
}

label_sym *in_mbr::label(unsigned n)
{
    vorl_assert_message(n < nlabs,
                        ("in_mbr: label number %u out of range 0 to %u", n,
                         nlabs - 1));
    return labs[n];
}

void in_mbr::set_label(unsigned n, label_sym *l)
{
    vorl_assert_message(n < nlabs,
                        ("in_mbr: label number %u out of range 0 to %u", n,
                         nlabs - 1));
    labs[n] = l;
}

instruction *in_mbr::clone_helper(replacements *r, boolean no_copy)
{
    in_mbr *i = no_copy ? this : new in_mbr();
    clone_base(i, r, no_copy);
    i->set_src(src.clone_helper(r, no_copy));
    i->set_lower(low);
    // The label array must have its size before set_label is used, which checks the number against
    // it.
    i->set_num_labs(nlabs);
    i->set_default_lab(clone_label(dlab, r));
    for (unsigned k = 0; k < nlabs; k++)
        i->set_label(k, clone_label(labs[k], r));
    return i;
}

void in_mbr::find_exposed_refs(base_symtab *dst_scope, replacements *r)
{
    find_base_refs(dst_scope, r);
    find_src_refs(dst_scope, r);
    if (dlab != nullptr) r->add_sym_ref(dlab, dst_scope, FALSE);
    // Table entries that share a label report it once each.
    for (unsigned k = 0; k < nlabs; k++)
        if (labs[k] != nullptr) r->add_sym_ref(labs[k], dst_scope, FALSE);
}

/* ------------------------------------------------------------------ */
/* in_lab                                                               */
/* ------------------------------------------------------------------ */

in_lab::in_lab() : instruction(io_lab, type_void), lab(nullptr) {}

in_lab::in_lab(label_sym *s) : instruction(io_lab, type_void), lab(s) {}

in_lab::~in_lab() {}

void in_lab::set_dst(operand)
{
    vorl_fail_message(("%s instruction does not have a destination",
                       if_ops_name(op)));
}

instruction *in_lab::clone_helper(replacements *r, boolean no_copy)
{
    in_lab *i = no_copy ? this : new in_lab();
    clone_base(i, r, no_copy);
    // For a real copy the replacements must already hold a new symbol for this label, which the
    // TRUE passed in find_exposed_refs asks for. Otherwise two instructions would define one
    // label.
    i->lab = clone_label(lab, r);
    /* A label defined by copied code must be a new label. */
    vorl_assert_message(no_copy || (lab == nullptr) || (i->lab != lab),
                        ("in_lab::clone_helper -- label \"%s\" has not been "
                         "replaced",
                         lab->name()));
    return i;
}

void in_lab::find_exposed_refs(base_symtab *dst_scope, replacements *r)
{
    find_base_refs(dst_scope, r);
    // TRUE marks the place where the label is defined, in contrast to the branches, which pass
    // FALSE for a label they only use.
    if (lab != nullptr) r->add_sym_ref(lab, dst_scope, TRUE);
}

/* ------------------------------------------------------------------ */
/* in_gen                                                               */
/* ------------------------------------------------------------------ */

in_gen::in_gen() : instruction(io_gen, type_void), opnm(nullptr), ns(0),
                   srcs(nullptr)
{
}

// The n sources start out null. The constructors below delegate to this one first, so the array
// exists before they store into it.
in_gen::in_gen(const char *o, type_node *t, operand d, unsigned n)
    : instruction(io_gen, t), opnm(nullptr), ns(n), srcs(new_operands(n))
{
    set_name(o);
    check_new_dst(d);
    dst = d;
}

in_gen::in_gen(const char *o, type_node *t, operand d, operand s0)
    : in_gen(o, t, d, 1u)
{
    store_src(&srcs[0], s0);
}

in_gen::in_gen(const char *o, type_node *t, operand d, operand s0,
               operand s1)
    : in_gen(o, t, d, 2u)
{
    store_src(&srcs[0], s0);
    store_src(&srcs[1], s1);
}

in_gen::in_gen(const char *o, type_node *t, operand d, operand s0,
               operand s1, operand s2)
    : in_gen(o, t, d, 3u)
{
    store_src(&srcs[0], s0);
    store_src(&srcs[1], s1);
    store_src(&srcs[2], s2);
}

in_gen::in_gen(const char *o, type_node *t, operand d, operand s0,
               operand s1, operand s2, operand s3)
    : in_gen(o, t, d, 4u)
{
    store_src(&srcs[0], s0);
    store_src(&srcs[1], s1);
    store_src(&srcs[2], s2);
    store_src(&srcs[3], s3);
}

in_gen::in_gen(const char *o, type_node *t, operand d, operand s0,
               operand s1, operand s2, operand s3, operand s4)
    : in_gen(o, t, d, 5u)
{
    store_src(&srcs[0], s0);
    store_src(&srcs[1], s1);
    store_src(&srcs[2], s2);
    store_src(&srcs[3], s3);
    store_src(&srcs[4], s4);
}

// n alone sets the number of sources. With n = 2, s2 to s4 are ignored even if given; with n = 7,
// all five are stored and sources 5 and 6 stay null until set.
in_gen::in_gen(const char *o, type_node *t, operand d, unsigned n,
               operand s0, operand s1, operand s2, operand s3, operand s4)
    : in_gen(o, t, d, n)
{
    operand given[5] = {s0, s1, s2, s3, s4};
    for (unsigned k = 0; (k < n) && (k < 5); k++) store_src(&srcs[k], given[k]);
}

in_gen::~in_gen()
{
    free_srcs();
    delete[] srcs;
}

operand *in_gen::get_src_ptr(unsigned n)
{
    // Gives null beyond the last source. Callers that dereference the result, such as set_src_op,
    // check the number first.
    return (n < ns) ? &srcs[n] : nullptr;
}

void in_gen::set_name(const char *o)
{
    // The name is entered in the lexicon and only the pointer to that entry is kept, so the
    // caller's string may go away and the destructor frees nothing for it. The lexicon must exist
    // by then, which means that init_vorl has run. A null name stays null.
    opnm = (o != nullptr) ? lexicon->enter(o)->sp : nullptr;
}

void in_gen::set_num_srcs(unsigned n)
{
    resize_operands(&srcs, &ns, n, "in_gen::set_num_srcs");
}

instruction *in_gen::clone_helper(replacements *r, boolean no_copy)
{
    in_gen *i = no_copy ? this : new in_gen();
    clone_base(i, r, no_copy);
    // Original and copy can share the pointer, as the text belongs to the lexicon.
    i->opnm = opnm;
    // set_src_op checks its number against this count, so the size has to come before the loop.
    i->set_num_srcs(ns);
    for (unsigned k = 0; k < ns; k++)
        i->set_src_op(k, srcs[k].clone_helper(r, no_copy));
    return i;
}

void in_gen::find_exposed_refs(base_symtab *dst_scope, replacements *r)
{
    find_base_refs(dst_scope, r);
    find_src_refs(dst_scope, r);
}
