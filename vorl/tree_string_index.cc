/* tree_string_index.cc: the character trie behind string_index.
 *
 * Node classes live here; the index alone creates, links and deletes them.
 * Every node owns its children (deleting a node deletes its subtree); the
 * index owns the entries and deletes them itself. A node's `parent_node`
 * and `parent_index` always describe where its parent holds it, and an
 * entry's back pointer always names the node holding it: the node
 * operations assert both.
 */
#include "vorl/tree_string_index.h"

#include <cstring>
#include <string>

/* Characters are ordered as signed 8-bit values whatever `char` is. */
static inline int char_order(char c)
{
    // A byte 0xE9 gives -23 and so sorts before 'a' (97), on platforms with signed or unsigned
    // plain char alike. Comparing raw chars instead would order lists differently from one
    // platform to another.
    return (int)(signed char)c;
}

class tsi_substring;
class tsi_char_list;
class tsi_char_table;

// Base of the four node kinds. Code that holds a plain tsi_node pointer switches on kind() and
// casts statically, so kind() must name the real class. The entry hangs on the base because a key
// can end at a node of whichever kind.
class tsi_node {
    // Protected access from a derived class reaches only objects of that class. The friendship
    // lets the branch classes read `parent_node` through a plain tsi_node pointer, as their
    // assertions do.
    friend class tsi_substring;
    friend class tsi_char_list;
    friend class tsi_char_table;

    si_entry *the_entry;   /* entry of the key ending here, or null; the
                              index owns it */

protected:
    tsi_node *parent_node; /* null for the root and for detached nodes */
    char parent_index;     /* character under which a branch table holds us */

    /* Links a detached child below `this`. */
    void adopt(tsi_node *child, char index)
    {
        child->parent_node = this;
        child->parent_index = index;
    }
    static void orphan(tsi_node *child)
    {
        // Clearing the parent matters beyond tidiness: the attaching operations assert a null
        // `parent_node`, so a child must be orphaned before it can be linked elsewhere.
        child->parent_node = nullptr;
        child->parent_index = 0;
    }

public:
    tsi_node() : the_entry(nullptr), parent_node(nullptr), parent_index(0) {}
    // Virtual because parents delete their children through tsi_node pointers. `the_entry` is not
    // released here, so an entry has to be dropped or destroyed before its node goes.
    virtual ~tsi_node() {}
    virtual tsi_node_kind kind() const = 0;

    tsi_node *parent() const { return parent_node; }
    si_entry *base_entry() const { return the_entry; }

    void set_entry(tree_string_index *the_tsi, si_entry *new_entry)
    {
        // An entry moving between nodes must first be dropped from the old one, which clears the
        // back pointer tested here. The previous value of `the_entry` is overwritten, so the
        // receiving node must hold no entry yet.
        vorl_assert(the_tsi->get_back_pointer(new_entry) == NULL);
        the_entry = new_entry;
        the_tsi->set_back_pointer(new_entry, this);
    }
    si_entry *drop_entry(tree_string_index *the_tsi)
    {
        // Returns null when no key ends here. Otherwise both directions of the link are cut and
        // the caller becomes responsible for the entry.
        si_entry *old = the_entry;
        if (old != nullptr) {
            vorl_assert(the_tsi->get_back_pointer(the_entry) == this);
            the_tsi->set_back_pointer(old, nullptr);
            the_entry = nullptr;
        }
        return old;
    }

    /* Makes `replacement` (detached, or null to remove us) take our place in
     * our parent; we end up detached. */
    void replace_in_parent(tsi_node *replacement);
};

class tsi_substring : public tsi_node {
    // Null-terminated, so strlen recovers the length. That works because keys are C strings and
    // cannot contain a zero byte themselves.
    char *the_chars;       /* owned, new[] */
    tsi_node *the_child;   /* owned */

public:
    tsi_substring(const char *chars, size_t count, tsi_node *init_child)
        : the_chars(new char[count + 1]), the_child(init_child)
    {
        vorl_assert((init_child == NULL) || (init_child->parent_node == NULL));
        memcpy(the_chars, chars, count);
        the_chars[count] = 0;
        if (init_child != nullptr)
            adopt(init_child, 0);
    }
    ~tsi_substring()
    {
        delete the_child;
        delete[] the_chars;
    }
    tsi_node_kind kind() const override { return TSI_SUBSTRING; }

