/* symtab.h: the four levels of symbol tables.
 *
 * Symbol tables are the scopes of a program. They form one tree: the global
 * table (shared by all files) at the root, one file table per file below it,
 * one procedure table per procedure body below the file or global table, and
 * block tables for nested blocks below the procedure table. A table owns its
 * symbols, types, variable definitions and child tables; it hands out the IDs
 * by which symbols and types are referenced on disk, finds symbols by name,
 * ID and kind walking outwards through the enclosing scopes, keeps types
 * unique per scope, invents unique names, and writes and reads itself as a
 * sequence of mark instructions carrying annotations.
 *
 * ID ranges: 1..0x40000000 global table, 0x40000001..0x60000000 file tables,
 * above 0x60000000 procedure tables (their block tables share the range of
 * their procedure). ID 0 means "not numbered".
 *
 * Relies on symbols.h, vardef.h, the string/pointer indexes, types,
 * immediates, annotations, instructions and streams. Guarantees: the name
 * and ID indexes always agree with the lists, because objects report their
 * changes (register_*_change) before making them.
 */
#ifndef VORL_SYMTAB_H
#define VORL_SYMTAB_H

#include <cstdio>

#include "vorl/misc.h"
#include "vorl/dlist.h"
#include "vorl/vorlobj.h"
#include "vorl/symbols.h"
#include "vorl/vardef.h"

class type_node;
class type_node_list;
class type_node_list_e;
class func_type;
class string_index;
class ptr_index;
class in_stream;
class out_stream;
class replacements;
class tree_block;
class file_set_entry;
class base_symtab;
class global_symtab;
class file_symtab;
class block_symtab;
class proc_symtab;

enum symtab_kinds {
    SYMTAB_GLOBAL = 0,
    SYMTAB_FILE = 1,
    SYMTAB_PROC = 2,
    SYMTAB_BLOCK = 3
};

/* First IDs of each range; the global range starts at 1. */
#define GLOBAL_ID_FIRST 1u
#define FILE_ID_FIRST 0x40000001u
#define PROC_ID_FIRST 0x60000001u

/* "g%u" up to 0x40000000, "f%u" (ID - 0x40000000) up to 0x60000000, "p%u"
 * (ID - 0x60000000) above. */
void print_id_number(FILE *f, unsigned id);

DECLARE_DLIST_CLASS(base_symtab_list, base_symtab *);

class base_symtab : public vorl_object {
private:
    sym_node_list *syms;        /* owned, with the symbols */
    var_def_list *defs;         /* owned, with the definitions */
    type_node_list *typs;       /* owned, with the types */
    base_symtab *par;           /* the enclosing table, or null; not owned */
    base_symtab_list *childs;   /* owned, with the child tables */
    char *nm;                   /* interned, or null */
    string_index *sym_name_index; /* owned: name -> owned sym_node_list* */
    ptr_index *def_index;       /* owned: var_sym* -> var_def* */
    ptr_index *sym_id_index;    /* owned: symbol ID -> sym_node* */
    ptr_index *type_id_index;   /* owned: type ID -> type_node* */
    /* Numbering resumes after these records: every symbol (type) up to
     * and including the record has an ID; null means from the head. The
     * global and file tables are numbered before each procedure is
     * written, and only what was appended since lacks IDs. Not owned. */
    sym_node_list_e *syms_numbered;
    type_node_list_e *typs_numbered;
    boolean destroying;         /* the destructor is running */
    symtab_kinds knd;           /* kind() as a field, so that the queries
                                   still answer while a table is being
                                   destroyed (when kind() cannot be called) */

    /* Refuses variable trees from a file that would loop or disagree. */
    void check_read_links(in_stream *is);

protected:
    /* Reads the next record of a table, which must be a mark. */
    instruction *read_mark(in_stream *is);

    unsigned next_sym_id;
    unsigned next_type_id;
    unsigned var_counter;

    base_symtab(const char *n, symtab_kinds k);

    /* The numbering loop shared by number_globals and number_locals:
     * symbols then types without ID get the next free counter values;
     * `message` is the assertion for a value already in use. */
    void number_contents(unsigned *next_sym, unsigned *next_type,
                         const char *message);

public:
    ~base_symtab() override;
    object_kinds object_kind() override { return SYMTAB_OBJ; }

    /* Virtual operations, in slot order. */
    virtual base_symtab *new_peer(const char *n) = 0;
    virtual symtab_kinds kind() = 0;
    virtual void add_sym(sym_node *s);
    virtual void print(FILE *f = stdout, int depth = 0) = 0;
    virtual void write(out_stream *os);
    virtual void read(in_stream *is);

    /* Queries. */
    boolean is_global() { return knd == SYMTAB_GLOBAL || knd == SYMTAB_FILE; }
    boolean is_file() { return knd == SYMTAB_FILE; }
    boolean is_block() { return knd == SYMTAB_BLOCK || knd == SYMTAB_PROC; }
    boolean is_proc() { return knd == SYMTAB_PROC; }
    base_symtab *parent() { return par; }
    sym_node_list *symbols() { return syms; }
    var_def_list *var_defs() { return defs; }
    base_symtab_list *children() { return childs; }
    type_node_list *types() { return typs; }
    char *name() { return nm; }
    void set_name(const char *n);
    /* Names of this table and its enclosing tables below file level,
     * outermost first, separated by "/"; "" for global and file tables.
     * A shared buffer that the next call overwrites. */
    char *chain_name();
    /* t is this table or one of its enclosing tables. Inline: every
     * reference written to a file asks it. */
    boolean is_ancestor(base_symtab *t)
    {
        for (base_symtab *s = this; s; s = s->par)
            if (s == t)
                return TRUE;
        return FALSE;
    }
    boolean is_visible(sym_node *s);
    boolean is_visible(type_node *t);

