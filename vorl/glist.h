/* glist.h: the singly linked intrusive list at the root of every list.
 *
 * A `glist` links records derived from `glist_e` through their `next_e`
 * field. It allocates nothing, keeps no count and owns its element records:
 * `erase` (and so the destructor) frees them, `clear` only forgets them.
 * What the records point to is never touched. Unlinking (`pop`, `remove`)
 * leaves the record's own link as it was; the caller frees or relinks it.
 * Faults are assertion failures (vorl/misc.h) that end the program.
 *
 * Element records have no virtual table. Lists whose records carry more than
 * the link (typed lists, association lists) free them through their own
 * `erase`, which their destructors call before this one runs.
 */
#ifndef VORL_GLIST_H
#define VORL_GLIST_H

#include "vorl/misc.h"
#include "vorl/pool.h"

class glist_e {
public:
    glist_e *next_e;   /* following record, null at the tail; not owned */

    glist_e() : next_e(nullptr) {}
    glist_e *next() const { return next_e; }
    VORL_POOLED_RECORD
};

class glist {
protected:
    glist_e *head_e;   /* first record (owned, with the rest of the chain) */
    glist_e *tail_e;   /* last record; null exactly when head_e is null */

public:
    glist() : head_e(nullptr), tail_e(nullptr) {}
    ~glist() { erase(); }
    VORL_POOLED_RECORD
    glist(const glist &) = delete;
    glist &operator=(const glist &) = delete;

    boolean is_empty() const { return head_e == nullptr; }
    glist_e *head() const { return head_e; }
    glist_e *tail() const { return tail_e; }

    glist_e *push(glist_e *e);
    glist_e *pop();
    glist_e *append(glist_e *e);
    glist_e *insert_before(glist_e *e, glist_e *pos);
    glist_e *insert_after(glist_e *e, glist_e *pos);
    glist_e *remove(glist_e *e);

    void clear() { head_e = tail_e = nullptr; }
    void erase();

    /* Whole-list splices: every element of `l` moves here, `l` is left
     * empty. A null `pos` appends (insert_before) or pushes (insert_after). */
    void grab_from(glist *l);
    void push(glist *l);
    void append(glist *l);
    void insert_before(glist *l, glist_e *pos);
    void insert_after(glist *l, glist_e *pos);

    int count() const;
    boolean contains(const glist_e *e) const;
    glist_e *operator[](int ndx) const;
};

/* Fetches the successor before handing out an element, so the element just
 * returned may be unlinked or freed inside the loop. */
class glist_iter {
protected:
    glist_e *cur;   /* what the last step returned; not owned */
    glist_e *nxt;   /* what the next step returns; not owned */

public:
    glist_iter() : cur(nullptr), nxt(nullptr) {}
    glist_iter(const glist *l) { reset(l); }

    void reset(const glist *l)
    {
        cur = nullptr;
        nxt = l ? l->head() : nullptr;
    }
    void set(glist_e *e) { nxt = e; }
    boolean is_empty() const { return nxt == nullptr; }
    glist_e *step();
    glist_e *peek() const { return nxt; }
    glist_e *cur_elem() const { return cur; }
};

#endif /* VORL_GLIST_H */