    const char *chars() const { return the_chars; }
    tsi_node *child() const { return the_child; }
    void set_child(tsi_node *new_child)
    {
        vorl_assert((new_child == NULL) || (new_child->parent_node == NULL));
        // The previous child is neither orphaned nor deleted here, so a caller replacing one
        // detaches it first.
        the_child = new_child;
        if (new_child != nullptr)
            adopt(new_child, 0);
    }
    tsi_node *detach_child()
    {
        // Ownership passes to the caller. Once the slot is null, deleting this substring leaves
        // the old child alive, which is what splitting a substring relies on.
        tsi_node *old = the_child;
        the_child = nullptr;
        if (old != nullptr)
            orphan(old);
        return old;
    }
};

class tsi_char_list : public tsi_node {
    unsigned long table_size;   /* capacity */
    // Only the first `num_entries` slots of both arrays hold values. The rest are uninitialised,
    // so loops must stop here and not at `table_size`.
    unsigned long num_entries;  /* branches in use, sorted by character */
    tsi_node **the_children;    /* owned array of owned children */
    char *the_chars;            /* owned array */

public:
    tsi_char_list(unsigned long capacity)
        : table_size(capacity), num_entries(0),
          the_children(new tsi_node *[capacity]), the_chars(new char[capacity])
    {
    }
    ~tsi_char_list()
    {
        for (unsigned long i = 0; i < num_entries; i++)
            delete the_children[i];
        delete[] the_children;
        delete[] the_chars;
    }
    tsi_node_kind kind() const override { return TSI_CHAR_LIST; }

    unsigned long count() const { return num_entries; }
    unsigned long size() const { return table_size; }
    tsi_node *child(unsigned long child_num) const
    {
        vorl_assert(child_num < num_entries);
        return the_children[child_num];
    }
    char char_num(unsigned long child_num) const
    {
        vorl_assert(child_num < num_entries);
        return the_chars[child_num];
    }
    void insert_child(unsigned long child_num, char c, tsi_node *new_child)
    {
        // The caller chooses the position and must keep the characters in ascending char_order;
        // nothing here checks the order. Capacity must also be tested beforehand, as the arrays
        // never grow.
        vorl_assert(child_num <= num_entries);
        vorl_assert(num_entries < table_size);
        vorl_assert((new_child == NULL) || (new_child->parent_node == NULL));
        // Runs from the end down so that each slot is copied before it is overwritten. Inserting
        // 'b' at 1 into a, c, d moves d to 3, then c to 2, and leaves slot 1 free.
        for (unsigned long i = num_entries; i > child_num; i--) {
            the_children[i] = the_children[i - 1];
            the_chars[i] = the_chars[i - 1];
        }
        the_children[child_num] = new_child;
        the_chars[child_num] = c;
        num_entries++;
        adopt(new_child, c);
    }
    /* Unlinks branch `child_num`, closing the gap. */
    tsi_node *remove_child(unsigned long child_num)
    {
        vorl_assert(child_num < num_entries);
        // The caller owns the returned child. Branches after it move down one position, so indexes
        // held from before the call are stale; removing the last branch moves nothing.
        tsi_node *old = the_children[child_num];
        for (unsigned long i = child_num + 1; i < num_entries; i++) {
            the_children[i - 1] = the_children[i];
            the_chars[i - 1] = the_chars[i];
        }
        num_entries--;
        orphan(old);
        return old;
    }
    void set_child(unsigned long child_num, tsi_node *new_child)
    {
        vorl_assert(child_num < num_entries);
        vorl_assert((new_child == NULL) || (new_child->parent_node == NULL));
        // The branch keeps its character and its position, so the sort order is unaffected. The
        // old child is only detached, and deleting it is left to the caller.
        orphan(the_children[child_num]);
        the_children[child_num] = new_child;
        adopt(new_child, the_chars[child_num]);
    }
    unsigned long index_of(const tsi_node *the_child) const
    {
        // Searches by pointer, since a child's position changes as its siblings come and go. A
        // result equal to count() means the node is not a child of this list.
        for (unsigned long i = 0; i < num_entries; i++)
            if (the_children[i] == the_child)
                return i;
        return num_entries;
    }
};

class tsi_char_table : public tsi_node {
    // Slot i stands for the character whose char_order is that of `first_char` plus i. A null slot
    // means no key continues with that character.
    tsi_node **the_children;   /* owned array, one slot per character of
                                  first_char..last_char; owned children */
    char first_char;
    char last_char;

