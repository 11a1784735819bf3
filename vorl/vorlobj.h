/* vorlobj.h: the root class of every IR object that can be stored in a file.
 *
 * A `vorl_object` has a kind (which derived family it belongs to) and an
 * ordered list of annotations. File set entries, tree nodes, instructions,
 * symbol tables, symbols, variable definitions and types all derive from
 * it. Relies on annote.h for the annotation classes; the list itself is
 * created lazily so that objects without annotations cost one null pointer.
 * The one annotation that most instructions read from a file carry, the
 * mark's "line" [line number][file name], is held in that word itself
 * until something asks for the list or changes it (see the field below):
 * every operation answers as it would with the list.
 * Guarantees: the object owns its list and, through it, every annotation
 * and the annotation's data; deleting the object frees them all.
 *
 * Annotations are found by name with a pointer comparison, so callers pass
 * the interned name (normally one of the k_ globals of aman.h).
 */
#ifndef VORL_VORLOBJ_H
#define VORL_VORLOBJ_H

#include <cstdint>
#include <cstdio>

#include "vorl/misc.h"
#include "vorl/pool.h"
#include "vorl/annote.h"

class immed;
class instruction;
class base_symtab;
class replacements;
class in_stream;
class out_stream;

enum object_kinds {
    FILE_OBJ = 0,   /* file_set_entry */
    TREE_OBJ = 1,   /* tree_node */
    INSTR_OBJ = 2,  /* instruction */
    SYMTAB_OBJ = 3, /* base_symtab */
    SYM_OBJ = 4,    /* sym_node */
    DEF_OBJ = 5,    /* var_def */
    TYPE_OBJ = 6    /* type_node */
};

class vorl_object {
private:
    /* Null until annotes() is first called; else either the list (owned),
     * or, with the low bit set, a lone flat annotation held in the word:
     * bit 1 clear, a "line" of an int and a string (the int in the high 32
     * bits, from bit 2 the index of the file name in a table of the names
     * seen); bit 1 set, one int under a name registered flat (the int in
     * the high 32 bits, from bit 2 the index of the name). See vorlobj.cc. */
    uintptr_t anl;

    boolean is_compact() const { return (anl & 1) != 0; }
    annote_list *list() const
    {
        return is_compact() ? nullptr : reinterpret_cast<annote_list *>(anl);
    }
    /* Turns the compact form into the list it stands for. */
    void expand();
    /* Holds (line, file) compact in an object without annotations; FALSE,
     * changing nothing, when they do not fit the word. */
    boolean set_compact(int line, char *file);
    /* Likewise one int under a name registered flat. */
    boolean set_compact_int(char *name, int value);

public:
    vorl_object() : anl(0) {}
    VORL_POOLED_OBJECT
    vorl_object(const vorl_object &) = delete;
    vorl_object &operator=(const vorl_object &) = delete;
    virtual ~vorl_object();

    virtual object_kinds object_kind() = 0;

    boolean is_file_obj() { return object_kind() == FILE_OBJ; }
    boolean is_tree_obj() { return object_kind() == TREE_OBJ; }
    boolean is_instr_obj() { return object_kind() == INSTR_OBJ; }
    boolean is_symtab_obj() { return object_kind() == SYMTAB_OBJ; }
    boolean is_sym_obj() { return object_kind() == SYM_OBJ; }
    boolean is_def_obj() { return object_kind() == DEF_OBJ; }
    boolean is_type_obj() { return object_kind() == TYPE_OBJ; }

    /* The list exists and holds at least one annotation. */
    boolean are_annotations();
    /* The list, created empty on first use. */
    annote_list *annotes();

    /* New annotation (name, data) at the end / at the front. `name` must be
     * interned; the annotation takes over `data`. */
    void append_annote(char *name, void *data = nullptr);
    void prepend_annote(char *name, void *data = nullptr);
    /* Replaces the first annotation named `name` in its place (deleting the
     * old one with its data), or appends when there is none. */
    void set_annote(char *name, void *data);
    /* Removes the first annotation named `name` and hands its data to the
     * caller; null when there is none. */
    void *get_annote(const char *name);
    /* The data of the first annotation named `name`, or null. */
    void *peek_annote(const char *name);
    /* As append_annote(name, new immed_list(immed(value))); an object with
     * no other annotation holds it in its own word. */
    void append_int_annote(char *name, int value);
    /* As append_annote(k_line, new immed_list(immed(line), immed(file)));
     * `file` must be interned. An object with no other annotation holds it
     * in its own word, as a mark read from a file does. */
    void append_line_annote(int line, char *file);
    /* Whether peek_annote(name) would give data, without building the list
     * a compact annotation stands for. */
    boolean has_annote(const char *name);
    /* When the annotation named `name` is held compact, its immediates (at
     * most two) go to values and their count is the result; 0 otherwise,
     * and then peek_annote answers. Builds nothing. */
    int peek_compact_immeds(const char *name, immed *values);

    /* The number of annotations whose names are registered for output. */
    int num_output_annotes();

    /* Reads the object's one annotation record into its list; a flat
     * "line" of an int and a string is held compact instead. */
    void read_lone_annote(in_stream *is, base_symtab *syms);
    /* The annotation count and records of a compact object, as writing the
     * list would give them; FALSE, writing nothing, for any other object. */
    boolean write_compact_annotes(out_stream *os);

    /* Moves every annotation, in order, to the end of mrk's list. */
    void annotes_to_mrk(instruction *mrk);
    /* Moves every annotation of mrk, in order, to the end of this list,
     * then converts the structured ones (convert_annotes). */
    void mrk_to_annotes(instruction *mrk);
    /* Turns the immediate lists of freshly read structured annotations into
     * their structures; only valid right after reading. */
    void convert_annotes();

    /* Appends to target a copy of each annotation with an immediate view. */
    void copy_annotes(vorl_object *target);
    /* Copies through the clone machinery of r; no_copy TRUE replaces this
     * object's annotations in place instead of appending to target. */
    void clone_annotes(vorl_object *target, replacements *r,
                       boolean no_copy = FALSE);
    /* Reports to r every symbol, type and definition the annotations'
     * immediates refer to that is not visible in dst_scope. */
    void find_annote_refs(base_symtab *dst_scope, replacements *r);

    /* For each annotation: a newline, depth levels of indentation, then
     * annote::print. */
    void print_annotes(FILE *fp = stdout, int depth = 0);
};

#endif /* VORL_VORLOBJ_H */
