/* types.h: the type model of the representation.
 *
 * Every value has a type, and types are annotated objects of their own,
 * owned and numbered by a symbol table and referred to by that number in
 * files. Below the abstract `type_node` there are seven classes: base types
 * (integers, floats, void), enumerations, pointers, arrays, functions,
 * aggregates (groups, structures, unions) and modifiers (const, volatile,
 * call-by-reference, null). Types point to other types, so they form a
 * graph, possibly cyclic through aggregates; aggregates and enumerations are
 * the only named types and the only ones compared by identity.
 *
 * Relies on vorlobj.h (the annotated root class) and dlist.h (the typed
 * list); symbol tables, symbols, immediates, streams and `replacements` are
 * only pointed to here. Sizes and offsets are in bits; the model computes no
 * alignment. Guarantees: a type owns only the arrays of its function
 * arguments, fields or members; component types, names (interned in
 * `lexicon`) and bound variables belong to others. Every operation that
 * follows component types terminates on any graph that check_type_cycles
 * accepts: cycles must pass through an aggregate.
 */
#ifndef VORL_TYPES_H
#define VORL_TYPES_H

#include <cstdio>

#include "vorl/misc.h"
#include "vorl/dlist.h"
#include "vorl/vorlobj.h"

class annote;
class base_symtab;
class var_sym;
class in_stream;
class out_stream;
class replacements;
class immed_list;

enum type_ops {
    TYPE_INT = 0,
    TYPE_FLOAT = 1,
    TYPE_VOID = 2,
    TYPE_PTR = 3,
    TYPE_ARRAY = 4,
    TYPE_FUNC = 5,
    TYPE_GROUP = 6,
    TYPE_STRUCT = 7,
    TYPE_UNION = 8,
    TYPE_ENUM = 9,
    TYPE_CONST = 10,
    TYPE_VOLATILE = 11,
    TYPE_CALL_BY_REF = 12,
    TYPE_NULL = 13
};

class type_node;
DECLARE_DLIST_CLASS(type_node_list, type_node *);

class type_node : public vorl_object {
protected:
    type_ops oper;      /* TYPE_VOID after default construction */
    base_symtab *table; /* the owning symbol table; null while in none */
    unsigned id;        /* number in the table; 0 while unnumbered */

    /* The rule every class starts from: same operator and same annotations. */
    boolean is_same_base(type_node *t);
    /* Copies the annotations of this type onto result; returns result. */
    type_node *finish_clone(type_node *result);

public:
    /* Annotations agree pairwise by name and, where the first has an
     * immediate-list view, by equal views. */
    boolean same_annotes(type_node *t);

    type_node();
    ~type_node() override;

    /* Virtual operations in slot order. */
    object_kinds object_kind() override { return TYPE_OBJ; }
    virtual void print_helper(FILE *fp, int depth);
    /* Pops the record's leading ID and checks it against this type's. */
    virtual void cvt_from_annote(annote *an, base_symtab *syms);
    /* A new annotation (the caller's) holding this type's record. */
    virtual annote *cvt_to_annote() = 0;
    virtual type_node *clone_internal() = 0;
    virtual int size() = 0;
    virtual boolean is_const();
    virtual boolean is_volatile();
    virtual boolean is_call_by_ref();
    virtual unsigned num_ref_types();
    virtual type_node *ref_type(unsigned num);
    virtual void set_ref_type(unsigned num, type_node *t);
    virtual type_node *unqual();
    virtual boolean is_same(type_node *t);
    virtual boolean compatible(type_node *t) = 0;
    /* Shallow: same class, operator and components; no annotations, no
     * table, no ID. */
    virtual type_node *copy() = 0;

    type_ops op() { return oper; }
    base_symtab *parent() { return table; }
    unsigned type_id() { return id; }
    void set_op(type_ops o) { oper = o; }
    /* For symbol tables only: they keep their ID indexes in step. */
    void set_parent(base_symtab *st) { table = st; }
    void set_type_id(unsigned i) { id = i; }
    /* Tells the owning table of the change to 0, then clears the ID. */
    void clear_type_id();

    boolean is_modifier();
    boolean is_base();
    boolean is_ptr() { return oper == TYPE_PTR; }
    boolean is_array() { return oper == TYPE_ARRAY; }
    boolean is_func() { return oper == TYPE_FUNC; }
    boolean is_struct();
    boolean is_enum() { return oper == TYPE_ENUM; }
    boolean is_named();
    /* Looks at unqual(): INT, FLOAT, PTR or ENUM. */
    boolean is_scalar();

    /* The first modifier with operator o along the chain of modifiers that
     * starts at this type, or null when a non-modifier comes first. */
    type_node *find_modifier(type_ops o);
    /* A pointer to this type, installed in this type's table when it has
     * one (which may give back an equal pointer already there). */
    type_node *ptr_to();