    unsigned long width() const
    {
        // Both ends count, so ' ' to '~' (32 to 126) gives 95 slots. The subtraction is done on
        // ints and the full range of -128 to 127 yields 256 without overflow.
        return (unsigned long)(char_order(last_char) - char_order(first_char) + 1);
    }

public:
    tsi_char_table(char lower_c, char upper_c)
        : the_children(nullptr), first_char(lower_c), last_char(upper_c)
    {
        int init_lower = char_order(lower_c);
        int init_upper = char_order(upper_c);
        vorl_assert(init_lower <= init_upper);
        // Allocated in the body because members are initialised in declaration order, with
        // `the_children` first: width() in its initialiser would read the two bounds before they
        // were set. The trailing parentheses make every slot start as null.
        the_children = new tsi_node *[width()]();
    }
    ~tsi_char_table()
    {
        for (unsigned long i = 0; i < width(); i++)
            delete the_children[i];
        delete[] the_children;
    }
    tsi_node_kind kind() const override { return TSI_CHAR_TABLE; }

    char lower() const { return first_char; }
    char upper() const { return last_char; }
    unsigned long places() const { return width(); }
    boolean in_range(char c) const
    {
        return char_order(c) >= char_order(first_char) &&
               char_order(c) <= char_order(last_char);
    }
    tsi_node *child(char c) const
    {
        // A character outside the range is simply an absent branch, so searches need no range test
        // of their own.
        if (!in_range(c))
            return nullptr;
        return the_children[char_order(c) - char_order(first_char)];
    }
    /* Puts `new_child` (or null) under `c`, widening the range to reach it. */
    void set_child(char c, tsi_node *new_child)
    {
        vorl_assert((new_child == NULL) || (new_child->parent_node == NULL));
        if (!in_range(c)) {
            // Only the end that `c` lies beyond moves. Adding '\n' (10) to ' '..'~' gives the
            // range 10 to 126, a new width of 117 and a shift of 22, so the old slot 0 lands in
            // slot 22.
            char new_first = char_order(c) < char_order(first_char) ? c : first_char;
            char new_last = char_order(c) > char_order(last_char) ? c : last_char;
            unsigned long new_width =
                (unsigned long)(char_order(new_last) - char_order(new_first) + 1);
            tsi_node **wider = new tsi_node *[new_width]();
            unsigned long shift = (unsigned long)(char_order(first_char) - char_order(new_first));
            // width() must still describe the old array here, which is why the bounds are updated
            // only after the copy. The moved children need no change, as their `parent_index`
            // records a character and not a slot number.
            for (unsigned long i = 0; i < width(); i++)
                wider[i + shift] = the_children[i];
            delete[] the_children;
            the_children = wider;
            first_char = new_first;
            last_char = new_last;
        }
        // Taken after the widening, because both the array and the offset may just have changed. A
        // child already in the slot is detached and not deleted, so the caller must still hold a
        // pointer to it.
        tsi_node *&slot = the_children[char_order(c) - char_order(first_char)];
        if (slot != nullptr)
            orphan(slot);
        slot = new_child;
        if (new_child != nullptr)
            adopt(new_child, c);
    }
};

class tsi_leaf : public tsi_node {
public:
    tsi_leaf() {}
    tsi_node_kind kind() const override { return TSI_LEAF; }
};

void tsi_node::replace_in_parent(tsi_node *replacement)
{
    // The root has no parent and is handled by put_in_place_of. Each case keeps the parent in a
    // local, because `parent_node` becomes null as soon as this node is detached.
    vorl_assert(parent_node != NULL);
    switch (parent_node->kind()) {
    case TSI_SUBSTRING: {
        tsi_substring *par_substring = static_cast<tsi_substring *>(parent_node);
        vorl_assert(par_substring->child() == this);
        // Must come before set_child, which would otherwise overwrite the slot and leave this node
        // still pointing at its former parent.
        par_substring->detach_child();
        par_substring->set_child(replacement);
        break;
    }
    case TSI_CHAR_LIST: {
        tsi_char_list *par_char_list = static_cast<tsi_char_list *>(parent_node);
        // A list is searched by pointer, while the table case goes straight to the slot through
        // `parent_index`.
        unsigned long child_num = par_char_list->index_of(this);
        vorl_assert(child_num < par_char_list->count());
        // A list keeps no null children, so removal closes the gap, whereas a table slot can just
        // become null.
        if (replacement != nullptr)
            par_char_list->set_child(child_num, replacement);
        else
            par_char_list->remove_child(child_num);
        break;
    }
    case TSI_CHAR_TABLE: {
        tsi_char_table *par_char_table = static_cast<tsi_char_table *>(parent_node);
        vorl_assert(par_char_table->child(parent_index) == this);
        // set_child takes the character by value. That matters because it orphans this node,
        // zeroing `parent_index`, before it passes the same character on to the replacement.
        par_char_table->set_child(parent_index, replacement);
        break;
    }
    case TSI_LEAF:
        vorl_fail_message(("tsi_node::replace_in_parent - a leaf has no children"));
    }
}

