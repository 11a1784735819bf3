/* instruction.h: the operations of the intermediate representation.
 *
 * An instruction has an opcode, a result type, a number within its
 * procedure, a parent tree_instr and a destination operand; each of the
 * eight formats adds the fields it needs. Instructions nest: a source
 * operand may name another instruction (an expression tree whose root is
 * held by a tree_instr, every member pointing back to that node), or, in a
 * flat list, an earlier instruction that sits in a tree_instr of its own.
 *
 * The link rules, kept by every constructor and setter here:
 *  - if a source of U names V, then V's destination names U (the source
 *    setters make this link; set_dst never stores an instruction);
 *  - a source that holds an instruction must be cleared (remove) before it
 *    receives another non-null operand;
 *  - U owns its sub-expressions and destroys them with itself; an
 *    instruction held by a tree_instr of its own is only detached;
 *  - every instruction of one expression tree has the same parent.
 *
 * Relies on vorlobj.h (annotations), operand.h, opcodes.h, immed.h (the
 * constant of in_ldc is held by value) and dlist.h (instruction_list). The
 * tree, symbol, type and stream classes are only pointed to here. The file
 * record and the printed form are in instruction_records.cc and
 * instruction_print.cc.
 */
#ifndef VORL_INSTRUCTION_H
#define VORL_INSTRUCTION_H

#include <cstdio>
#include <vector>

#include "vorl/misc.h"
#include "vorl/dlist.h"
#include "vorl/immed.h"
#include "vorl/opcodes.h"
#include "vorl/operand.h"
#include "vorl/vorlobj.h"

class type_node;
class label_sym;
class var_sym;
class tree_instr;
class tree_node;
class base_symtab;
class in_stream;
class out_stream;
class replacements;

class instruction;
DECLARE_DLIST_CLASS(instruction_list, instruction *)

/* When set, instructions print without their result types. FALSE at start. */
extern boolean _vorl_no_types;

/* Called by src_map with a copy of each source; returning TRUE stores the
 * (possibly changed) copy back through set_src_op. */
typedef boolean (*src_map_f)(instruction *i, operand *r, void *x);

class instruction : public vorl_object {
    friend class tree_instr;

protected:
    /* The two 4-byte fields side by side, so that no padding follows
     * either. */
    if_ops op;
    unsigned inum;       /* number within the procedure; 0 = not numbered */
    type_node *typ;      /* the result type; type_void when none; not owned */
    tree_instr *par;     /* node holding the expression tree; not owned */
    operand dst;         /* null, a variable, or the user of this value */

    /* The address of source n, in the numbering of the format. */
    virtual operand *get_src_ptr(unsigned n);

    /* The destination rule: no instruction as destination, and an
     * instruction destination must be removed before it is replaced. */
    void check_new_dst(operand r);
    /* The source rule: stores r into *slot, linking a named instruction to
     * this one (its destination, and its parent when it has none). */
    void store_src(operand *slot, operand r);
    /* For the destructors of the formats with sources: detaches every
     * instruction named by a source and destroys the ones that are
     * sub-expressions (those left without a parent). */
    void free_srcs();

    /* The shared parts of cloning: opcode, type, destination, annotations;
     * and the references of the destination, type and annotations. */
    void clone_base(instruction *i, replacements *r, boolean no_copy);
    void find_base_refs(base_symtab *dst_scope, replacements *r);
    void find_src_refs(base_symtab *dst_scope, replacements *r);

    /* Record pieces (instruction_records.cc). */
    /* First in every reading constructor: notes the instruction as being
     * read (read_progress.h) and reads the header. */
    void read_head(in_stream *is, base_symtab *syms);
    void write_dst(out_stream *os);
    void write_src_expr(operand s, out_stream *os);
    void write_annotes(out_stream *os);
    void read_annotes(in_stream *is, base_symtab *syms);

    /* Printing pieces (instruction_print.cc). */
    void print_line_start(FILE *fp, int depth, int elab);
    void print_type(FILE *fp);
    void print_dst_part(FILE *fp);
    void print_src_ref(operand s, FILE *fp, int *en);
    void print_subexpr(operand s, FILE *fp, int depth, int *label, int *en);
    void print_all_subexprs(FILE *fp, int depth, int first_label, int *en);

public:
    instruction();
    instruction(if_ops o, type_node *t);
    ~instruction() override;

    object_kinds object_kind() override { return INSTR_OBJ; }

