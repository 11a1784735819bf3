/* symbols.h: procedure, variable and label symbols.
 *
 * A symbol names a procedure, a variable or a code label. It lives in at
 * most one symbol table (symtab.h), carries a name interned in `lexicon`, a
 * numeric ID (0 until its table numbers it) that is the only thing written
 * where the symbol is referenced, an "external" mark and a word of flags.
 * Variables may form parent/child trees that describe fields or sub-ranges
 * of a larger variable; the whole tree shares its storage properties
 * (external, address taken, register, automatic, spilled), which are kept on
 * the root. Procedure symbols own the life cycle of their body: where it
 * lies in which file, whether it is in memory, whether it was written.
 *
 * Relies on vorlobj.h (annotations), dlist.h (typed lists) and, in the
 * implementation, on the tables, types, immediates, streams, trees and the
 * file set. Guarantees: a symbol changes its name or ID only through
 * operations that tell its table first, so the table's indexes stay right.
 */
#ifndef VORL_SYMBOLS_H
#define VORL_SYMBOLS_H

#include <cstdio>

#include "vorl/misc.h"
#include "vorl/dlist.h"
#include "vorl/vorlobj.h"

class annote;
class base_symtab;
class type_node;
class func_type;
class tree_proc;
class file_set_entry;
class in_stream;
class out_stream;
class replacements;
class var_def;
class sym_node;
class var_sym;
class proc_sym;
class label_sym;

enum sym_kinds { SYM_PROC = 0, SYM_LABEL = 1, SYM_VAR = 2 };

enum src_lang_type {
    src_unknown = 0,
    src_c = 1,
    src_fortran = 2,
    src_verilog = 3
};

/* Bits of sym_node::flags. Value 2 has no meaning and stays clear. */
#define SYMFLAG_USERDEF 1
#define VARFLAG_PARAM 4
#define VARFLAG_ADDRTAKEN 8
#define VARFLAG_REG 16

DECLARE_DLIST_CLASS(sym_node_list, sym_node *);
DECLARE_DLIST_CLASS(var_sym_list, var_sym *);

class sym_node : public vorl_object {
    friend class base_symtab;

private:
    char *nm;           /* interned in lexicon, or null; not owned */
    base_symtab *table; /* the holding table, or null; not owned */
    unsigned id;        /* 0 until numbered */
    boolean ext;        /* declared here, defined elsewhere; starts TRUE */
    int flags;          /* SYMFLAG_ / VARFLAG_ bits */

protected:
    sym_node();

    /* The fields of every symbol record: ID, name, flags. */
    void cvt_to_annote_base(annote *an);
    /* The same fields written straight: the head of the record "kind"
     * with `count` values, then the three. */
    void write_record_base(out_stream *os, char *kind, unsigned count);
    void cvt_from_annote_base(annote *an, base_symtab *symtab);

    boolean flag(int bit) { return (flags & bit) != 0; }
    void set_flag(int bit) { flags |= bit; }
    void reset_flag(int bit) { flags &= ~bit; }

public:
    virtual ~sym_node();
    object_kinds object_kind() override { return SYM_OBJ; }

    /* Virtual operations, in slot order. */
    virtual void set_extern(int b);
    virtual void print_helper(FILE *f);
    virtual void cvt_from_annote(annote *an, base_symtab *symtab);
    virtual annote *cvt_to_annote() = 0;
    virtual sym_kinds kind() = 0;
    virtual boolean is_extern();
    virtual void remove_from_table();
    virtual void add_to_table(base_symtab *new_table);
    virtual sym_node *copy() = 0;
    virtual void print(FILE *f = stdout);

    char *name() { return nm; }
    /* Interns n; a symbol in a table tells the table first. */
    void set_name(const char *n);

    base_symtab *parent() { return table; }
    void set_parent(base_symtab *st) { table = st; } /* tables only */

    unsigned sym_id() { return id; }
    void set_sym_id(unsigned new_id) { id = new_id; } /* tables only */
    void clear_sym_id();

    boolean is_proc() { return kind() == SYM_PROC; }
    boolean is_label() { return kind() == SYM_LABEL; }
    boolean is_var() { return kind() == SYM_VAR; }
    /* In a global or file table. */
    boolean is_global();
    /* In a file table. */
    boolean is_private();

    boolean is_userdef() { return flag(SYMFLAG_USERDEF); }
    void set_userdef() { set_flag(SYMFLAG_USERDEF); }
    void reset_userdef() { reset_flag(SYMFLAG_USERDEF); }
    void copy_flags(sym_node *src) { flags = src->flags; }
    int get_flags() { return flags; }

    /* "s:" ID ": `name' " kind word, details, extern/userdef, annotations. */
    void print_full(FILE *f = stdout, int depth = 0);

    /* Symbol references: the ID as one integer, resolved from `scope`
     * outwards on reading. */
    static sym_node *read(in_stream *is, base_symtab *scope);
    void write(out_stream *os);
    /* The bytes cvt_to_annote's annotation would write, without building
     * it: a table writes every symbol's record this way. */
    void write_record(out_stream *os);
    /* Asserts that the symbol may be referenced from write_scope. */
    void write_check();

