/* trees.h: procedure bodies as structured trees.
 *
 * A body is a tree of lists of tree nodes. A `tree_instr` holds one
 * expression tree of instructions; the structured nodes (`tree_block`,
 * `tree_loop`, `tree_for`, `tree_if`) own further lists; a `tree_proc` is the
 * outermost block of a procedure. This header also declares the traversals
 * (`map`, `instr_map`), numbering, the conversions between flat lists and
 * expression trees (`flatten`, `cvt_to_trees`), the operand form of a list,
 * the file records of nodes and lists, their printed form, and cloning with
 * the `replacements` record.
 *
 * Relies on the typed lists (dlist.h), annotated objects (vorlobj.h), the
 * operand value (operand.h) and the list classes of symbols, types,
 * definitions, tables and instructions that `replacements` holds by value.
 *
 * Ownership: a list owns its nodes (destroying the list destroys them); a
 * structured node owns its child lists; a `tree_instr` owns its instruction
 * tree; a `tree_block` owns its symbol table and detaches it from the
 * table's parent when destroyed. Destroying a node does not unlink it from
 * its list: the list (or the caller) does that first. Every node entering a
 * `tree_node_list` by any insertion learns the list and the element record
 * that hold it (`set_elem`); removal leaves both fields as they were.
 */
#ifndef VORL_TREES_H
#define VORL_TREES_H

#include <cstdint>
#include <cstdio>

#include "vorl/misc.h"
#include "vorl/dlist.h"
#include "vorl/vorlobj.h"
#include "vorl/operand.h"
#include "vorl/types.h"       /* type_node_list */
#include "vorl/symbols.h"     /* sym_node_list */
#include "vorl/vardef.h"      /* var_def_list */
#include "vorl/symtab.h"      /* base_symtab_list */
#include "vorl/instruction.h" /* instruction_list */

class tree_node;
class tree_node_list;
class tree_instr;
class tree_block;
class tree_proc;
class tree_loop;
class tree_for;
class tree_if;
class replacements;
class instruction;
class immed_list;
class label_sym;
class var_sym;
class proc_sym;
class sym_node;
class type_node;
class var_def;
class base_symtab;
class block_symtab;
class proc_symtab;
class in_stream;
class out_stream;

enum tree_kinds : uint32_t {
    TREE_INSTR = 0,
    TREE_LOOP = 1,
    TREE_FOR = 2,
    TREE_IF = 3,
    TREE_BLOCK = 4   /* also reported by tree_proc; see is_proc() */
};

/* The comparison of a counted loop. */
enum tree_for_test : uint32_t {
    FOR_EQ = 0,
    FOR_NEQ = 1,
    FOR_SGELE = 2,
    FOR_SGT = 3,
    FOR_SGTE = 4,
    FOR_SLT = 5,
    FOR_SLTE = 6,
    FOR_UGELE = 7,
    FOR_UGT = 8,
    FOR_UGTE = 9,
    FOR_ULT = 10,
    FOR_ULTE = 11
};

/* "EQ", "NEQ", ... "ULTE"; null for a value outside the enumeration. */
const char *for_test_name(tree_for_test t);

/* Whether an instruction of a flat list ends an expression, the rule by
 * which cvt_to_trees cuts a list into trees: a store, branch, return,
 * label, multiway branch or block copy, or an instruction whose value goes
 * to no later instruction. */
boolean ends_expression(instruction *i);

typedef void (*tree_map_f)(tree_node *t, void *x);
typedef void (*instr_map_f)(instruction *i, void *x);

DECLARE_DLIST_CLASSES(tree_node_list_base, tree_node_list_e,
                      tree_node_list_iter, tree_node *);

/*
 * tree_node: the base of every node.
 */