tree_string_index::tree_string_index(char expected_lower, char expected_upper,
                                     unsigned long list_size)
    : root_node(nullptr), the_list_size(list_size),
      the_expected_lower(expected_lower), the_expected_upper(expected_upper)
{
    // Splitting a substring puts two branches into a new list at once, so a smaller capacity would
    // fail in insert_child. The expected range is not checked until a table is built from it.
    vorl_assert(list_size >= 2);
}

void tree_string_index::destroy_entries(tsi_node *the_node)
{
    if (the_node == nullptr)
        return;
    // The entry is unlinked first and destroyed afterwards, while the node itself stays in place
    // for the walk. destroy_entry receives null for a node that carries no entry.
    destroy_entry(the_node->drop_entry(this));
    switch (the_node->kind()) {
    case TSI_SUBSTRING:
        destroy_entries(static_cast<tsi_substring *>(the_node)->child());
        break;
    case TSI_CHAR_LIST: {
        tsi_char_list *list = static_cast<tsi_char_list *>(the_node);
        for (unsigned long i = 0; i < list->count(); i++)
            destroy_entries(list->child(i));
        break;
    }
    case TSI_CHAR_TABLE: {
        tsi_char_table *table = static_cast<tsi_char_table *>(the_node);
        // The counter is an int because the upper bound may be 127: a signed 8-bit counter could
        // never exceed it and the loop would not end.
        for (int c = char_order(table->lower()); c <= char_order(table->upper()); c++)
            destroy_entries(table->child((char)c));
        break;
    }
    case TSI_LEAF:
        break;
    }
}

tree_string_index::~tree_string_index()
{
    // Entries go first, since reaching them needs the nodes alive. Deleting the root then frees
    // the whole tree through the node destructors.
    destroy_entries(root_node);
    delete root_node;
}

tsi_node *tree_string_index::follow_prefix_match(const char *s, size_t *prefix_length) const
{
    // Descends while whole steps match and reports how many characters of `s` they used. With
    // "car" and "cat" stored as "ca" above a list of r and t, "cab" stops at the list with 2 used.
    // The result is null only for an empty index; lookup_entry and enter both interpret the
    // stopping point.
    size_t used = 0;
    tsi_node *n = root_node;
    while (n != nullptr && s[used] != 0) {
        tsi_node *next = nullptr;
        switch (n->kind()) {
        case TSI_SUBSTRING: {
            tsi_substring *sub = static_cast<tsi_substring *>(n);
            size_t len = strlen(sub->chars());
            // A substring is passed whole or not at all. On a partial match `used` stays at the
            // substring's start, and enter measures the common part again.
            if (strncmp(s + used, sub->chars(), len) == 0) {
                used += len;
                next = sub->child();
            }
            break;
        }
        case TSI_CHAR_LIST: {
            tsi_char_list *list = static_cast<tsi_char_list *>(n);
            unsigned long i = 0;
            // The list is sorted, so the scan can stop at the first character that is not smaller
            // than the wanted one. That position holds either the match or proof that there is
            // none.
            while (i < list->count() && char_order(list->char_num(i)) < char_order(s[used]))
                i++;
            if (i < list->count() && list->char_num(i) == s[used]) {
                used++;
                next = list->child(i);
            }
            break;
        }
        case TSI_CHAR_TABLE: {
            tsi_node *child = static_cast<tsi_char_table *>(n)->child(s[used]);
            if (child != nullptr) {
                used++;
                next = child;
            }
            break;
        }
        case TSI_LEAF:
            break;
        }
        if (next == nullptr)
            break;
        n = next;
    }
    *prefix_length = used;
    return n;
}

