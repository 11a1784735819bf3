/* trees.cc: tree nodes and lists, their traversals, numbering, and the
 * conversions between flat lists and expression trees.
 *
 * The file records live in tree_records.cc, the printed form in
 * tree_print.cc and cloning in tree_clone.cc. Relies on the instruction
 * links of instruction.h (source rule, set_parent, remove) and on the
 * procedure table for numbers and promoted variables.
 */
#include "vorl/trees.h"

#include <cstdio>
#include <vector>

#include "vorl/fileset.h"
#include "vorl/immed.h"
#include "vorl/instruction.h"
#include "vorl/symbols.h"
#include "vorl/symtab.h"
#include "vorl/types.h"

static const char *const for_test_names[] = {
    "EQ", "NEQ", "SGELE", "SGT", "SGTE", "SLT",
    "SLTE", "UGELE", "UGT", "UGTE", "ULT", "ULTE"};

const char *for_test_name(tree_for_test t)
{
    if ((unsigned)t > (unsigned)FOR_ULTE) return nullptr;
    return for_test_names[t];
}

/* A list argument of a constructor; an absent one becomes empty so that
 * every child list of a node exists. */
static tree_node_list *own_list(tree_node_list *l, tree_node *owner)
{
    if (l == nullptr) l = new tree_node_list;
    l->set_parent(owner);
    return l;
}

/*
 * tree_node
 */

proc_sym *tree_node::proc()
{
    if (par == nullptr || par->parent() == nullptr) return nullptr;
    return par->parent()->proc();
}

base_symtab *tree_node::scope()
{
    vorl_assert_message(par != nullptr, ("tree_node::scope - no parent list"));
    return par->scope();
}

void tree_node::map(tree_map_f f, void *x, boolean preorder, boolean descend)
{
    unsigned n = num_child_lists();
    for (unsigned i = 0; i < n; i++)
        child_list_num(i)->map(f, x, preorder, descend);
}

/*
 * tree_node_list
 */

tree_node_list::~tree_node_list()
{
    for (tree_node_list_e *e = head(); e != nullptr; e = e->next())
        if (e->contents->is_instr())
            ((tree_instr *)e->contents)->forget_links_within(this);
    while (!is_empty()) {
        tree_node *t = pop();
        delete t;
    }
}

void tree_node_list::set_elem(tree_node_list_e *e)
{
    tree_node *t = e->contents;
    t->par = this;
    t->le = e;
}

base_symtab *tree_node_list::scope()
{
    vorl_assert_message(par != nullptr,
                        ("tree_node_list::scope - no parent node"));
    if (par->is_block()) return ((tree_block *)par)->symtab();
    return par->scope();
}

/* The nodes that map is visiting now, innermost first. A callback may
 * destroy the node it is given; the node's destructor marks its record, so
 * that a pre-order walk does not then descend into freed memory. */
struct map_visit {
    tree_node *node;
    boolean destroyed;
    map_visit *outer;
};
static map_visit *visits = nullptr;
/* An error's jump abandons the records, which live in map's frames. */
static const bool visits_forgotten_on_jump = (on_vorl_jump([] { visits = nullptr; }), true);

tree_node::~tree_node()
{
    for (map_visit *v = visits; v != nullptr; v = v->outer)
        if (v->node == this) v->destroyed = TRUE;
}

void tree_node_list::map(tree_map_f f, void *x, boolean preorder,
                         boolean descend)
{
    tree_node_list_iter it(this);
    while (!it.is_empty()) {
        tree_node *t = it.step();
        map_visit visit = {t, FALSE, visits};
        visits = &visit;
        push_clue(t);
        if (preorder) f(t, x);
        if (descend && !visit.destroyed) t->map(f, x, preorder, TRUE);
        if (!preorder && !visit.destroyed) f(t, x);
        pop_clue(t);
        visits = visit.outer;
    }
}

void tree_node_list::clear_numbers()
{
    for (tree_node_list_e *e = head(); e != nullptr; e = e->next())
        e->contents->clear_numbers();
}

/*
 * tree_instr
 */

tree_instr::tree_instr(instruction *i) : ins(nullptr)
{
    if (i != nullptr) set_instr(i);
}

tree_instr::~tree_instr()
{
    if (ins != nullptr) {
        instruction *i = ins;
        remove_instr(i);
        delete i;
    }
}