    virtual operand dst_op() { return dst; }
    virtual void set_dst(operand r);
    virtual unsigned num_srcs() { return 0; }
    virtual instruction *clone_helper(replacements *r,
                                      boolean no_copy = FALSE) = 0;
    virtual void find_exposed_refs(base_symtab *dst_scope,
                                   replacements *r) = 0;
    /* INSTRUCTION: [sub-expression records][opcode byte][type id][number]
     * [format body][annotation count][annotations]; the base writes the
     * header only. */
    virtual void write(out_stream *os);
    /* One line, then the lines of the sub-expressions. depth is the
     * indentation, elab this instruction's expression label (0: none), en
     * the label counter (null at the top). */
    virtual void print(FILE *fp = stdout, int depth = 0, int elab = 0,
                       int *en = nullptr);

    if_ops opcode() { return op; }
    void set_opcode(if_ops o) { op = o; }
    inst_format format() { return which_format(op); }
    type_node *result_type() { return typ; }
    void set_result_type(type_node *t) { typ = t; }
    unsigned number() { return inum; }
    void set_number(unsigned n) { inum = n; }
    tree_instr *parent() { return par; }

    operand src_op(unsigned n);
    void set_src_op(unsigned n, operand r);
    void src_map(src_map_f f, void *x);

    boolean is_branch();
    /* The tree node the instruction belongs to: its tree_instr, or the
     * tree_for whose bound list holds it in operand form; null when in no
     * tree or the tree is in no owned list. */
    tree_node *owner();
    /* Detaches this instruction from the instruction that uses its value. */
    void remove();
    void clear_numbers();
    instruction *clone(base_symtab *dst_scope = nullptr);

    /* For tree_instr: sets the parent of the whole expression tree. */
    void set_parent(tree_instr *p);

    /* Reads one record; null at the end-of-sequence record. t is the last
     * node already read into the list under construction, or null. */
    static instruction *read(in_stream *is, base_symtab *syms, tree_node *t);
};

/* One level of a walk over an expression tree: the instruction and the
 * next of its sources to look at. */
struct subexpr_step {
    instruction *i;
    unsigned next;
};
/* The stack of a walk that begins, empty, and the end of the innermost
 * walk. The stacks are kept from one walk to the next and belong to the
 * library, not to the walk's frame, so that an error's jump out of a walk
 * abandons nothing: the jump only forgets the walks in progress. Walks
 * may nest (a callback may walk another tree). */
std::vector<subexpr_step> &begin_subexpr_walk();
void end_subexpr_walk();

/* Walks the expression tree under root depth first, sources in order, with
 * a stack of its own, so that a tree of any depth is walked without
 * recursing once per level. enter(user, n, sub) is called as the walk goes
 * down into sub, the sub-expression that source n of user names (and
 * before sub's own sources are looked at); leave(i) once all of i's
 * sub-expressions are done, root last. */
template <typename Enter, typename Leave>
void walk_subexprs(instruction *root, Enter enter, Leave leave)
{
    std::vector<subexpr_step> &stack = begin_subexpr_walk();
    stack.push_back(subexpr_step{root, 0});
    while (!stack.empty()) {
        subexpr_step &s = stack.back();
        instruction *user = s.i;
        unsigned n = s.next;
        while (n < user->num_srcs() && !user->src_op(n).is_expr()) n++;
        if (n >= user->num_srcs()) {
            stack.pop_back();
            leave(user);
            continue;
        }
        s.next = n + 1;
        instruction *sub = user->src_op(n).instr();
        enter(user, n, sub);
        stack.push_back(subexpr_step{sub, 0});
    }
    end_subexpr_walk();
}

/* Two sources: src1, src2. Also the mark (io_mrk) and io_nop. */
class in_rrr : public instruction {
protected:
    operand src1;
    operand src2;

    operand *get_src_ptr(unsigned n) override;

public:
    in_rrr();
    in_rrr(if_ops o, type_node *t, operand d = operand(),
           operand s1 = operand(), operand s2 = operand());
    in_rrr(if_ops o, in_stream *is, base_symtab *syms, tree_node *t);
    ~in_rrr() override;

    unsigned num_srcs() override { return 2; }
    instruction *clone_helper(replacements *r,
                              boolean no_copy = FALSE) override;
    void find_exposed_refs(base_symtab *dst_scope, replacements *r) override;
    /* IN_RRR: [dst][src1][src2] */
    void write(out_stream *os) override;
    void print(FILE *fp = stdout, int depth = 0, int elab = 0,
               int *en = nullptr) override;

    using instruction::src_op;
    using instruction::set_src_op;

    operand src1_op() { return src1; }
    operand src2_op() { return src2; }
    void set_src1(operand r) { store_src(&src1, r); }
    void set_src2(operand r) { store_src(&src2, r); }

    /* Role accessors, each valid for some opcodes only. */
    operand src_op();
    void set_src(operand r);
    operand shift_cnt_op();
    void set_shift_cnt_op(operand r);
    operand dst_addr_op();
    void set_dst_addr_op(operand r);
    operand src_addr_op();
    void set_src_addr_op(operand r);