/* A new leaf carrying `new_entry`, below a substring holding `rest` unless
 * `rest` is empty. */
tsi_node *tree_string_index::new_branch(const char *rest, si_entry *new_entry)
{
    // The caller must attach the returned node. For an empty rest the leaf itself is returned,
    // already carrying an entry; otherwise the returned substring has none, which lets enter give
    // it the entry of a leaf it replaces.
    tsi_leaf *leaf = new tsi_leaf;
    leaf->set_entry(this, new_entry);
    if (*rest == 0)
        return leaf;
    return new tsi_substring(rest, strlen(rest), leaf);
}

/* Puts `replacement` where `the_node` is (in its parent or as the root);
 * `the_node` is left detached. */
void tree_string_index::put_in_place_of(tsi_node *the_node, tsi_node *replacement)
{
    vorl_assert(the_node != NULL);
    // A null parent is taken to mean the root, and the assertion catches a detached node passed by
    // mistake. `replacement` may be null, which empties the index when the root is replaced.
    if (the_node->parent() == nullptr) {
        vorl_assert(root_node == the_node);
        root_node = replacement;
    } else {
        the_node->replace_in_parent(replacement);
    }
}

/* `replacement` takes the place and the entry of `the_node`, which no longer
 * has children and is deleted. */
void tree_string_index::replace_node(tsi_node *the_node, tsi_node *replacement)
{
    put_in_place_of(the_node, replacement);
    // The entry must leave the old node before the new one takes it, because set_entry asserts a
    // null back pointer. `replacement` must arrive without an entry of its own, as it would be
    // overwritten.
    si_entry *old_entry = the_node->drop_entry(this);
    if (old_entry != nullptr)
        replacement->set_entry(this, old_entry);
    delete the_node;
}