    /* Lookups; "up" continues in the enclosing tables, innermost first. */
    sym_node *lookup_sym(const char *n, sym_kinds k, boolean up = TRUE);
    var_sym *lookup_var(const char *n, boolean up = TRUE);
    sym_node *lookup_sym_id(unsigned i);
    type_node *lookup_type_id(unsigned i);
    type_node *lookup_type(type_node *t, boolean up = TRUE);
    var_def *lookup_var_def(var_sym *v);
    base_symtab *lookup_child(const char *n);

    /* Creation. */
    var_sym *new_var(type_node *t, const char *n);
    var_sym *new_unique_var(type_node *t, const char *base = nullptr);
    var_def *define_var(var_sym *v, int align);
    block_symtab *new_unique_child(const char *base = nullptr);

    /* Membership. */
    void add_child(base_symtab *t);
    void remove_child(base_symtab *t);
    void remove_sym(sym_node *s);
    void add_type(type_node *t);
    void remove_type(type_node *t);
    void add_def(var_def *d);
    void remove_def(var_def *d);
    type_node *install_type(type_node *t);
    boolean make_type_visible(type_node *t, boolean check = FALSE);

    /* Unique names where readers look them up; runs before every write. */
    void rename_duplicates();
    void print_contents(FILE *f, int depth);

    /* Cloning (exposed references). On a procedure table clone_helper
     * also maps the parameters. */
    void resolve_exposed_refs(replacements *r);
    base_symtab *clone_helper(replacements *r, boolean no_copy = FALSE);
    void add_contents_to_replacements(replacements *r);

    /* Change notifications from the held objects. */
    void register_name_change(sym_node *s, char *new_name);
    void register_sym_id_change(sym_node *s, unsigned new_id);
    void register_type_id_change(type_node *t, unsigned new_id);
    void register_def_sym_change(var_def *d, var_sym *new_var);
    /* Field setters without index work. */
    void set_sym_extern(sym_node *s, int b);
    void set_sym_id(sym_node *s, unsigned i);
};

class global_symtab : public base_symtab {
public:
    global_symtab(const char *n);
    ~global_symtab() override;

protected:
    global_symtab(const char *n, symtab_kinds k);

public:

    base_symtab *new_peer(const char *n) override;
    symtab_kinds kind() override { return SYMTAB_GLOBAL; }
    /* A variable without a definition is made external first. */
    void add_sym(sym_node *s) override;
    void print(FILE *f = stdout, int depth = 0) override;
    /* Numbers the table, then writes it. */
    void write(out_stream *os) override;

    proc_sym *lookup_proc(const char *n, boolean up = TRUE);
    proc_sym *new_proc(func_type *t, src_lang_type lang, const char *n);
    void number_globals();
    void predefine_types();
};

class file_symtab : public global_symtab {
private:
    file_set_entry *fset; /* not owned */

public:
    file_symtab(const char *n, file_set_entry *fse);
    ~file_symtab() override;

    base_symtab *new_peer(const char *n) override;
    symtab_kinds kind() override { return SYMTAB_FILE; }
    void print(FILE *f = stdout, int depth = 0) override;

    file_set_entry *fse() { return fset; }
};

class block_symtab : public base_symtab {
private:
    tree_block *blk; /* the block this table belongs to; not owned */

protected:
    unsigned label_counter;

public:
    block_symtab(const char *n);
    ~block_symtab() override;

protected:
    block_symtab(const char *n, symtab_kinds k);

public:

    base_symtab *new_peer(const char *n) override;
    symtab_kinds kind() override { return SYMTAB_BLOCK; }
    /* A variable is made not external first. */
    void add_sym(sym_node *s) override;
    void print(FILE *f = stdout, int depth = 0) override;
    void write(out_stream *os) override;
    void read(in_stream *is) override;

    tree_block *block() { return blk; }
    void set_block(tree_block *b) { blk = b; }

    label_sym *lookup_label(const char *n, boolean up = TRUE);
    label_sym *new_label(const char *n);
    label_sym *new_unique_label(const char *base = nullptr);
    void number_locals(unsigned *next_sym_idp, unsigned *next_type_idp);

    void find_exposed_refs(base_symtab *dst_scope, replacements *r);
};

class proc_symtab : public block_symtab {
private:
    sym_node_list *prms; /* owned list of the formal parameters */
    unsigned next_inum;  /* next instruction number; starts at 1 */

public:
    proc_symtab(const char *n);
    ~proc_symtab() override;

    base_symtab *new_peer(const char *n) override;
    symtab_kinds kind() override { return SYMTAB_PROC; }
    void print(FILE *f = stdout, int depth = 0) override;
    /* Numbers the procedure's tables, then writes them. */
    void write(out_stream *os) override;
    void read(in_stream *is) override;

    sym_node_list *params() { return prms; }
    unsigned instr_num() { return next_inum; }
    unsigned next_instr_num() { return next_inum++; }
    using block_symtab::number_locals;
    /* Numbers this table and its blocks from this table's counters. */
    void number_locals();
};

#endif /* VORL_SYMTAB_H */