tree_node_list *tree_instr::child_list_num(unsigned)
{
    vorl_assert(FALSE);
    return nullptr;
}

void tree_instr::set_instr(instruction *i)
{
    vorl_assert_message(ins == nullptr,
                        ("tree_instr::set_instr - already have an instruction"));
    ins = i;
    i->set_parent(this);
}

void tree_instr::remove_instr(instruction *i)
{
    i->set_parent(nullptr);
    if (i == ins) ins = nullptr;
}

/* Visits the expression tree without recursing once per level. Each
 * instruction is a clue while it and its sub-expressions are visited. */
void tree_instr::instr_map(instr_map_f f, void *x, boolean preorder)
{
    if (ins == nullptr) return;
    push_clue(ins);
    if (preorder) f(ins, x);
    walk_subexprs(
        ins,
        [&](instruction *, unsigned, instruction *sub) {
            push_clue(sub);
            if (preorder) f(sub, x);
        },
        [&](instruction *i) {
            if (!preorder) f(i, x);
            pop_clue(i);
        });
}

/* A source is a sub-expression unless it is the root of a node (as a
 * flat list's producers are): operand::is_expr's rule. */
void tree_instr::number_tree(proc_symtab *pst)
{
    if (ins == nullptr) return;
    if (ins->inum == 0) ins->inum = pst->next_instr_num();
    unsigned ns = ins->num_srcs();
    boolean nested = FALSE;
    for (unsigned n = 0; n < ns && !nested; n++) {
        operand s = *ins->get_src_ptr(n);
        nested = s.is_instr() && (s.instr()->par == nullptr ||
                                  s.instr()->par->ins != s.instr());
    }
    if (!nested) return;
    /* The walk's frame is kept out of the common case's. */
    auto walk = [](instruction *root, proc_symtab *pst) __attribute__((noinline))
    {
        walk_subexprs(
            root,
            [pst](instruction *, unsigned, instruction *sub) {
                if (sub->inum == 0) sub->inum = pst->next_instr_num();
            },
            [](instruction *) {});
    };
    walk(ins, pst);
}

/* i is the root of another node of l. Only links between roots are
 * forgotten: a sub-expression's links are seen from neither end here, and
 * the usual detaching undoes them. */
static boolean goes_with(instruction *i, tree_node_list *l, tree_instr *self)
{
    tree_instr *p = i->parent();
    return p != nullptr && p != self && p->instr() == i && p->parent() == l;
}

void tree_instr::forget_links_within(tree_node_list *l)
{
    if (ins == nullptr) return;
    /* Each end is looked at from its own node only: the test reads parents
     * and roots, which nothing here changes, so both ends agree on every
     * link. */
    if (ins->dst.is_instr() && goes_with(ins->dst.instr(), l, this))
        ins->dst = operand();
    unsigned ns = ins->num_srcs();
    for (unsigned n = 0; n < ns; n++) {
        operand *slot = ins->get_src_ptr(n);
        if (slot->is_instr() && goes_with(slot->instr(), l, this))
            *slot = operand();
    }
}

void tree_instr::clear_numbers()
{
    tree_node::clear_numbers();
    if (ins != nullptr) ins->clear_numbers();
}

/*
 * tree_block and tree_proc
 */

tree_block::tree_block(tree_node_list *b, block_symtab *s)
    : st(nullptr), bod(nullptr)
{
    set_body(b);
    set_symtab(s);
}

tree_block::~tree_block()
{
    delete bod;
    bod = nullptr;
    if (st != nullptr) {
        if (st->parent() != nullptr) st->parent()->remove_child(st);
        delete st;
        st = nullptr;
    }
}

tree_node_list *tree_block::child_list_num(unsigned n)
{
    if (n == 0) return bod;
    vorl_assert(FALSE);
    return nullptr;
}

void tree_block::set_symtab(block_symtab *s)
{
    st = s;
    if (s != nullptr) s->set_block(this);
}

void tree_block::set_body(tree_node_list *b)
{
    bod = own_list(b, this);
}

void tree_block::clear_numbers()
{
    tree_node::clear_numbers();
    bod->clear_numbers();
}

tree_proc::tree_proc(tree_node_list *b, proc_symtab *s)
    : tree_block(b, s), psym(nullptr)
{
}

proc_symtab *tree_proc::proc_syms()
{
    return (proc_symtab *)symtab();
}

