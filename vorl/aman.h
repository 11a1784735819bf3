/* aman.h: the annotation registry and the predefined annotation names.
 *
 * Every annotation name that may be written to a file is registered once
 * per run with an `annote_def` (flat data, an immediate list) or a
 * `struct_annote_def` (a structure with conversions to and from immediate
 * lists). The registry maps names, by their characters, through a
 * `tree_string_index`, and keeps the definitions in registration order in
 * `registration_list`, which owns them. The library's own names are the
 * `k_` globals, set by init_vorl_annotes in the order of their listing
 * below; they are interned, so they are compared by pointer.
 *
 * Relies on stringtable.h (interning) and string_index.h. Guarantees: a name
 * is registered at most once; registering it again ends the run.
 */
#ifndef VORL_AMAN_H
#define VORL_AMAN_H

#include <cstdio>

#include "vorl/misc.h"
#include "vorl/dlist.h"

class immed_list;
class vorl_object;
class string_index;

/* Conversions of a structured annotation's data. from: builds the structure
 * from a list it must not keep (its caller deletes it); obj is the object
 * that holds or will hold the annotation. to: a fresh list owned by the
 * caller. */
typedef void *(*cvt_from_imm_f)(char *name, immed_list *il, vorl_object *obj);
typedef immed_list *(*cvt_to_imm_f)(char *name, void *data);
typedef void (*ann_free_f)(void *data);
typedef void (*ann_print_f)(FILE *fp, char *name, void *data);

class annote_def {
protected:
    char *nm;    /* interned by the constructor; not owned */
    boolean out; /* annotations of this name are written to files */

public:
    annote_def(const char *n, boolean b);
    virtual ~annote_def() {}
    virtual boolean is_structured() { return FALSE; }

    char *name() { return nm; }
    boolean output() { return out; }
    void set_output(boolean b) { out = b; }
};

class struct_annote_def : public annote_def {
private:
    cvt_from_imm_f from_f; /* any of the four may be null, except to_f */
    cvt_to_imm_f to_f;     /*   when the name is output */
    ann_free_f free_f;
    ann_print_f pr_f;

public:
    struct_annote_def(const char *n, boolean b, cvt_from_imm_f f,
                      cvt_to_imm_f t, ann_free_f d, ann_print_f p);
    boolean is_structured() override { return TRUE; }

    cvt_from_imm_f from() { return from_f; }
    cvt_to_imm_f to() { return to_f; }
    ann_free_f free() { return free_f; }
    ann_print_f print() { return pr_f; }
};

DECLARE_DLIST_CLASS(annote_def_list, annote_def *);

/* Name -> annote_def*; owns nothing of the definitions. */
extern string_index *registered_annotes;
/* Every registered definition in order of registration; owns them. */
extern annote_def_list *registration_list;

void init_aman();
void free_aman();
/* Adds def under its name; a name registered before is a fatal error. */
void register_annote(annote_def *def);
/* The definition registered under name (by characters), or null. */
annote_def *lookup_annote(const char *name);
/* Registers the library's predefined names and sets the k_ globals. */
void init_vorl_annotes();

extern char *k_fill;
extern char *k_repeat_init;
extern char *k_multi_init;
extern char *k_enable_exceptions;
extern char *k_line;
extern char *k_reg_num;
extern char *k_fields;
extern char *k_call_by_ref;
extern char *k_orig_type;
extern char *k_common_block;
extern char *k_common_field;
extern char *k_common_shape;
extern char *k_history;
extern char *k_version_history;
extern char *k_source_file_name;
extern char *k_int_type;
extern char *k_float_type;
extern char *k_void_type;
extern char *k_ptr_type;
extern char *k_array_type;
extern char *k_func_type;
extern char *k_group_type;
extern char *k_struct_type;
extern char *k_union_type;
extern char *k_enum_type;
extern char *k_null_type;
extern char *k_const_type;
extern char *k_volatile_type;
extern char *k_call_by_ref_type;
extern char *k_is_big_endian;
extern char *k_char_is_signed;
extern char *k_addressable_size;
extern char *k_C_type_size;
extern char *k_C_type_align;
extern char *k_array_align;
extern char *k_struct_align;
extern char *k_ptr_diff_type;
extern char *k_base_symtab;
extern char *k_block_symtab;
extern char *k_proc_symtab;
extern char *k_var_counter;
extern char *k_label_counter;
extern char *k_next_inum;
extern char *k_next_sym_id;
extern char *k_next_type_id;
extern char *k_param;
extern char *k_symbols;
extern char *k_types;
extern char *k_var_defs;
extern char *k_sym_annotes;
extern char *k_type_annotes;
extern char *k_var_def_annotes;
extern char *k_labelsym;
extern char *k_procsym;
extern char *k_varsym;
extern char *k_var_def;
extern char *k_block;
extern char *k_for;
extern char *k_loop;
extern char *k_if;
extern char *k_list_end;
extern char *k_file_symtab_ptr;
extern char *k_proc_in_file;
extern char *k_file_num;
extern char *k_clone;

#endif /* VORL_AMAN_H */
