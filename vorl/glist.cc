/* glist.cc: the singly linked list. Finding a predecessor is a walk from
 * the head, so remove and insert_before are linear; the rest is constant
 * time except count, contains and indexing. */
#include "vorl/glist.h"

// Links caller-supplied records into a chain through next_e, keeping head_e and tail_e in step so
// that both are null or neither is. The single-record inserts hand the end positions to push or
// append, so predecessor_of is reached only for a position past the head. The whole-list versions
// relink the donor's chain and then clear the donor, whose destructor would otherwise free records
// that now belong here. The iterator reads a successor before handing out its record, which lets
// erase delete as it walks.
glist_e *glist::push(glist_e *e)
{
    e->next_e = head_e;
    head_e = e;
    if (tail_e == nullptr)
        tail_e = e;
    return e;
}

glist_e *glist::append(glist_e *e)
{
    if (tail_e != nullptr) {
        tail_e->next_e = e;
        tail_e = e;
    } else {
        head_e = tail_e = e;
    }
    // The record may still carry a link from an earlier list, since pop and remove leave it in
    // place. Without this cut, walks would run on past tail_e.
    e->next_e = nullptr;
    return e;
}

glist_e *glist::pop()
{
    vorl_assert_message(head_e != nullptr, ("glist::pop -- list is empty"));
    glist_e *e = head_e;
    head_e = e->next_e;
    // Popping the last record must also drop tail_e, or a later append would link onto the
    // departed record and leave head_e null.
    if (head_e == nullptr)
        tail_e = nullptr;
    return e;
}

/* The record whose successor is `pos`; `pos` must be in the list and not
 * its head. */
static glist_e *predecessor_of(glist_e *head, glist_e *pos)
{
    glist_e *p = head;
    while (p != nullptr && p->next_e != pos)
        p = p->next_e;
    vorl_assert_message(p != nullptr,
                        ("glist::insert_before - element not found in list"));
    return p;
}

glist_e *glist::insert_before(glist_e *e, glist_e *pos)
{
    if (pos == nullptr)
        return append(e);
    if (pos == head_e)
        return push(e);
    glist_e *p = predecessor_of(head_e, pos);
    e->next_e = pos;
    p->next_e = e;
    return e;
}

glist_e *glist::insert_after(glist_e *e, glist_e *pos)
{
    if (pos == nullptr)
        return push(e);
    e->next_e = pos->next_e;
    pos->next_e = e;
    if (e->next_e == nullptr)
        tail_e = e;
    return e;
}

glist_e *glist::remove(glist_e *e)
{
    glist_e *prev = nullptr;
    glist_e *p = head_e;
    while (p != nullptr && p != e) {
        prev = p;
        p = p->next_e;
    }
    // A record that is not in this list leaves the list unchanged and is returned without an
    // assertion, unlike an unknown position in insert_before.
    if (p == nullptr)
        return e;
    if (prev != nullptr)
        prev->next_e = e->next_e;
    if (e == head_e)
        head_e = e->next_e;
    // When the only record goes, prev is null, so tail_e becomes null together with head_e.
    if (e == tail_e)
        tail_e = prev;
    return e;
}

void glist::erase()
{
    glist_iter it(this);
    while (!it.is_empty())
        delete it.step();
    clear();
}

void glist::grab_from(glist *l)
{
    vorl_assert_message(head_e == nullptr, ("glist::grab_from - list not empty"));
    head_e = l->head_e;
    tail_e = l->tail_e;
    l->clear();
}

void glist::push(glist *l)
{
    if (l->is_empty())
        return;
    l->tail_e->next_e = head_e;
    head_e = l->head_e;
    if (tail_e == nullptr)
        tail_e = l->tail_e;
    l->clear();
}

void glist::append(glist *l)
{
    if (is_empty()) {
        grab_from(l);
        return;
    }
    tail_e->next_e = l->head_e;
    // An empty donor has a null tail, which must not replace the tail of this non-empty list.
    if (l->tail_e != nullptr)
        tail_e = l->tail_e;
    l->clear();
}

void glist::insert_before(glist *l, glist_e *pos)
{
    if (l->is_empty())
        return;
    if (pos == nullptr) {
        append(l);
        return;
    }
    if (pos == head_e) {
        push(l);
        return;
    }
    glist_e *p = predecessor_of(head_e, pos);
    l->tail_e->next_e = pos;
    p->next_e = l->head_e;
    l->clear();
}

void glist::insert_after(glist *l, glist_e *pos)
{
    if (l->is_empty())
        return;
    if (pos == nullptr) {
        push(l);
        return;
    }
    l->tail_e->next_e = pos->next_e;
    pos->next_e = l->head_e;
    if (l->tail_e->next_e == nullptr)
        tail_e = l->tail_e;
    l->clear();
}

int glist::count() const
{
    int n = 0;
    for (glist_e *e = head_e; e != nullptr; e = e->next_e)
        n++;
    return n;
}

boolean glist::contains(const glist_e *e) const
{
    for (glist_e *p = head_e; p != nullptr; p = p->next_e)
        if (p == e)
            return TRUE;
    return FALSE;
}

glist_e *glist::operator[](int ndx) const
{
    int left = ndx;
    glist_e *e = head_e;
    while (e != nullptr && left > 0) {
        e = e->next_e;
        left--;
    }
    // Both tests are needed: in a list of three, index 3 ends with left at 0 but e null, while
    // index -1 skips the loop and leaves left at -1.
    vorl_assert_message(e != nullptr && left == 0,
                        ("glist::[] - Attempt to extract element %d out of range %d-%d",
                         ndx, 0, count() - 1));
    return e;
}

glist_e *glist_iter::step()
{
    cur = nxt;
    if (cur != nullptr)
        nxt = cur->next_e;
    return cur;
}
