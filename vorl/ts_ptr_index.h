/* ts_ptr_index.h: a ptr_index that prints each pointer as text ("%p") and
 * keeps the texts in a tree_string_index (digits expected, lists of 4).
 *
 * Equal pointers are the same key; the null pointer is a valid key. The
 * index owns its entries, its inner string index and its buffer.
 *
 * The library only enters, looks up and removes; the trie matters only to
 * the development dumps, which show its order and shape. So the entries live
 * in an open-addressing table by key, and the trie is brought up to date
 * when a dump asks for it, by replaying every enter and removal made since
 * the last dump in the order they were made: the trie never merges or
 * shrinks a node on removal, so its shape depends on that history, not only
 * on the keys present. An entry of the trie used to cost a walk over the
 * key's text, a node or two and two hash-map nodes; symbol and type IDs are
 * entered for every symbol of every procedure written and looked up for
 * every operand read.
 */
#ifndef VORL_TS_PTR_INDEX_H
#define VORL_TS_PTR_INDEX_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "vorl/ptr_index.h"
#include "vorl/tree_string_index.h"

class ts_ptr_index : public ptr_index {
    /* A slot of the table: empty while entry is null. Each entry's back
     * pointer holds its key, so a removal finds its slot. */
    struct slot {
        const void *key;
        si_entry *entry;
    };
    slot *slots;              /* capacity slots, or null while nothing was entered; owned */
    size_t capacity;          /* zero or a power of two */
    size_t count;             /* entries in the table */

    /* What the trie has not yet been told, oldest first. */
    struct change {
        const void *key;
        void *data;
        bool entered;         /* an enter; otherwise a removal */
    };
    std::vector<change> pending;
    string_index *the_string_index;   /* a tree_string_index, made by the first dump; owned */
    char *buffer;                     /* 100 bytes for the key text; owned */

    static size_t home(const void *key, size_t capacity);
    size_t find_slot(const void *key) const;
    void grow();
    const char *key_text(const void *key);
    tree_string_index *trie();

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