    boolean operator==(type_node &t) { return is_same(&t); }
    boolean operator!=(type_node &t) { return !is_same(&t); }

    /* Deep copy: components cloned, annotations copied. */
    type_node *clone() { return clone_internal(); }
    /* The type paired with this one in r (oldtypes -> newtypes), or this. */
    type_node *clone_helper(replacements *r);

    /* TYPE: [type id] */
    static type_node *read(in_stream *is, base_symtab *syms);
    void write(out_stream *os);
    /* This type may be referred to from write_scope. */
    void write_check();
    /* An empty type of the class the record's name selects, with its
     * operator and its ID (the ID stays in the record). */
    static type_node *scan_from_annote(annote *an);
    /* Appends this type's own ID to an's immediates. */
    void cvt_to_annote_base(annote *an);

    /* "t:" and the ID, e.g. t:g12. */
    void print(FILE *fp = stdout);
    /* print, then " (" operator letter "." size ")", e.g. t:g3 (i.32). */
    void print_abbrev(FILE *fp = stdout);
    /* One line: id, kind word, the class's details, annotations. */
    void print_full(FILE *fp = stdout, int depth = 0);
};

/* Checking of types just read from a file. Every failure is a fatal error
 * (exit status 1) naming the file.
 *
 * check_type_record: the shape of one type record (the annotation as read,
 * before scan_from_annote): the leading ID and every count, string and
 * integer where the record layout puts them, and exactly as many immediates
 * as the counts call for. Records with names that are not type kinds are
 * left for scan_from_annote to refuse.
 *
 * check_type_cycles: after every record of a table has been converted, the
 * types must not reach themselves through modifiers, pointers, arrays or
 * functions alone (only a path through a group, structure or union may
 * lead back), and such chains must not be nested deeper than
 * max_type_nesting, so that size(), unqual(), is_same() and compatible()
 * end and stay within the stack. */
void check_type_record(annote *an, const char *file_name);
void check_type_cycles(type_node_list *types, const char *file_name);
const unsigned max_type_nesting = 4096;

class modifier_type : public type_node {
protected:
    type_node *typ; /* the modified type; not owned */

public:
    modifier_type();
    modifier_type(type_ops o, type_node *t);

    void print_helper(FILE *fp, int depth) override;
    void cvt_from_annote(annote *an, base_symtab *syms) override;
    annote *cvt_to_annote() override;
    type_node *clone_internal() override;
    int size() override;
    boolean is_const() override;
    boolean is_volatile() override;
    boolean is_call_by_ref() override;
    unsigned num_ref_types() override { return 1; }
    type_node *ref_type(unsigned num) override;
    void set_ref_type(unsigned num, type_node *t) override;
    type_node *unqual() override;
    boolean is_same(type_node *t) override;
    boolean compatible(type_node *t) override;
    modifier_type *copy() override;

    type_node *base() { return typ; }
    void set_base(type_node *t) { typ = t; }
    modifier_type *clone() { return (modifier_type *)clone_internal(); }
};

class base_type : public type_node {
protected:
    int sz;      /* size in bits */
    boolean sgn; /* signed */

public:
    base_type();
    /* o must be INT, FLOAT, VOID or ENUM; floats are always signed and
     * void never. */
    base_type(type_ops o, int s, boolean b = TRUE);

    void print_helper(FILE *fp, int depth) override;
    void cvt_from_annote(annote *an, base_symtab *syms) override;
    annote *cvt_to_annote() override;
    type_node *clone_internal() override;
    int size() override { return sz; }
    boolean is_same(type_node *t) override;
    boolean compatible(type_node *t) override;
    base_type *copy() override;

    boolean is_signed() { return sgn; }
    void set_size(int s) { sz = s; }
    void set_signed(boolean b) { sgn = b; }
    base_type *clone() { return (base_type *)clone_internal(); }
};

class enum_type : public base_type {
protected:
    char *my_name;  /* interned; may be null */
    unsigned nvals; /* number of members */
    char **names;   /* owned array of nvals interned member names */
    int *vals;      /* owned array of nvals member values */

    void check_member(unsigned n);
    void resize(unsigned n);

public:
    enum_type();
    enum_type(const char *nm, int s, boolean b, unsigned n);
    ~enum_type() override;

    void print_helper(FILE *fp, int depth) override;
    void cvt_from_annote(annote *an, base_symtab *syms) override;
    annote *cvt_to_annote() override;
    type_node *clone_internal() override;
    boolean is_same(type_node *t) override;
    boolean compatible(type_node *t) override;
    enum_type *copy() override;

