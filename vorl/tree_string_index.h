/* tree_string_index.h: a compressed character trie implementing string_index.
 *
 * Four node kinds spell the keys: a run of characters shared by every key
 * below (substring), a short sorted list of branches, a table of branches
 * indexed directly by character, and a leaf. A key's entry sits on the node
 * reached after its last character; the empty key is an entry of the root.
 * Characters are ordered as signed 8-bit values, so bytes with the high bit
 * set sort before the printable ones. A branch list holding `list_size`
 * branches turns into a table when it must grow; a table starts with the
 * expected character range and widens when a character falls outside it.
 * Removal never merges or shrinks lists and tables.
 *
 * The index owns its nodes and entries (each node owns its children); the
 * data of the entries is the caller's. Faults are assertion failures.
 * The node classes are private to tree_string_index.cc.
 */
#ifndef VORL_TREE_STRING_INDEX_H
#define VORL_TREE_STRING_INDEX_H

#include <cstdio>

#include "vorl/string_index.h"

enum tsi_node_kind {
    TSI_SUBSTRING = 0,
    TSI_CHAR_LIST = 1,
    TSI_CHAR_TABLE = 2,
    TSI_LEAF = 3
};

class tsi_node;

/* Prints an entry's data for development_dump. */
typedef void (*string_index_dump_f)(FILE *fp, void *data);

class tree_string_index : public string_index {

    tsi_node *root_node;           /* null when empty; owned */
    unsigned long the_list_size;   /* branch-list capacity, at least 2 */
    char the_expected_lower;       /* range of a new branch table */
    char the_expected_upper;

    tsi_node *follow_prefix_match(const char *s, size_t *prefix_length) const;
    tsi_node *new_branch(const char *rest, si_entry *new_entry);
    void replace_node(tsi_node *the_node, tsi_node *replacement);
    void put_in_place_of(tsi_node *the_node, tsi_node *replacement);
    void destroy_entries(tsi_node *the_node);

public:
    tree_string_index(char expected_lower = ' ', char expected_upper = '~',
                      unsigned long list_size = 4);
    ~tree_string_index();
    tree_string_index(const tree_string_index &) = delete;
    tree_string_index &operator=(const tree_string_index &) = delete;

    si_entry *enter(const char *s, void *data = nullptr) override;
    si_entry *lookup_entry(const char *s) override;
    boolean exists(const char *s) override;
    void *lookup(const char *s) override;
    void remove_entry(si_entry *e) override;

    /* Development listings; the library itself never calls them. */
    void development_dump(FILE *fp, string_index_dump_f node_func = nullptr);
    void development_internals_dump(FILE *fp);
    void development_stats_dump(FILE *fp);
};

#endif /* VORL_TREE_STRING_INDEX_H */
