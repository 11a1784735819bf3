/* ts_ptr_index.h: a ptr_index that prints each pointer as text ("%p") and
 * keeps the texts in a tree_string_index (digits expected, lists of 4).
 *
 * Equal pointers are the same key; the null pointer is a valid key. The
 * index owns its inner string index, its buffer and, through the inner
 * index, its entries.
 */
#ifndef VORL_TS_PTR_INDEX_H
#define VORL_TS_PTR_INDEX_H

#include <cstdio>

#include "vorl/ptr_index.h"
#include "vorl/tree_string_index.h"

class ts_ptr_index : public ptr_index {
    string_index *the_string_index;   /* a tree_string_index; owned */
    char *buffer;                     /* 100 bytes for the key text; owned */

    const char *key_text(const void *key);

public:
    ts_ptr_index();
    ~ts_ptr_index();
    ts_ptr_index(const ts_ptr_index &) = delete;
    ts_ptr_index &operator=(const ts_ptr_index &) = delete;

    si_entry *enter(const void *key, void *data = nullptr) override;
    si_entry *lookup_entry(const void *key) override;
    boolean exists(const void *key) override;
    void *lookup(const void *key) override;
    void remove_entry(si_entry *e) override;

    void development_dump(FILE *fp, string_index_dump_f node_func = nullptr);
    void development_internals_dump(FILE *fp);
    void development_stats_dump(FILE *fp);
};

#endif /* VORL_TS_PTR_INDEX_H */
