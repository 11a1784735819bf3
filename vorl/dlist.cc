/* dlist.cc: the doubly linked list. Every insertion, removal and whole-list
 * splice around a known record is constant time; none of them checks that
 * the record belongs to this list. */
#include "vorl/dlist.h"

// Keeps both directions of the chain for the untyped list beneath the typed ones. Single-record
// append, pop and splices at either end let glist set the forward links and patch only prev_e
// here; the other operations set every link by hand. Splices read what they need from l before it
// is emptied. A null position falls back to append or push.
dlist_e *dlist::push(dlist_e *e)
{
    e->next_e = head_e;
    e->prev_e = nullptr;
    if (head_e != nullptr)
        head()->prev_e = e;
    head_e = e;
    if (tail_e == nullptr)
        tail_e = e;
    return e;
}

dlist_e *dlist::append(dlist_e *e)
{
    // The old tail must be read before glist::append makes e the new one. On an empty list it is
    // null, which is what a head needs.
    e->prev_e = tail();
    glist::append(e);
    return e;
}

dlist_e *dlist::pop()
{
    dlist_e *e = static_cast<dlist_e *>(glist::pop());
    // The new head still points back at the record just taken off, which the typed pop deletes.
    if (head_e != nullptr)
        head()->prev_e = nullptr;
    return e;
}

dlist_e *dlist::insert_before(dlist_e *e, dlist_e *pos)
{
    if (pos == nullptr)
        return append(e);
    e->next_e = pos;
    e->prev_e = pos->prev_e;
    if (pos->prev_e != nullptr)
        pos->prev_e->next_e = e;
    else
        head_e = e;
    pos->prev_e = e;
    return e;
}

dlist_e *dlist::insert_after(dlist_e *e, dlist_e *pos)
{
    if (pos == nullptr)
        return push(e);
    e->next_e = pos->next_e;
    e->prev_e = pos;
    if (pos == tail_e)
        tail_e = e;
    else
        pos->next()->prev_e = e;
    pos->next_e = e;
    return e;
}

dlist_e *dlist::remove(dlist_e *e)
{
    vorl_assert(e != NULL);
    // The four tests are independent: a lone record passes both end tests, so head_e and tail_e
    // both become null.
    if (e == head_e)
        head_e = e->next_e;
    if (e->prev_e != nullptr)
        e->prev_e->next_e = e->next_e;
    if (e == tail_e)
        tail_e = e->prev_e;
    if (e->next_e != nullptr)
        e->next()->prev_e = e->prev_e;
    return e;
}

void dlist::push(dlist *l)
{
    if (l->is_empty())
        return;
    dlist_e *old_head = head();
    // Read now, because the splice empties l.
    dlist_e *l_tail = l->tail();
    glist::push(l);
    if (old_head != nullptr)
        old_head->prev_e = l_tail;
}

void dlist::append(dlist *l)
{
    if (l->is_empty())
        return;
    dlist_e *old_tail = tail();
    dlist_e *l_head = l->head();
    glist::append(l);
    l_head->prev_e = old_tail;
}

void dlist::insert_before(dlist *l, dlist_e *pos)
{
    if (l->is_empty())
        return;
    if (pos == nullptr) {
        append(l);
        return;
    }
    dlist_e *before = pos->prev_e;
    dlist_e *l_head = l->head();
    dlist_e *l_tail = l->tail();
    l_head->prev_e = before;
    if (before != nullptr)
        before->next_e = l_head;
    else
        head_e = l_head;
    l_tail->next_e = pos;
    pos->prev_e = l_tail;
    // Drops l's ends without freeing anything: the records now belong to this list.
    l->clear();
}

void dlist::insert_after(dlist *l, dlist_e *pos)
{
    if (l->is_empty())
        return;
    if (pos == nullptr) {
        push(l);
        return;
    }
    dlist_e *after = pos->next();
    dlist_e *l_head = l->head();
    dlist_e *l_tail = l->tail();
    l_tail->next_e = after;
    if (after != nullptr)
        after->prev_e = l_tail;
    else
        tail_e = l_tail;
    pos->next_e = l_head;
    l_head->prev_e = pos;
    l->clear();
}

void dlist::erase()
{
    dlist_iter it(this);
    while (!it.is_empty())
        delete it.step();
    // Without this, the destructor's erase would walk freed records after an explicit erase.
    clear();
}