    boolean is_unary();
    boolean is_commutative();
};

/* Branches and jumps: a target label and one source (the condition). */
class in_bj : public instruction {
protected:
    label_sym *targ;     /* not owned */
    operand src;

    operand *get_src_ptr(unsigned n) override;

public:
    in_bj();
    in_bj(if_ops o, label_sym *t, operand r = operand());
    in_bj(if_ops o, in_stream *is, base_symtab *syms, tree_node *t);
    ~in_bj() override;

    operand dst_op() override { return operand(); }
    void set_dst(operand r) override;
    unsigned num_srcs() override { return 1; }
    instruction *clone_helper(replacements *r,
                              boolean no_copy = FALSE) override;
    void find_exposed_refs(base_symtab *dst_scope, replacements *r) override;
    /* IN_BJ: [target symbol id][src] */
    void write(out_stream *os) override;
    void print(FILE *fp = stdout, int depth = 0, int elab = 0,
               int *en = nullptr) override;

    using instruction::src_op;
    using instruction::set_src_op;

    label_sym *target() { return targ; }
    void set_target(label_sym *t) { targ = t; }
    operand src_op() { return src; }
    void set_src_op(operand r) { store_src(&src, r); }
};

/* Load constant: the value is held by value. */
class in_ldc : public instruction {
protected:
    immed val;

public:
    in_ldc();
    in_ldc(type_node *t, operand d, const immed &v);
    in_ldc(if_ops o, in_stream *is, base_symtab *syms, tree_node *t);
    ~in_ldc() override;

    instruction *clone_helper(replacements *r,
                              boolean no_copy = FALSE) override;
    void find_exposed_refs(base_symtab *dst_scope, replacements *r) override;
    /* IN_LDC: [dst][immed] */
    void write(out_stream *os) override;
    void print(FILE *fp = stdout, int depth = 0, int elab = 0,
               int *en = nullptr) override;

    immed value() { return val; }
    void set_value(immed v) { val = v; }
};

/* Call: the address of the procedure and nargs arguments. */
class in_cal : public instruction {
protected:
    operand addr;
    unsigned nargs;
    operand *args;       /* owned array of at least nargs operands */

    operand *get_src_ptr(unsigned n) override;

public:
    in_cal();
    in_cal(type_node *t, operand d, operand s, unsigned n);
    in_cal(type_node *t, operand d, operand s, operand arg1 = operand(),
           operand arg2 = operand(), operand arg3 = operand(),
           operand arg4 = operand(), operand arg5 = operand());
    in_cal(if_ops o, in_stream *is, base_symtab *syms, tree_node *t);
    ~in_cal() override;

    unsigned num_srcs() override { return nargs + 1; }
    instruction *clone_helper(replacements *r,
                              boolean no_copy = FALSE) override;
    void find_exposed_refs(base_symtab *dst_scope, replacements *r) override;
    /* IN_CAL: [dst][addr][nargs][arg x nargs] */
    void write(out_stream *os) override;
    void print(FILE *fp = stdout, int depth = 0, int elab = 0,
               int *en = nullptr) override;

    operand addr_op() { return addr; }
    void set_addr_op(operand r) { store_src(&addr, r); }
    unsigned num_args() { return nargs; }
    void set_num_args(unsigned n);
    operand argument(unsigned n);
    void set_argument(unsigned n, operand r);
};

/* Array element address: base, offset operand, constant offset, element
 * size, and an index and an upper bound per dimension. */
class in_array : public instruction {
protected:
    operand base;
    unsigned elemsz;
    unsigned dms;
    operand *indxs;      /* owned array of at least dms operands */
    operand *uppers;     /* owned array of at least dms operands */
    operand offsetop;
    unsigned off;

    operand *get_src_ptr(unsigned n) override;

public:
    in_array();
    in_array(type_node *t, operand d, operand b, unsigned sz, unsigned dm,
             unsigned f = 0, operand fop = operand());
    in_array(if_ops o, in_stream *is, base_symtab *syms, tree_node *t);
    ~in_array() override;

    unsigned num_srcs() override { return 2 * dms + 2; }
    instruction *clone_helper(replacements *r,
                              boolean no_copy = FALSE) override;
    void find_exposed_refs(base_symtab *dst_scope, replacements *r) override;
    /* IN_ARRAY: [dst][base][offsetop][off][elemsz][dms]
     * [index k][bound k] x dms */
    void write(out_stream *os) override;
    void print(FILE *fp = stdout, int depth = 0, int elab = 0,
               int *en = nullptr) override;

