/* annote.h: annotations, the named data that IR objects carry.
 *
 * An `annote` is an interned name plus data. For a flat annotation the data
 * is an `immed_list`; for a structured one it is any structure, converted to
 * and from an immediate list by the functions registered with its name
 * (aman.h). Every decision that depends on the name's registration
 * (freeing, writing, printing, the immediate view) looks the name up in the
 * registry each time; nothing of the registration is cached here.
 *
 * Relies on dlist.h for the typed list, and on the registry, immediates and
 * streams in the implementation. Guarantees: an annotation owns its data
 * while its name is registered and frees it on deletion; an annotation with
 * an unregistered name frees nothing and is never written.
 */
#ifndef VORL_ANNOTE_H
#define VORL_ANNOTE_H

#include <cstdio>

#include "vorl/misc.h"
#include "vorl/dlist.h"

class immed_list;
struct immed_dataonly;
class in_stream;
class out_stream;
class base_symtab;
class vorl_object;

/* When set, structured annotations print as their immediate lists instead
 * of through their own print functions. */
extern boolean _vorl_flat_annotes;

class annote {
private:
    char *nm; /* interned in lexicon; not owned */
    void *dt; /* owned while nm is registered: immed_list* (flat) or the
                 structure (structured) */

    /* The rest of a record whose name and count are read: first the nread
     * immediates already read, then (with_tag) the value of a record
     * whose tag byte is read, then the records left of the count. */
    annote(char *name, int count, const immed_dataonly *read, int nread,
           boolean with_tag, char tag, in_stream *is, base_symtab *syms);
    /* The count of a record's immediates; a negative one ends the run. */
    static int read_immed_count(in_stream *is, const char *name);
    void read_data(char *name, int count, const immed_dataonly *read,
                   int nread, boolean with_tag, char tag, in_stream *is,
                   base_symtab *syms);

public:
    /* Stores n and d as given; a null d for a registered flat name becomes
     * a new empty immed_list. */
    annote(char *n, void *d = nullptr);
    /* Reads an annotation record; names never registered are registered on
     * the spot, as flat output annotations, so they survive a rewrite. */
    annote(in_stream *is, base_symtab *syms);
    /* Reads an annotation record as the constructor above does, except
     * two shapes of a name registered flat: a "line" record of an int and
     * a string, and any record of one int. Nothing is built for those:
     * the name goes to *name, the int to *value, the string (null for the
     * one-int shape) to *file, and the result is null. */
    static annote *read_unless_compact(in_stream *is, base_symtab *syms,
                                       char **name, int *value, char **file);
    annote(const annote &) = delete;
    annote &operator=(const annote &) = delete;
    ~annote();
    VORL_POOLED_RECORD

    char *name() { return nm; }
    void *data() { return dt; }
    void set_name(char *n) { nm = n; }
    void set_data(void *d) { dt = d; }

    /* The data as an immediate list: null when the name is unregistered;
     * the owned list itself when flat; a fresh list owned by the caller
     * (or null without a conversion) when structured. */
    immed_list *immeds();
    /* Sets the data from iml: flat takes iml itself, structured converts it
     * (iml stays the caller's). The old data is not freed. */
    void set_immeds(immed_list *iml, vorl_object *obj);
    boolean is_structured();

    /* Writes the record; writes nothing for names not output. */
    void write(out_stream *os);
    void print(FILE *fp = stdout);
};

DECLARE_DLIST_CLASSES(annote_list_base, annote_list_e, annote_list_iter,
                      annote *);

/* The annotations of one object, in order. Owns the annotations: deleting
 * the list deletes each of them. */
class annote_list : public annote_list_base {
public:
    annote_list() {}
    ~annote_list();

    /* Unlinks the first annotation named `name` (by pointer) and hands it to
     * the caller; null when there is none. */
    annote *get_annote(const char *name);
    /* The first annotation named `name`, left in place; or null. */
    annote *peek_annote(const char *name);
};

#endif /* VORL_ANNOTE_H */