base_symtab *tree_proc::scope()
{
    if (psym != nullptr && psym->file() != nullptr)
        return (base_symtab *)psym->file()->symtab();
    if (symtab() != nullptr && symtab()->parent() != nullptr)
        return symtab()->parent();
    if (psym != nullptr) return psym->parent();
    return nullptr;
}

/* Pre-order, child lists in child_list_num order, as map would visit
 * them. Numbering cannot fail, so no clue is pushed: this runs over every
 * instruction of every procedure written. */
static void number_list(tree_node_list *l, proc_symtab *pst)
{
    for (tree_node_list_e *e = l->head(); e != nullptr; e = e->next()) {
        tree_node *t = e->contents;
        if (!t->is_instr()) {
            if (t->number() == 0) t->set_number(pst->next_instr_num());
            unsigned n = t->num_child_lists();
            for (unsigned k = 0; k < n; k++) number_list(t->child_list_num(k), pst);
            continue;
        }
        ((tree_instr *)t)->number_tree(pst);
    }
}

void tree_proc::number_instrs()
{
    proc_symtab *pst = proc_syms();
    vorl_assert(pst != nullptr);
    number_list(body(), pst);
}

/*
 * tree_loop, tree_for, tree_if
 */

tree_loop::tree_loop(tree_node_list *body, tree_node_list *test,
                     label_sym *contlab, label_sym *brklab, label_sym *toplab)
    : bod(nullptr), tst(nullptr), clab(contlab), blab(brklab), tol(toplab)
{
    set_body(body);
    set_test(test);
}

tree_loop::~tree_loop()
{
    delete bod;
    delete tst;
}

tree_node_list *tree_loop::child_list_num(unsigned n)
{
    switch (n) {
    case 0: return bod;
    case 1: return tst;
    }
    vorl_assert(FALSE);
    return nullptr;
}

void tree_loop::set_body(tree_node_list *b) { bod = own_list(b, this); }
void tree_loop::set_test(tree_node_list *t) { tst = own_list(t, this); }

void tree_loop::clear_numbers()
{
    tree_node::clear_numbers();
    bod->clear_numbers();
    tst->clear_numbers();
}

tree_for::tree_for(var_sym *index, tree_for_test test, label_sym *contlab,
                   label_sym *brklab, tree_node_list *body, operand lb,
                   operand ub, operand stp, tree_node_list *landing_pad)
    : ind(index), tst(test), clab(contlab), blab(brklab), bod(nullptr),
      lpad(nullptr), lower(nullptr), upper(nullptr), step(nullptr)
{
    set_body(body);
    set_landing_pad(landing_pad);
    set_lb_list(nullptr);
    set_ub_list(nullptr);
    set_step_list(nullptr);
    lower->set_op(lb);
    upper->set_op(ub);
    step->set_op(stp);
}

tree_for::tree_for(var_sym *index, tree_for_test test, label_sym *contlab,
                   label_sym *brklab, tree_node_list *body,
                   tree_node_list *lb, tree_node_list *ub,
                   tree_node_list *stp, tree_node_list *landing_pad)
    : ind(index), tst(test), clab(contlab), blab(brklab), bod(nullptr),
      lpad(nullptr), lower(nullptr), upper(nullptr), step(nullptr)
{
    set_body(body);
    set_landing_pad(landing_pad);
    set_lb_list(lb);
    set_ub_list(ub);
    set_step_list(stp);
}

tree_for::~tree_for()
{
    delete bod;
    delete lpad;
    delete lower;
    delete upper;
    delete step;
}

tree_node_list *tree_for::child_list_num(unsigned n)
{
    switch (n) {
    case 0: return bod;
    case 1: return lpad;
    case 2: return lower;
    case 3: return upper;
    case 4: return step;
    }
    vorl_assert(FALSE);
    return nullptr;
}

void tree_for::set_body(tree_node_list *l) { bod = own_list(l, this); }
void tree_for::set_landing_pad(tree_node_list *l) { lpad = own_list(l, this); }
void tree_for::set_lb_list(tree_node_list *l) { lower = own_list(l, this); }
void tree_for::set_ub_list(tree_node_list *l) { upper = own_list(l, this); }
void tree_for::set_step_list(tree_node_list *l) { step = own_list(l, this); }