    char *name() { return my_name; }
    unsigned num_values() { return nvals; }
    char *member(unsigned n);
    int value(unsigned n);
    void set_name(const char *nm);
    /* Growing keeps the members and adds unnamed ones of value 0;
     * shrinking only lowers the count. */
    void set_num_values(unsigned n);
    void set_member(unsigned n, const char *nm);
    /* Checks that v fits the enumeration's size and signedness. */
    void set_value(unsigned n, int v);
    /* Index of the first member with that value / name, or (unsigned)-1. */
    unsigned find_member_by_value(int v);
    unsigned find_member_by_name(const char *nm);
    enum_type *clone() { return (enum_type *)clone_internal(); }
};

class ptr_type : public type_node {
protected:
    type_node *ref; /* the referent; not owned */

public:
    ptr_type();
    ptr_type(type_node *r);

    void print_helper(FILE *fp, int depth) override;
    void cvt_from_annote(annote *an, base_symtab *syms) override;
    annote *cvt_to_annote() override;
    type_node *clone_internal() override;
    /* The target machine's pointer size. */
    int size() override;
    unsigned num_ref_types() override { return 1; }
    type_node *ref_type(unsigned num) override;
    void set_ref_type(unsigned num, type_node *t) override;
    boolean is_same(type_node *t) override;
    boolean compatible(type_node *t) override;
    ptr_type *copy() override;

    type_node *ref_type() { return ref; }
    void set_ref_type(type_node *r) { ref = r; }
    ptr_type *clone() { return (ptr_type *)clone_internal(); }
};

/* An array bound, held by value: a constant, a variable that holds the
 * bound (not owned), or unknown. */
class array_bound {
private:
    boolean is_cnst;
    union {
        int cnst;
        var_sym *var;
    } u;

public:
    array_bound() : is_cnst(FALSE) { u.var = nullptr; }
    array_bound(int c) : is_cnst(TRUE) { u.cnst = c; }
    array_bound(var_sym *v) : is_cnst(FALSE) { u.var = v; }
    /* Reads the two immediates of a bound from the front of iml, resolving
     * a variable in syms. */
    array_bound(immed_list *iml, base_symtab *syms);

    boolean is_constant() { return is_cnst; }
    boolean is_variable() { return !is_cnst && (u.var != nullptr); }
    boolean is_unknown() { return !is_cnst && (u.var == nullptr); }
    int constant();
    var_sym *variable();

    boolean operator==(const array_bound &b) const;
    boolean operator!=(const array_bound &b) const { return !(*this == b); }

    /* The value, the variable's printed form, or "*". */
    void print(FILE *fp = stdout);
    /* BOUND: [1 (i)][value (i)] | [0 (i)][variable's sym id (u)] |
     *        [0 (i)][0 (u)] */
    void add_to_immeds(immed_list *iml);
};

extern array_bound unknown_bound;

class array_type : public type_node {
protected:
    type_node *elemt;  /* element type; not owned */
    array_bound low;   /* inclusive */
    array_bound uppr;  /* inclusive */

public:
    array_type();
    array_type(type_node *elem, array_bound lb = array_bound(),
               array_bound ub = array_bound());

    void print_helper(FILE *fp, int depth) override;
    void cvt_from_annote(annote *an, base_symtab *syms) override;
    annote *cvt_to_annote() override;
    type_node *clone_internal() override;
    /* (upper - lower + 1) * element size with constant bounds, else 0. */
    int size() override;
    unsigned num_ref_types() override { return 1; }
    type_node *ref_type(unsigned num) override;
    void set_ref_type(unsigned num, type_node *t) override;
    boolean is_same(type_node *t) override;
    boolean compatible(type_node *t) override;
    array_type *copy() override;

    type_node *elem_type() { return elemt; }
    array_bound lower_bound() { return low; }
    array_bound upper_bound() { return uppr; }
    void set_elem_type(type_node *t) { elemt = t; }
    void set_lower_bound(array_bound b) { low = b; }
    void set_upper_bound(array_bound b) { uppr = b; }
    boolean are_bounds_unknown();
    array_type *clone() { return (array_type *)clone_internal(); }
};

class func_type : public type_node {
protected:
    type_node *ret;    /* return type; not owned */
    unsigned nargs;    /* number of arguments */
    type_node **argts; /* owned array of argument types (not owned) */
    boolean vargs;     /* takes further arguments */
    boolean arg_info;  /* the argument list is known */

    void check_arg(unsigned n);

public:
    func_type();
    /* Unknown argument list. */
    func_type(type_node *r);
    func_type(type_node *r, unsigned n, boolean varargs, boolean know_args);
    /* No arguments, known list. */
    func_type(boolean varargs, type_node *r);
    func_type(type_node *r, type_node *arg, boolean varargs = FALSE);
    func_type(type_node *r, type_node *arg1, type_node *arg2,
              boolean varargs = FALSE);
    func_type(type_node *r, type_node *arg1, type_node *arg2,
              type_node *arg3, boolean varargs = FALSE);
    func_type(type_node *r, type_node *arg1, type_node *arg2,
              type_node *arg3, type_node *arg4, boolean varargs = FALSE);
    func_type(type_node *r, type_node *arg1, type_node *arg2,
              type_node *arg3, type_node *arg4, type_node *arg5,
              boolean varargs = FALSE);
    ~func_type() override;

