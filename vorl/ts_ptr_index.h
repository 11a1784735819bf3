/* ts_ptr_index.h: a ptr_index that prints each pointer as text ("%p") and
 * keeps the texts in a tree_string_index (digits expected, lists of 4).
 *
 * Equal pointers are the same key; the null pointer is a valid key. The
 * index owns its inner string index, its buffer and, through the inner
 * index, its entries.
 *
 * The trie holds the entries and gives the dumps their order and shape;
 * beside it a hash map from each key to its entry (and back, for removal)
 * answers lookups. Symbol and type IDs are looked up for every operand read,
 * in every enclosing table, and a walk over the key's text costs several
 * times a hash probe.
 */
#ifndef VORL_TS_PTR_INDEX_H
#define VORL_TS_PTR_INDEX_H

#include <cstdint>
#include <cstdio>
#include <unordered_map>

#include "vorl/ptr_index.h"
#include "vorl/tree_string_index.h"

class ts_ptr_index : public ptr_index {
    string_index *the_string_index;   /* a tree_string_index; owned */
    char *buffer;                     /* 100 bytes for the key text; owned */
    struct key_hash {
        size_t operator()(const void *p) const
        {
            return static_cast<size_t>((reinterpret_cast<uintptr_t>(p) * 0x9E3779B97F4A7C15ull) >> 32);
        }
    };
    /* The entries of the trie by key, and the key of each; not owned. */
    std::unordered_map<const void *, si_entry *, key_hash> by_key;
    std::unordered_map<const si_entry *, const void *, key_hash> key_of;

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