void tree_for::clear_numbers()
{
    tree_node::clear_numbers();
    for (unsigned n = 0; n < num_child_lists(); n++)
        child_list_num(n)->clear_numbers();
}

tree_if::tree_if(label_sym *jumpto, tree_node_list *header,
                 tree_node_list *then_part, tree_node_list *else_part)
    : jmp(jumpto), hdr(nullptr), then(nullptr), els(nullptr)
{
    set_header(header);
    set_then_part(then_part);
    set_else_part(else_part);
}

tree_if::~tree_if()
{
    delete hdr;
    delete then;
    delete els;
}

tree_node_list *tree_if::child_list_num(unsigned n)
{
    switch (n) {
    case 0: return hdr;
    case 1: return then;
    case 2: return els;
    }
    vorl_assert(FALSE);
    return nullptr;
}

void tree_if::set_header(tree_node_list *l) { hdr = own_list(l, this); }
void tree_if::set_then_part(tree_node_list *l) { then = own_list(l, this); }
void tree_if::set_else_part(tree_node_list *l) { els = own_list(l, this); }

void tree_if::clear_numbers()
{
    tree_node::clear_numbers();
    hdr->clear_numbers();
    then->clear_numbers();
    els->clear_numbers();
}

/*
 * flatten
 */

/* Gives every sub-expression of i, held in node t, a node of its own just
 * before t. The nodes come in post-order (a sub-expression's own
 * sub-expressions before it, sources in order), the order the records are
 * written in. Leaves are detached first, so that each detachment touches
 * one instruction and the whole tree takes time in proportion to its
 * size, at any depth. */
static void flatten_sources(tree_instr *t, instruction *i)
{
    walk_subexprs(
        i, [](instruction *, unsigned, instruction *) {},
        [&](instruction *u) {
            if (u == i) return;
            t->remove_instr(u);
            t->parent()->insert_before(new tree_instr(u), t->list_e());
        });
}

static void flatten_node(tree_node *t, void *)
{
    if (!t->is_instr()) return;
    tree_instr *ti = (tree_instr *)t;
    if (ti->instr() != nullptr) flatten_sources(ti, ti->instr());
}

void tree_node_list::flatten()
{
    map(flatten_node, nullptr, TRUE, TRUE);
}

/*
 * cvt_to_trees
 */

boolean ends_expression(instruction *i)
{
    switch (i->opcode()) {
    case io_str:
    case io_btrue:
    case io_bfalse:
    case io_jmp:
    case io_ret:
    case io_lab:
    case io_mbr:
    case io_memcpy:
        return TRUE;
    default:
        return !i->dst_op().is_instr();
    }
}

/* A node ends an expression when it is structured (or empty), or holds an
 * instruction that does. */
static boolean ends_expr(tree_node *t)
{
    if (!t->is_instr()) return TRUE;
    instruction *i = ((tree_instr *)t)->instr();
    return i == nullptr || ends_expression(i);
}

struct cvt_context {
    proc_symtab *pst;      /* where promoted values get their variables */
};

/* Takes the producers that i's flat-list references name out of the list
 * and makes them (and theirs, and so on) sub-expressions of i. A stack of
 * its own holds the producers being pulled, so that a chain of any length
 * becomes a tree without recursing once per level; each producer is linked
 * to its user once its own sources are in place, so only the top of the
 * tree (which alone has a node) hands its node to the whole tree. */
static void pull_sources(instruction *i)
{
    struct pull {
        instruction *i;
        unsigned next;   /* the next source to look at */
        unsigned slot;   /* the source of the user below naming i */
    };
    std::vector<pull> stack(1, pull{i, 0, 0});
    while (!stack.empty()) {
        pull &p = stack.back();
        instruction *u = p.i;
        unsigned n = p.next;
        for (; n < u->num_srcs(); n++) {
            operand s = u->src_op(n);
            if (s.is_instr() && !s.is_expr()) break;
        }
        if (n >= u->num_srcs()) {
            unsigned slot = p.slot;
            stack.pop_back();
            if (!stack.empty()) stack.back().i->set_src_op(slot, operand(u));
            continue;
        }
        p.next = n + 1;
        instruction *ri = u->src_op(n).instr();
        tree_instr *ti = ri->parent();
        vorl_assert(ti->instr() == ri);
        tree_node_list *l = ti->parent();
        if (l != nullptr) delete l->remove(ti->list_e());
        ti->remove_instr(ri);
        delete ti;
        stack.push_back({ri, 0, n});
    }
}

