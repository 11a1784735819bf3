/* alist.h: association lists, small maps from pointer keys to pointers.
 *
 * `alist` is searched from the head; `enter` pushes, so a new entry hides an
 * older one with the same key until it is removed. `amtflist` has the same
 * operations but moves every entry it finds to the front. Keys are compared
 * by pointer value. A list owns its `alist_e` records, never the keys or
 * values. A failed `lookup` is an assertion failure naming the key.
 */
#ifndef VORL_ALIST_H
#define VORL_ALIST_H

#include "vorl/glist.h"
#include "vorl/mtflist.h"

class alist_e : public glist_e {
public:
    void *key;    /* not owned */
    void *info;   /* not owned */

    alist_e(void *k, void *i) : key(k), info(i) {}
    alist_e *next() const { return static_cast<alist_e *>(next_e); }
};

class alist : public glist {
public:
    alist() {}
    ~alist() { erase(); }

    alist_e *head() const { return static_cast<alist_e *>(head_e); }
    alist_e *tail() const { return static_cast<alist_e *>(tail_e); }
    alist_e *push(alist_e *e) { return static_cast<alist_e *>(glist::push(e)); }
    alist_e *pop() { return static_cast<alist_e *>(glist::pop()); }
    alist_e *remove(alist_e *e) { return static_cast<alist_e *>(glist::remove(e)); }

    alist_e *enter(void *k, void *i);
    alist_e *search(const void *k) const;
    void *lookup(const void *k) const;
    /* On success stores the value through `i` unless `i` is null. */
    boolean exists(const void *k, void **i = nullptr) const;

    void erase();
};

class amtflist : public mtflist {
public:
    amtflist() {}
    ~amtflist() { erase(); }

    alist_e *head() const { return static_cast<alist_e *>(head_e); }
    alist_e *tail() const { return static_cast<alist_e *>(tail_e); }
    alist_e *push(alist_e *e) { return static_cast<alist_e *>(glist::push(e)); }
    alist_e *pop() { return static_cast<alist_e *>(glist::pop()); }
    alist_e *remove(alist_e *e) { return static_cast<alist_e *>(glist::remove(e)); }

    alist_e *enter(void *k, void *i);
    /* Every successful search, lookup or exists moves its entry to the front. */
    alist_e *search(const void *k);
    void *lookup(const void *k);
    boolean exists(const void *k, void **i = nullptr);

    void erase();
};

class alist_iter : public glist_iter {
public:
    alist_iter() {}
    alist_iter(const alist *l) : glist_iter(l) {}
    alist_iter(const amtflist *l) : glist_iter(l) {}

    void reset(const alist *l) { glist_iter::reset(l); }
    void reset(const amtflist *l) { glist_iter::reset(l); }
    alist_e *step() { return static_cast<alist_e *>(glist_iter::step()); }
    alist_e *peek() const { return static_cast<alist_e *>(nxt); }
    alist_e *cur_elem() const { return static_cast<alist_e *>(cur); }
};

#endif /* VORL_ALIST_H */