si_entry *tree_string_index::enter(const char *the_string, void *data)
{
    vorl_assert(the_string != NULL);
    size_t prefix_length;
    // The walk finds the deepest node that matches, and the kind of that node decides how the rest
    // of the key is attached. A key already present returns null, changes nothing and leaves
    // `data` unused.
    tsi_node *reached = follow_prefix_match(the_string, &prefix_length);
    if (reached == nullptr) {
        si_entry *new_entry = create_entry(data);
        root_node = new_branch(the_string, new_entry);
        return new_entry;
    }
    const char *rest = the_string + prefix_length;
    // The key ends exactly at an existing node, so no node is created. This happens for "ca" when
    // "car" and "cat" are stored: the list below "ca" receives the entry.
    if (*rest == 0) {
        if (reached->base_entry() != nullptr)
            return nullptr;
        si_entry *new_entry = create_entry(data);
        reached->set_entry(this, new_entry);
        return new_entry;
    }

    // From here the key is known to be new and `rest` holds at least one character, so creating
    // the entry cannot be wasted on a duplicate.
    si_entry *new_entry = create_entry(data);
    switch (reached->kind()) {
    case TSI_SUBSTRING: {
        tsi_substring *old_sub = static_cast<tsi_substring *>(reached);
        const char *old_chars = old_sub->chars();
        size_t old_count = strlen(old_chars);
        size_t match_length = 0;
        // Measures the common start of `rest` and the substring. It cannot cover the whole
        // substring, since follow_prefix_match would then have moved past it.
        while (rest[match_length] != 0 && rest[match_length] == old_chars[match_length])
            match_length++;
        vorl_assert(match_length < old_count);
        vorl_assert(old_chars[match_length] != 0);
        // Detached so that the old child can be linked under a new node and survives the deletion
        // of `old_sub` in replace_node.
        tsi_node *old_child = old_sub->detach_child();
        tsi_node *replacement;
        // The texts diverge, so a list is needed. Adding "cat" to "car" gives match_length 2: "ca"
        // stays as a substring above a list with r and t. The list holds the differing characters,
        // so both remainders start one further on; here the old one is empty and its child hangs
        // directly under r.
        if (rest[match_length] != 0) {
            tsi_node *old_branch =
                match_length == old_count - 1
                    ? old_child
                    : new tsi_substring(old_chars + match_length + 1,
                                        old_count - match_length - 1, old_child);
            tsi_node *added = new_branch(rest + match_length + 1, new_entry);
            tsi_char_list *list = new tsi_char_list(the_list_size);
            char old_c = old_chars[match_length];
            char new_c = rest[match_length];
            if (char_order(old_c) < char_order(new_c)) {
                list->insert_child(0, old_c, old_branch);
                list->insert_child(1, new_c, added);
            } else {
                list->insert_child(0, new_c, added);
                list->insert_child(1, old_c, old_branch);
            }
            // With no common start, as for "dog" against "car", the list itself takes the
            // substring's place. This avoids a substring of no characters.
            replacement = match_length == 0
                              ? (tsi_node *)list
                              : new tsi_substring(old_chars, match_length, list);
        } else {
            // The new key ends inside the substring, as "ca" does in "cat". The substring is cut
            // in two, "ca" above "t", and the entry goes on the lower part, the node reached after
            // the key's last character. `match_length` is at least 1 here because `rest` is not
            // empty.
            tsi_substring *tail_part = new tsi_substring(
                old_chars + match_length, old_count - match_length, old_child);
            tail_part->set_entry(this, new_entry);
            replacement = new tsi_substring(old_chars, match_length, tail_part);
        }
        // Deletes `old_sub` and with it the buffer `old_chars` points into, so every new substring
        // must have copied its characters by now. An entry on the old substring belongs to the key
        // ending before its characters, so it moves to the topmost new node.
        replace_node(old_sub, replacement);
        break;
    }
    case TSI_CHAR_LIST: {
        tsi_char_list *the_tsi_char_list = static_cast<tsi_char_list *>(reached);
        char c = rest[0];
        tsi_node *added = new_branch(rest + 1, new_entry);
        // With the default capacity of 4, the fifth distinct character triggers the change to a
        // table.
        if (the_tsi_char_list->count() >= the_tsi_char_list->size()) {
            tsi_char_table *table = new tsi_char_table(the_expected_lower, the_expected_upper);
            // Taken from the end so that remove_child has nothing to shift. Each child must leave
            // the list before the table adopts it, and the list must be empty before replace_node
            // deletes it. Characters outside the expected range widen the table as they arrive.
            for (unsigned long i = the_tsi_char_list->count(); i > 0; i--) {
                char moved_c = the_tsi_char_list->char_num(i - 1);
                table->set_child(moved_c, the_tsi_char_list->remove_child(i - 1));
            }
            vorl_assert(the_tsi_char_list->count() == 0);
            table->set_child(c, added);
            replace_node(the_tsi_char_list, table);
        } else {
            // Finds the sorted position. `c` itself cannot be in the list, or the walk would have
            // followed that branch.
            unsigned long i = 0;
            while (i < the_tsi_char_list->count() &&
                   char_order(the_tsi_char_list->char_num(i)) <= char_order(c))
                i++;
            the_tsi_char_list->insert_child(i, c, added);
        }
        break;
    }
    case TSI_CHAR_TABLE: {
        tsi_char_table *the_tsi_char_table = static_cast<tsi_char_table *>(reached);
        // The walk stopped here because this slot is empty or lies outside the range, so set_child
        // displaces nothing.
        vorl_assert(the_tsi_char_table->child(the_string[prefix_length]) == NULL);
        the_tsi_char_table->set_child(rest[0], new_branch(rest + 1, new_entry));
        break;
    }
    case TSI_LEAF:
        // A leaf cannot have children, so it gives way to a substring. Adding "cart" after "car"
        // puts "t" with a new leaf where the old leaf was, and the substring inherits the entry of
        // "car".
        replace_node(reached, new_branch(rest, new_entry));
        break;
    }
    return new_entry;
}

si_entry *tree_string_index::lookup_entry(const char *the_string)
{
    vorl_assert(the_string != NULL);
    size_t prefix_length;
    tsi_node *reached = follow_prefix_match(the_string, &prefix_length);
    // Using up the whole string is not enough for a hit: the node reached may exist only as a
    // branching point, and then its entry is null.
    if (reached == nullptr || the_string[prefix_length] != 0)
        return nullptr;
    return reached->base_entry();
}

boolean tree_string_index::exists(const char *s)
{
    return lookup_entry(s) != nullptr;
}

void *tree_string_index::lookup(const char *s)
{
    // Null is returned both for a missing key and for a key entered with null data; exists() tells
    // the two apart.
    si_entry *e = lookup_entry(s);
    return e == nullptr ? nullptr : e->data_value();
}