static void promote_node(tree_node_list_e *te, cvt_context *c)
{
    proc_symtab *pst = c->pst;
    vorl_assert(te->contents->is_instr());
    instruction *pi = ((tree_instr *)te->contents)->instr();
    operand dst = pi->dst_op();
    vorl_assert(dst.is_instr());
    instruction *ui = dst.instr();
    unsigned n = 0;
    for (; n < ui->num_srcs(); n++) {
        operand s = ui->src_op(n);
        if (s.is_instr() && s.instr() == pi) break;
    }
    vorl_assert_message(n < ui->num_srcs(),
                        ("promote_node - cannot find source operand"));
    var_sym *v = pst->new_unique_var(pi->result_type(), "node");
    pi->remove();
    pi->set_dst(operand(v));
    ui->set_src_op(n, operand(v));
    pull_sources(pi);
}

static void cvt_node(tree_node *t, void *x)
{
    cvt_context *c = (cvt_context *)x;
    proc_symtab *pst = c->pst;
    if (!ends_expr(t)) return;
    if (t->is_instr() && ((tree_instr *)t)->instr() != nullptr)
        pull_sources(((tree_instr *)t)->instr());
    tree_node_list_e *te = t->list_e()->prev();
    while (te != nullptr && !ends_expr(te->contents)) {
        tree_node *ti = te->contents;
        vorl_assert(ti->is_instr());
        operand dst = ((tree_instr *)ti)->instr()->dst_op();
        if (dst.is_instr()) {
            vorl_assert_message(pst != nullptr,
                ("cvt_to_trees - node used across expressions but no parent symtab"));
            fprintf(stderr,
                    "Warning: cvt_to_trees - node %u used across expressions "
                    "(promoted)\n",
                    dst.instr()->number());
            promote_node(te, c);
        }
        /* Pulling may have taken nodes before te out of the list. */
        te = te->prev();
    }
}

void tree_node_list::cvt_to_trees()
{
    cvt_context c = {nullptr};
    proc_sym *ps = par != nullptr ? par->proc() : nullptr;
    tree_proc *tp = ps != nullptr ? ps->block() : nullptr;
    if (tp != nullptr) c.pst = tp->proc_syms();
    map(cvt_node, &c, TRUE, TRUE);
}

/*
 * Operand form
 */

/* The copy instruction of a list in operand form, else null. */
static in_rrr *op_copy(tree_node_list *l)
{
    if (!l->is_op()) return nullptr;
    return (in_rrr *)((tree_instr *)l->head()->contents)->instr();
}

boolean tree_node_list::is_op()
{
    if (head() == nullptr || head() != tail()) return FALSE;
    tree_node *t = head()->contents;
    if (!t->is_instr()) return FALSE;
    instruction *i = ((tree_instr *)t)->instr();
    vorl_assert_message(i != nullptr, ("tree_node_list::is_op - empty tree_instr"));
    return i->opcode() == io_cpy && i->dst_op().is_null();
}

operand tree_node_list::op()
{
    if (!is_op()) cvt_to_trees();
    vorl_assert_message(is_op(), ("tree_node_list::op - cannot convert to operand"));
    return op_copy(this)->src1_op();
}

void tree_node_list::set_op(operand o)
{
    if (is_empty()) {
        push(new tree_instr(new in_rrr(io_cpy, type_void)));
    } else {
        if (!is_op()) cvt_to_trees();
        vorl_assert_message(is_op(), ("tree_node_list::set_op - cannot cvt to op"));
    }
    in_rrr *c = op_copy(this);
    c->set_src1(o);
    type_node *t = o.type();
    c->set_result_type(t != nullptr ? t->unqual() : t);
}

boolean tree_node_list::op_is_intconst(int *c)
{
    instruction *i = nullptr;
    if (is_op()) {
        operand o = op();
        if (!o.is_instr()) return FALSE;
        i = o.instr();
    } else {
        if (is_empty() || !tail()->contents->is_instr()) return FALSE;
        i = ((tree_instr *)tail()->contents)->instr();
    }
    if (i == nullptr || i->opcode() != io_ldc) return FALSE;
    immed v = ((in_ldc *)i)->value();
    if (!v.is_integer()) return FALSE;
    if (c != nullptr) *c = v.integer();
    return TRUE;
}