class tree_node : public vorl_object {
    friend class tree_node_list;

private:
    unsigned num;             /* number within the procedure; 0 = none */
    tree_node_list *par;      /* the list holding the node; not owned */
    tree_node_list_e *le;     /* its element record there; not owned */

protected:
    tree_node() : num(0), par(nullptr), le(nullptr) {}
    /* Reads the annotations of a structured node's mark: takes off the
     * reserved annotation `rsv` and returns its immediates (the caller
     * deletes them), then moves the other annotations onto this node and
     * deletes the mark. */
    immed_list *take_mark(instruction *mrk, char *rsv);
    /* Builds, writes and deletes the mark of a structured node: the
     * reserved annotation (name, data) first, then copies of this node's
     * annotations. */
    void write_mark(out_stream *os, char *rsv, immed_list *data);
    /* Copies this node's annotations onto the clone `dst` through r, and
     * the number. */
    void clone_base(tree_node *dst, replacements *r, boolean no_copy);
    /* Line start of a printed node: "%4u: " and indentation. */
    void print_line_start(FILE *fp, int depth);

public:
    virtual ~tree_node();
    object_kinds object_kind() override { return TREE_OBJ; }
    virtual tree_kinds kind() = 0;
    /* The procedure the node belongs to, or null when it is in no list or
     * the list has no owner. */
    virtual proc_sym *proc();
    /* The symbol table the node is in (its list's scope). */
    virtual base_symtab *scope();
    virtual unsigned num_child_lists() = 0;
    virtual tree_node_list *child_list_num(unsigned n) = 0;
    virtual tree_node *clone_helper(replacements *r,
                                    boolean no_copy = FALSE) = 0;
    virtual void find_exposed_refs(base_symtab *dst_scope,
                                   replacements *r) = 0;
    virtual boolean is_proc() { return FALSE; }
    /* Sets every number beneath (nodes and instructions) to 0. */
    virtual void clear_numbers() { num = 0; }
    virtual void print(FILE *fp = stdout, int depth = 0) = 0;
    virtual void write(out_stream *os) = 0;

    unsigned number() const { return num; }
    void set_number(unsigned n) { num = n; }
    tree_node_list *parent() const { return par; }
    tree_node_list_e *list_e() const { return le; }

    boolean is_instr() { return kind() == TREE_INSTR; }
    boolean is_loop() { return kind() == TREE_LOOP; }
    boolean is_for() { return kind() == TREE_FOR; }
    boolean is_if() { return kind() == TREE_IF; }
    boolean is_block() { return kind() == TREE_BLOCK; }

    /* Maps f over the child lists in child_list_num order; f is not called
     * on this node itself. */
    void map(tree_map_f f, void *x, boolean preorder = TRUE,
             boolean descend = TRUE);
    /* A copy meant to live in dst_scope. */
    tree_node *clone(base_symtab *dst_scope = nullptr);
};

/*
 * tree_node_list: a list of nodes that knows the node owning it.
 */
class tree_node_list : public tree_node_list_base {
private:
    tree_node *par;   /* owning node, null for a free list; not owned */

public:
    tree_node_list() : par(nullptr) {}
    tree_node_list(tree_node *parent) : par(parent) {}
    /* Reads a list record with syms as the scope of its references. */
    tree_node_list(in_stream *is, tree_node *parent, base_symtab *syms);
    /* Pops and destroys every node. */
    ~tree_node_list();

    void set_elem(tree_node_list_e *e) override;

    tree_node *parent() const { return par; }
    void set_parent(tree_node *p) { par = p; }
    /* The owner's table if the owner is a block, else the owner's scope. */
    base_symtab *scope();

    void map(tree_map_f f, void *x, boolean preorder = TRUE,
             boolean descend = TRUE);
    /* Every instruction into its own tree_instr, producers first. */
    void flatten();
    /* Flat list to expression trees, promoting values used across
     * expressions into new variables. Trees of any depth are built (and
     * printed, written, cloned and destroyed) without recursing once per
     * level. */
    void cvt_to_trees();

    /* Operand form: one tree_instr holding a cpy with a null destination. */
    boolean is_op();
    operand op();
    void set_op(operand o);
    boolean op_is_intconst(int *c);