void tree_string_index::remove_entry(si_entry *the_entry)
{
    vorl_assert(the_entry != NULL);
    // The back pointer leads straight to the node, so the key is neither needed nor searched for.
    tsi_node *back_pointer = static_cast<tsi_node *>(get_back_pointer(the_entry));
    vorl_assert(back_pointer != NULL);
    vorl_assert(back_pointer->base_entry() == the_entry);
    back_pointer->drop_entry(this);
    // A node of another kind still has its place in the tree and just loses its entry. A list or
    // table stays even when its last branch is removed, and enter can fill it again.
    if (back_pointer->kind() == TSI_LEAF) {
        /* Climb the chain of substrings that lead only to this leaf. */
        tsi_node *base_node = back_pointer;
        // Stops below a list or table, at the root, or at a substring where a shorter key ends.
        // Removing "cart" beside "car" climbs from the leaf to "t", which carries the entry of
        // "car".
        while (base_node->parent() != nullptr &&
               base_node->parent()->kind() == TSI_SUBSTRING) {
            base_node = base_node->parent();
            if (base_node->base_entry() != nullptr)
                break;
        }
        vorl_assert(base_node != NULL);
        si_entry *kept = base_node->drop_entry(this);
        tsi_node *replacement = nullptr;
        // The shorter key must survive, so its entry moves to a fresh leaf in place of the chain.
        // If there is none, the whole chain goes; after the last key of a single chain the root
        // becomes null.
        if (kept != nullptr) {
            replacement = new tsi_leaf;
            replacement->set_entry(this, kept);
        }
        put_in_place_of(base_node, replacement);
        // Deletes the climbed substrings together with the leaf, as each owns the next.
        // `back_pointer` is invalid afterwards.
        delete base_node;
    }
    destroy_entry(the_entry);
}

/* Shared walk of the two listings: `internals` adds a line per node. */
static void dump_subtree(FILE *fp, tsi_node *n, std::string &key, int level,
                         string_index_dump_f node_func, boolean internals)
{
    // Ends the recursion at unused table slots, which the loop below passes in without testing.
    if (n == nullptr)
        return;
    if (internals) {
        fprintf(fp, "%*s", 8 + 2 * level, "");
        switch (n->kind()) {
        case TSI_SUBSTRING:
            fprintf(fp, "sub <\"%s\">\n", static_cast<tsi_substring *>(n)->chars());
            break;
        case TSI_CHAR_LIST:
            fprintf(fp, "list[%lu]\n", static_cast<tsi_char_list *>(n)->count());
            break;
        case TSI_CHAR_TABLE: {
            tsi_char_table *t = static_cast<tsi_char_table *>(n);
            fprintf(fp, "table['%c'..'%c']\n", t->lower(), t->upper());
            break;
        }
        case TSI_LEAF:
            fprintf(fp, "leaf\n");
            break;
        }
    }
    si_entry *e = n->base_entry();
    if (e != nullptr) {
        // `key` holds the path down to this node without the node's own characters, which is
        // exactly the key whose entry sits here. Printing before descending lists a key ahead of
        // its longer extensions.
        fprintf(fp, "    (%p) \"%s\":", (void *)e, key.c_str());
        if (node_func != nullptr)
            node_func(fp, e->data_value());
        else
            fprintf(fp, " [%p]", e->data_value());
        fprintf(fp, "\n");
    }
    switch (n->kind()) {
    case TSI_SUBSTRING: {
        tsi_substring *sub = static_cast<tsi_substring *>(n);
        size_t old_len = key.size();
        key += sub->chars();
        dump_subtree(fp, sub->child(), key, level + 1, node_func, internals);
        // `key` is one buffer shared by the whole recursion, so each level must restore its length
        // before returning.
        key.resize(old_len);
        break;
    }
    case TSI_CHAR_LIST: {
        tsi_char_list *list = static_cast<tsi_char_list *>(n);
        for (unsigned long i = 0; i < list->count(); i++) {
            key.push_back(list->char_num(i));
            dump_subtree(fp, list->child(i), key, level + 1, node_func, internals);
            key.pop_back();
        }
        break;
    }
    case TSI_CHAR_TABLE: {
        tsi_char_table *table = static_cast<tsi_char_table *>(n);
        for (int c = char_order(table->lower()); c <= char_order(table->upper()); c++) {
            key.push_back((char)c);
            dump_subtree(fp, table->child((char)c), key, level + 1, node_func, internals);
            key.pop_back();
        }
        break;
    }
    case TSI_LEAF:
        break;
    }
}

