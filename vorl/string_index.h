/* string_index.h: the abstract map from text keys to untyped data.
 *
 * Implementations (vorl/tree_string_index.h) hand out an `si_entry` per key.
 * An entry remembers where in the implementation it lives (its back pointer),
 * so `remove_entry` needs no search. The index owns its entries; the data
 * they carry belongs to the caller.
 */
#ifndef VORL_STRING_INDEX_H
#define VORL_STRING_INDEX_H

#include "vorl/misc.h"

class si_entry {
    friend class string_index;
    friend class ptr_index;

    void *the_data;       /* the caller's value; not owned */
    void *back_pointer;   /* the implementation's node holding this entry,
                             null while in none; not owned */

    si_entry(void *data) : the_data(data), back_pointer(nullptr) {}
    ~si_entry() {}

public:
    void *data_value() const { return the_data; }
};

class string_index {
protected:
    si_entry *create_entry(void *data) { return new si_entry(data); }
    void destroy_entry(si_entry *e) { delete e; }

public:
    virtual ~string_index() {}

    /* A new entry for `s`, or null (and no change) when `s` has one. */
    virtual si_entry *enter(const char *s, void *data = nullptr) = 0;
    virtual si_entry *lookup_entry(const char *s) = 0;
    virtual boolean exists(const char *s) = 0;
    /* The data of the entry for `s`, or null when there is none. */
    virtual void *lookup(const char *s) = 0;
    /* Removes and deletes an entry of this index. */
    virtual void remove_entry(si_entry *e) = 0;

    void *get_back_pointer(const si_entry *e) const { return e->back_pointer; }
    void set_back_pointer(si_entry *e, void *p) { e->back_pointer = p; }
};

#endif /* VORL_STRING_INDEX_H */