    void clear_numbers();

    tree_node_list *clone(base_symtab *dst_scope = nullptr);
    tree_node_list *clone_helper(replacements *r, boolean no_copy = FALSE);
    void find_exposed_refs(base_symtab *dst_scope, replacements *r);

    void print(FILE *fp = stdout, int depth = 0);
    void print_expr(FILE *fp = stdout, int depth = 0);
    /* LIST: [node records...][mrk with "!list_end!"] */
    void write(out_stream *os);
};

/*
 * tree_instr: one expression tree.
 */
class tree_instr : public tree_node {
private:
    instruction *ins;   /* owned, with its sub-expressions */

public:
    tree_instr(instruction *i);
    /* remove_instr(ins), then destroys the instruction. */
    ~tree_instr();

    tree_kinds kind() override { return TREE_INSTR; }
    unsigned num_child_lists() override { return 0; }
    tree_node_list *child_list_num(unsigned n) override;
    tree_node *clone_helper(replacements *r, boolean no_copy = FALSE) override;
    void find_exposed_refs(base_symtab *dst_scope, replacements *r) override;
    void clear_numbers() override;
    void print(FILE *fp = stdout, int depth = 0) override;
    void write(out_stream *os) override;

    instruction *instr() const { return ins; }
    void set_instr(instruction *i);
    void remove_instr(instruction *i);
    void instr_map(instr_map_f f, void *x, boolean preorder = TRUE);
    /* Numbers the unnumbered instructions of the tree in pre-order. */
    void number_tree(proc_symtab *pst);
    /* Before the list l that holds this node is destroyed: forgets the
     * links between this node's instruction and those of other nodes of l,
     * which are destroyed with it, so that neither end undoes them. */
    void forget_links_within(tree_node_list *l);

    tree_instr *clone(base_symtab *dst_scope = nullptr)
    {
        return (tree_instr *)tree_node::clone(dst_scope);
    }
};

/*
 * tree_block: a scope with a body.
 */
class tree_block : public tree_node {
private:
    block_symtab *st;     /* owned */
    tree_node_list *bod;  /* owned */

protected:
    tree_block() : st(nullptr), bod(nullptr) {}
    /* Reads the table record into tab (made a child of parent_tab) and
     * then the body, once the "!block!" mark has been taken apart. */
    void read_contents(block_symtab *tab, base_symtab *parent_tab,
                       in_stream *is);
    void print_block(FILE *fp, int depth, const char *head,
                     const char *tail, boolean with_proc);

public:
    tree_block(tree_node_list *b, block_symtab *s);
    /* Reads a block from its "!block!" mark. */
    tree_block(instruction *mrk, in_stream *is, base_symtab *syms);
    /* Destroys the body, then detaches and destroys the table. */
    ~tree_block();

    tree_kinds kind() override { return TREE_BLOCK; }
    unsigned num_child_lists() override { return 1; }
    tree_node_list *child_list_num(unsigned n) override;
    tree_node *clone_helper(replacements *r, boolean no_copy = FALSE) override;
    void find_exposed_refs(base_symtab *dst_scope, replacements *r) override;
    void clear_numbers() override;
    void print(FILE *fp = stdout, int depth = 0) override;
    void write(out_stream *os) override;

    block_symtab *symtab() const { return st; }
    void set_symtab(block_symtab *s);
    tree_node_list *body() const { return bod; }
    void set_body(tree_node_list *b);

    tree_block *clone(base_symtab *dst_scope = nullptr)
    {
        return (tree_block *)tree_node::clone(dst_scope);
    }
};

/*
 * tree_proc: the outermost block of a procedure.
 */
class tree_proc : public tree_block {
private:
    proc_sym *psym;   /* the procedure; not owned */

public:
    /* No procedure yet. */
    tree_proc(tree_node_list *b, proc_symtab *s);
    /* Reads a procedure body record for psym. */
    tree_proc(in_stream *is, proc_sym *psym);