void tree_string_index::development_dump(FILE *fp, string_index_dump_f node_func)
{
    if (root_node == nullptr) {
        fprintf(fp, "  <empty>\n");
        return;
    }
    std::string key;
    dump_subtree(fp, root_node, key, 0, node_func, FALSE);
}

void tree_string_index::development_internals_dump(FILE *fp)
{
    if (root_node == nullptr) {
        fprintf(fp, "  <empty>\n");
        return;
    }
    std::string key;
    dump_subtree(fp, root_node, key, 0, nullptr, TRUE);
}

namespace {
// Totals for one walk. The zero initialisers matter, since gather_stats only ever adds to them.
struct tsi_stats {
    unsigned long entries = 0, substrings = 0, substring_chars = 0;
    unsigned long lists = 0, list_places = 0, list_used = 0;
    unsigned long tables = 0, table_places = 0, table_used = 0;
    unsigned long leaves = 0;
};
}

static void gather_stats(const tsi_node *n, unsigned long list_size, tsi_stats &st)
{
    if (n == nullptr)
        return;
    if (n->base_entry() != nullptr)
        st.entries++;
    switch (n->kind()) {
    case TSI_SUBSTRING: {
        const tsi_substring *sub = static_cast<const tsi_substring *>(n);
        st.substrings++;
        st.substring_chars += strlen(sub->chars());
        gather_stats(sub->child(), list_size, st);
        break;
    }
    case TSI_CHAR_LIST: {
        const tsi_char_list *list = static_cast<const tsi_char_list *>(n);
        st.lists++;
        // Every list is created with the index's own capacity, so `list_size` stands for
        // list->size().
        st.list_places += list_size;
        st.list_used += list->count();
        for (unsigned long i = 0; i < list->count(); i++)
            gather_stats(list->child(i), list_size, st);
        break;
    }
    case TSI_CHAR_TABLE: {
        const tsi_char_table *table = static_cast<const tsi_char_table *>(n);
        st.tables++;
        st.table_places += table->places();
        for (int c = char_order(table->lower()); c <= char_order(table->upper()); c++) {
            const tsi_node *child = table->child((char)c);
            if (child != nullptr)
                st.table_used++;
            gather_stats(child, list_size, st);
        }
        break;
    }
    case TSI_LEAF:
        st.leaves++;
        break;
    }
}

static double percent(unsigned long used, unsigned long places)
{
    // The test avoids dividing by zero when there are no lists or tables. Three places used out of
    // four give 75.0.
    return places == 0 ? 0.0 : 100.0 * (double)used / (double)places;
}

void tree_string_index::development_stats_dump(FILE *fp)
{
    tsi_stats st;
    // A null root adds nothing, so an empty index prints zeros and needs no case of its own.
    gather_stats(root_node, the_list_size, st);
    unsigned long nodes = st.substrings + st.lists + st.tables + st.leaves;
    // An estimate from fixed weights per node, place and entry, not a measurement. An empty index
    // comes to the constant 16.
    unsigned long memory = st.substring_chars + 8 * st.entries + 25 * st.substrings +
                           32 * st.lists + 5 * st.list_places + 24 * st.tables +
                           4 * st.table_places + 16 * st.leaves + 16;
    fprintf(fp, "    entries:                   %20lu\n", st.entries);
    fprintf(fp, "    substring nodes:           %20lu\n", st.substrings);
    fprintf(fp, "    substring characters:      %20lu\n", st.substring_chars);
    fprintf(fp, "    list nodes:                %20lu\n", st.lists);
    fprintf(fp, "    list places:               %20lu\n", st.list_places);
    fprintf(fp, "    list places used:          %20lu (%5.1f%%)\n", st.list_used,
            percent(st.list_used, st.list_places));
    fprintf(fp, "    table nodes:               %20lu\n", st.tables);
    fprintf(fp, "    table places:              %20lu\n", st.table_places);
    fprintf(fp, "    table places used:         %20lu (%5.1f%%)\n", st.table_used,
            percent(st.table_used, st.table_places));
    fprintf(fp, "    leaf nodes:                %20lu\n", st.leaves);
    fprintf(fp, "    total nodes:               %20lu\n", nodes);
    fprintf(fp, "    total entries:             %20lu\n", st.entries);
    fprintf(fp, "    estimated memory (bytes):  %20lu\n", memory);
}