    void print_helper(FILE *fp, int depth) override;
    void cvt_from_annote(annote *an, base_symtab *syms) override;
    annote *cvt_to_annote() override;
    type_node *clone_internal() override;
    int size() override { return 0; }
    /* 0 is the return type, k is argument k - 1. */
    unsigned num_ref_types() override { return nargs + 1; }
    type_node *ref_type(unsigned num) override;
    void set_ref_type(unsigned num, type_node *t) override;
    boolean is_same(type_node *t) override;
    boolean compatible(type_node *t) override;
    func_type *copy() override;

    type_node *return_type() { return ret; }
    boolean args_known() { return arg_info; }
    unsigned num_args() { return nargs; }
    type_node *arg_type(unsigned n);
    boolean has_varargs() { return vargs; }
    void set_return_type(type_node *r) { ret = r; }
    void set_args_known() { arg_info = TRUE; }
    /* No arguments, no varargs, list unknown. */
    void set_args_unknown();
    /* TRUE also marks the list known. */
    void set_varargs(boolean b);
    /* Non-zero n marks the list known; growing adds null argument types,
     * shrinking only lowers the count. */
    void set_num_args(unsigned n);
    void set_arg_type(unsigned n, type_node *t);
    func_type *clone() { return (func_type *)clone_internal(); }
};

class struct_type : public type_node {
protected:
    char *my_name;     /* interned; may be null */
    int sz;            /* size in bits */
    unsigned ntypes;   /* number of fields */
    type_node **types; /* owned array of field types (not owned) */
    char **names;      /* owned array of interned field names */
    int *offsets;      /* owned array of field offsets */

    void check_field(unsigned n);

public:
    struct_type();
    /* o must be GROUP, STRUCT or UNION; n empty fields. */
    struct_type(type_ops o, int s, const char *nm, unsigned n);
    ~struct_type() override;

    void print_helper(FILE *fp, int depth) override;
    void cvt_from_annote(annote *an, base_symtab *syms) override;
    annote *cvt_to_annote() override;
    /* Deep copy; a field path that leads back to this structure leads to
     * the new one (a "!clone!" annotation marks the structure meanwhile). */
    type_node *clone_internal() override;
    int size() override { return sz; }
    unsigned num_ref_types() override { return ntypes; }
    type_node *ref_type(unsigned num) override;
    void set_ref_type(unsigned num, type_node *t) override;
    boolean is_same(type_node *t) override;
    boolean compatible(type_node *t) override;
    struct_type *copy() override;

    char *name() { return my_name; }
    unsigned num_fields() { return ntypes; }
    char *field_name(unsigned n);
    type_node *field_type(unsigned n);
    int offset(unsigned n);
    void set_size(int s) { sz = s; }
    void set_name(const char *nm);
    /* Growing adds empty fields, shrinking only lowers the count. */
    void set_num_fields(unsigned n);
    void set_field_name(unsigned n, const char *nm);
    void set_field_type(unsigned n, type_node *t);
    void set_offset(unsigned n, int o);
    /* Index of the first field with that name, or (unsigned)-1. */
    unsigned find_field_by_name(const char *nm);
    /* The field nearest below or at off (lowest number on ties), with the
     * distance in left; num_fields() and left untouched when none. */
    unsigned find_field_by_offset(int off, int &left);
    struct_type *clone() { return (struct_type *)clone_internal(); }
};

/* The predefined types, set by global_symtab::predefine_types. Several may
 * denote the same type. type_error is never set. */
extern type_node *type_error;
extern type_node *type_v0;
extern type_node *type_s8;
extern type_node *type_s16;
extern type_node *type_s32;
extern type_node *type_s64;
extern type_node *type_u8;
extern type_node *type_u16;
extern type_node *type_u32;
extern type_node *type_u64;
extern type_node *type_f32;
extern type_node *type_f64;
extern type_node *type_f128;
extern type_node *type_void;
extern type_node *type_ptr;
extern type_node *type_char;
extern type_node *type_signed_char;
extern type_node *type_unsigned_char;
extern type_node *type_signed_short;
extern type_node *type_unsigned_short;
extern type_node *type_signed;
extern type_node *type_unsigned;
extern type_node *type_signed_long;
extern type_node *type_unsigned_long;
extern type_node *type_signed_longlong;
extern type_node *type_unsigned_longlong;
extern type_node *type_ptr_diff;
extern type_node *type_float;
extern type_node *type_double;
extern type_node *type_longdouble;

#endif /* VORL_TYPES_H */