    proc_sym *proc() override { return psym; }
    /* The table of the procedure's file (around the procedure). */
    base_symtab *scope() override;
    boolean is_proc() override { return TRUE; }
    tree_node *clone_helper(replacements *r, boolean no_copy = FALSE) override;
    void print(FILE *fp = stdout, int depth = 0) override;

    void set_proc(proc_sym *p) { psym = p; }
    proc_symtab *proc_syms();
    /* Numbers unnumbered nodes and instructions in pre-order. */
    void number_instrs();

    tree_proc *clone(base_symtab *dst_scope = nullptr)
    {
        return (tree_proc *)tree_node::clone(dst_scope);
    }
};

/*
 * tree_loop: body and test lists with continue, break and top labels.
 */
class tree_loop : public tree_node {
private:
    tree_node_list *bod;   /* owned */
    tree_node_list *tst;   /* owned */
    label_sym *clab;       /* not owned (all three) */
    label_sym *blab;
    label_sym *tol;

public:
    tree_loop(tree_node_list *body, tree_node_list *test, label_sym *contlab,
              label_sym *brklab, label_sym *toplab);
    tree_loop(instruction *mrk, in_stream *is, base_symtab *syms);
    ~tree_loop();

    tree_kinds kind() override { return TREE_LOOP; }
    unsigned num_child_lists() override { return 2; }
    tree_node_list *child_list_num(unsigned n) override;
    tree_node *clone_helper(replacements *r, boolean no_copy = FALSE) override;
    void find_exposed_refs(base_symtab *dst_scope, replacements *r) override;
    void clear_numbers() override;
    void print(FILE *fp = stdout, int depth = 0) override;
    void write(out_stream *os) override;

    tree_node_list *body() const { return bod; }
    tree_node_list *test() const { return tst; }
    label_sym *contlab() const { return clab; }
    label_sym *brklab() const { return blab; }
    label_sym *toplab() const { return tol; }
    void set_body(tree_node_list *b);
    void set_test(tree_node_list *t);
    void set_contlab(label_sym *l) { clab = l; }
    void set_brklab(label_sym *l) { blab = l; }
    void set_toplab(label_sym *l) { tol = l; }

    tree_loop *clone(base_symtab *dst_scope = nullptr)
    {
        return (tree_loop *)tree_node::clone(dst_scope);
    }
};

/*
 * tree_for: a counted loop.
 */
class tree_for : public tree_node {
private:
    var_sym *ind;            /* not owned */
    tree_for_test tst;
    label_sym *clab;         /* not owned */
    label_sym *blab;         /* not owned */
    tree_node_list *bod;     /* owned (all five lists) */
    tree_node_list *lpad;
    tree_node_list *lower;
    tree_node_list *upper;
    tree_node_list *step;

public:
    /* Makes the three bound lists and puts lb, ub, step in operand form. */
    tree_for(var_sym *index, tree_for_test test, label_sym *contlab,
             label_sym *brklab, tree_node_list *body, operand lb, operand ub,
             operand step, tree_node_list *landing_pad);
    tree_for(var_sym *index, tree_for_test test, label_sym *contlab,
             label_sym *brklab, tree_node_list *body, tree_node_list *lb,
             tree_node_list *ub, tree_node_list *step,
             tree_node_list *landing_pad);
    tree_for(instruction *mrk, in_stream *is, base_symtab *syms);
    ~tree_for();

    tree_kinds kind() override { return TREE_FOR; }
    unsigned num_child_lists() override { return 5; }
    tree_node_list *child_list_num(unsigned n) override;
    tree_node *clone_helper(replacements *r, boolean no_copy = FALSE) override;
    void find_exposed_refs(base_symtab *dst_scope, replacements *r) override;
    void clear_numbers() override;
    void print(FILE *fp = stdout, int depth = 0) override;
    void write(out_stream *os) override;

