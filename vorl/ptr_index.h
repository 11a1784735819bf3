/* ptr_index.h: the abstract map from pointer keys to untyped data.
 *
 * The same contract as vorl/string_index.h with `void*` keys compared by
 * value; entries are the same `si_entry` records.
 */
#ifndef VORL_PTR_INDEX_H
#define VORL_PTR_INDEX_H

#include "vorl/string_index.h"

class ptr_index {
protected:
    si_entry *create_entry(void *data) { return new si_entry(data); }
    void destroy_entry(si_entry *e) { delete e; }

public:
    virtual ~ptr_index() {}

    virtual si_entry *enter(const void *key, void *data = nullptr) = 0;
    virtual si_entry *lookup_entry(const void *key) = 0;
    virtual boolean exists(const void *key) = 0;
    virtual void *lookup(const void *key) = 0;
    virtual void remove_entry(si_entry *e) = 0;

    void *get_back_pointer(const si_entry *e) const { return e->back_pointer; }
    void set_back_pointer(si_entry *e, void *p) { e->back_pointer = p; }
};

#endif /* VORL_PTR_INDEX_H */