    operand base_op() { return base; }
    void set_base_op(operand r) { store_src(&base, r); }
    operand offset_op() { return offsetop; }
    void set_offset_op(operand r) { store_src(&offsetop, r); }
    unsigned offset() { return off; }
    void set_offset(unsigned f) { off = f; }
    unsigned elem_size() { return elemsz; }
    void set_elem_size(unsigned sz) { elemsz = sz; }
    unsigned dims() { return dms; }
    void set_dims(unsigned n);
    operand index(unsigned n);
    void set_index(unsigned n, operand r);
    operand bound(unsigned n);
    void set_bound(unsigned n, operand r);
    /* The element type after all dimensions, from the base's pointer type. */
    type_node *elem_type();
};

/* Multiway branch: a value, the lower value, a label table and a default. */
class in_mbr : public instruction {
protected:
    operand src;
    int low;
    unsigned nlabs;
    label_sym *dlab;     /* not owned */
    label_sym **labs;    /* owned array of at least nlabs (unowned) labels */

    operand *get_src_ptr(unsigned n) override;

public:
    in_mbr();
    in_mbr(operand s, int l, unsigned n, label_sym *def = nullptr);
    in_mbr(if_ops o, in_stream *is, base_symtab *syms, tree_node *t);
    ~in_mbr() override;

    operand dst_op() override { return operand(); }
    void set_dst(operand r) override;
    unsigned num_srcs() override { return 1; }
    instruction *clone_helper(replacements *r,
                              boolean no_copy = FALSE) override;
    void find_exposed_refs(base_symtab *dst_scope, replacements *r) override;
    /* IN_MBR: [src][low][nlabs][default label id][label id x nlabs] */
    void write(out_stream *os) override;
    void print(FILE *fp = stdout, int depth = 0, int elab = 0,
               int *en = nullptr) override;

    using instruction::src_op;

    operand src_op() { return src; }
    void set_src(operand r) { store_src(&src, r); }
    int lower() { return low; }
    void set_lower(int l) { low = l; }
    unsigned num_labs() { return nlabs; }
    void set_num_labs(unsigned n);
    label_sym *default_lab() { return dlab; }
    void set_default_lab(label_sym *l) { dlab = l; }
    label_sym *label(unsigned n);
    void set_label(unsigned n, label_sym *l);
};

/* Label definition. */
class in_lab : public instruction {
protected:
    label_sym *lab;      /* not owned */

public:
    in_lab();
    in_lab(label_sym *s);
    in_lab(if_ops o, in_stream *is, base_symtab *syms);
    ~in_lab() override;

    operand dst_op() override { return operand(); }
    void set_dst(operand r) override;
    instruction *clone_helper(replacements *r,
                              boolean no_copy = FALSE) override;
    void find_exposed_refs(base_symtab *dst_scope, replacements *r) override;
    /* IN_LAB: [label symbol id] */
    void write(out_stream *os) override;
    void print(FILE *fp = stdout, int depth = 0, int elab = 0,
               int *en = nullptr) override;

    label_sym *label() { return lab; }
    void set_label(label_sym *s) { lab = s; }
};

/* A generic operation: an interned name and ns sources. */
class in_gen : public instruction {
protected:
    char *opnm;          /* interned in lexicon; not owned */
    unsigned ns;
    operand *srcs;       /* owned array of at least ns operands */

    operand *get_src_ptr(unsigned n) override;

public:
    in_gen();
    in_gen(const char *o, type_node *t, operand d, unsigned n);
    in_gen(const char *o, type_node *t, operand d, operand s0);
    in_gen(const char *o, type_node *t, operand d, operand s0, operand s1);
    in_gen(const char *o, type_node *t, operand d, operand s0, operand s1,
           operand s2);
    in_gen(const char *o, type_node *t, operand d, operand s0, operand s1,
           operand s2, operand s3);
    in_gen(const char *o, type_node *t, operand d, operand s0, operand s1,
           operand s2, operand s3, operand s4);
    /* n sources, the first min(n, 5) taken from s0 ... s4. */
    in_gen(const char *o, type_node *t, operand d, unsigned n, operand s0,
           operand s1 = operand(), operand s2 = operand(),
           operand s3 = operand(), operand s4 = operand());
    in_gen(if_ops o, in_stream *is, base_symtab *syms, tree_node *t);
    ~in_gen() override;

    unsigned num_srcs() override { return ns; }
    instruction *clone_helper(replacements *r,
                              boolean no_copy = FALSE) override;
    void find_exposed_refs(base_symtab *dst_scope, replacements *r) override;
    /* IN_GEN: [dst][cached name][ns][src x ns] */
    void write(out_stream *os) override;
    void print(FILE *fp = stdout, int depth = 0, int elab = 0,
               int *en = nullptr) override;

    char *name() { return opnm; }
    /* Interns the name; a null name stays null. */
    void set_name(const char *o);
    void set_num_srcs(unsigned n);
};

#endif /* VORL_INSTRUCTION_H */