    var_sym *index() const { return ind; }
    tree_for_test test() const { return tst; }
    label_sym *contlab() const { return clab; }
    label_sym *brklab() const { return blab; }
    tree_node_list *body() const { return bod; }
    tree_node_list *landing_pad() const { return lpad; }
    tree_node_list *lb_list() const { return lower; }
    tree_node_list *ub_list() const { return upper; }
    tree_node_list *step_list() const { return step; }
    void set_index(var_sym *v) { ind = v; }
    void set_test(tree_for_test t) { tst = t; }
    void set_contlab(label_sym *l) { clab = l; }
    void set_brklab(label_sym *l) { blab = l; }
    void set_body(tree_node_list *l);
    void set_landing_pad(tree_node_list *l);
    void set_lb_list(tree_node_list *l);
    void set_ub_list(tree_node_list *l);
    void set_step_list(tree_node_list *l);

    operand lb_op() { return lower->op(); }
    operand ub_op() { return upper->op(); }
    operand step_op() { return step->op(); }
    void set_lb_op(operand o) { lower->set_op(o); }
    void set_ub_op(operand o) { upper->set_op(o); }
    void set_step_op(operand o) { step->set_op(o); }
    boolean lb_is_constant(int *c) { return lower->op_is_intconst(c); }
    boolean ub_is_constant(int *c) { return upper->op_is_intconst(c); }
    boolean step_is_constant(int *c) { return step->op_is_intconst(c); }

    tree_for *clone(base_symtab *dst_scope = nullptr)
    {
        return (tree_for *)tree_node::clone(dst_scope);
    }
};

/*
 * tree_if: header, then and else lists with a jump label.
 */
class tree_if : public tree_node {
private:
    label_sym *jmp;          /* not owned */
    tree_node_list *hdr;     /* owned (all three) */
    tree_node_list *then;
    tree_node_list *els;

public:
    tree_if(label_sym *jumpto, tree_node_list *header,
            tree_node_list *then_part, tree_node_list *else_part);
    tree_if(instruction *mrk, in_stream *is, base_symtab *syms);
    ~tree_if();

    tree_kinds kind() override { return TREE_IF; }
    unsigned num_child_lists() override { return 3; }
    tree_node_list *child_list_num(unsigned n) override;
    tree_node *clone_helper(replacements *r, boolean no_copy = FALSE) override;
    void find_exposed_refs(base_symtab *dst_scope, replacements *r) override;
    void clear_numbers() override;
    void print(FILE *fp = stdout, int depth = 0) override;
    void write(out_stream *os) override;

    label_sym *jumpto() const { return jmp; }
    tree_node_list *header() const { return hdr; }
    tree_node_list *then_part() const { return then; }
    tree_node_list *else_part() const { return els; }
    void set_jumpto(label_sym *l) { jmp = l; }
    void set_header(tree_node_list *l);
    void set_then_part(tree_node_list *l);
    void set_else_part(tree_node_list *l);

    tree_if *clone(base_symtab *dst_scope = nullptr)
    {
        return (tree_if *)tree_node::clone(dst_scope);
    }
};

/*
 * replacements: what a copy refers to in place of what its source refers
 * to. Entry k of an old list is replaced by entry k of the matching new
 * list; old entries beyond the new list's length are not resolved yet. The
 * lists own their element records only, never the objects.
 */
class replacements {
public:
    sym_node_list oldsyms;
    sym_node_list newsyms;
    type_node_list oldtypes;
    type_node_list newtypes;
    var_def_list olddefs;
    var_def_list newdefs;
    instruction_list oldinstrs;
    instruction_list newinstrs;
    base_symtab_list oldtabs;
    base_symtab_list newtabs;

    void add_sym_ref(sym_node *s, base_symtab *dst_scope,
                     boolean force = FALSE);
    void add_type_ref(type_node *t, base_symtab *dst_scope);
    void add_def_ref(var_def *d, base_symtab *dst_scope);
    void add_instr_ref(instruction *i);
    void add_tab_ref(base_symtab *t);
    void resolve_exposed_refs(base_symtab *dst_scope);
};

#endif /* VORL_TREES_H */