    /* Definition records: an empty symbol of the annotation's kind with
     * only its ID set (the first pass of a table read). */
    static sym_node *scan_from_annote(annote *an, base_symtab *symtab);

    /* The replacement of this symbol in a cloning map, or itself. */
    sym_node *clone_helper(replacements *r);
};

class proc_sym : public sym_node {
private:
    file_set_entry *fse; /* the file holding the body, or null; not owned */
    int file_pos;        /* offset of the body in fse; -1 when none */
    boolean written;     /* the body has been written to an output file */
    func_type *typ;      /* not owned (belongs to a table) */
    src_lang_type srclang;
    tree_proc *pr;       /* owned: the body while in memory, else null */

public:
    proc_sym(func_type *t, src_lang_type lang, const char *n);
    ~proc_sym() override;

    void print_helper(FILE *f) override;
    void cvt_from_annote(annote *an, base_symtab *symtab) override;
    annote *cvt_to_annote() override;
    void write_record(out_stream *os);
    sym_kinds kind() override { return SYM_PROC; }
    sym_node *copy() override;
    void print(FILE *f = stdout) override;

    func_type *type() { return typ; }
    void set_type(func_type *t) { typ = t; }
    src_lang_type src_lang() { return srclang; }
    void set_src_lang(src_lang_type l) { srclang = l; }

    tree_proc *block() { return pr; }
    /* pr = p; a given p learns that this symbol is its procedure. */
    void set_block(tree_proc *p);

    file_set_entry *file() { return fse; }
    void set_fse(file_set_entry *f) { fse = f; }
    int file_offset() { return file_pos; }
    void set_file_offset(int p) { file_pos = p; }

    boolean is_written() { return written; }
    boolean is_readable() { return !written && file_pos != -1; }
    boolean is_in_memory() { return pr != nullptr; }

    /* Body life cycle: read_proc, work on block(), write_proc, flush_proc. */
    void read_proc(boolean exp_trees = FALSE, boolean use_fortran_form = FALSE);
    void write_proc(file_set_entry *f);
    void flush_proc();
};

class label_sym : public sym_node {
public:
    explicit label_sym(const char *n);
    ~label_sym() override;

    void cvt_from_annote(annote *an, base_symtab *symtab) override;
    annote *cvt_to_annote() override;
    void write_record(out_stream *os);
    sym_kinds kind() override { return SYM_LABEL; }
    sym_node *copy() override;
    void print(FILE *f = stdout) override;
};

class var_sym : public sym_node {
    friend class base_symtab;

private:
    type_node *typ;          /* not owned (belongs to a table) */
    boolean defd;            /* a var_def exists for it */
    var_sym *the_parent_var; /* the enclosing variable, or null; not owned */
    int the_offset;          /* bits within the parent; 0 without one */
    var_sym_list *children;  /* owned list (not its members), or null */

    /* Gives up the parent link the way remove_child describes. */
    void detach_from_parent();
    /* The checks and linking of add_child for slot replacement too. */
    void check_new_child(var_sym *c);
    /* Calls visit(v, data) for top and its descendants in pre-order. */
    static void preorder(var_sym *top, void (*visit)(var_sym *, void *),
                         void *data);
    /* What writing the variable's record asserts, before its first byte:
     * a type (visible, with write_scope), and children and parent in this
     * variable's table. */
    void check_record();

public:
    var_sym(type_node *t, const char *n);
    ~var_sym() override;

    void set_extern(int b) override;
    void print_helper(FILE *f) override;
    void cvt_from_annote(annote *an, base_symtab *symtab) override;
    annote *cvt_to_annote() override;
    void write_record(out_stream *os);
    sym_kinds kind() override { return SYM_VAR; }
    boolean is_extern() override;
    void remove_from_table() override;
    void add_to_table(base_symtab *new_table) override;
    sym_node *copy() override;
    void print(FILE *f = stdout) override;

    type_node *type() { return typ; }
    void set_type(type_node *t) { typ = t; }

    var_sym *parent_var() { return the_parent_var; }
    int offset() { return the_offset; }
    var_sym *root_ancestor();
    int root_offset();
    boolean overlaps(var_sym *other);

    unsigned num_children();
    var_sym *child_var(unsigned n);
    var_sym *find_child(int off, type_node *t);
    var_sym *build_child(int off, type_node *t, const char *n);
    void add_child(var_sym *c, int off);
    void remove_child(var_sym *c);
    void replace_child(unsigned n, var_sym *c);

    boolean is_scalar();
    boolean is_static();
    boolean is_spilled();
    boolean is_auto();
    boolean has_var_def() { return defd; }
    void set_has_def(int d);
    var_def *definition();

    boolean is_param() { return flag(VARFLAG_PARAM); }
    void set_param();
    void reset_param() { reset_flag(VARFLAG_PARAM); }
    boolean is_addr_taken();
    void set_addr_taken();
    void reset_addr_taken();
    boolean is_reg();
    void set_reg();
    void reset_reg();

    boolean is_common_blk_var() { return FALSE; }
};

#endif /* VORL_SYMBOLS_H */
