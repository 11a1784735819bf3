/* mtflist.cc: search with a predicate, unlinking or moving to the front. */
#include "vorl/mtflist.h"

glist_e *mtflist::get(mtflist_test_f check, void *key)
{
    glist_e *prev = nullptr;
    for (glist_e *e = head_e; e != nullptr; prev = e, e = e->next_e) {
        if (!check(e, key))
            continue;
        if (prev == nullptr)
            return pop();
        prev->next_e = e->next_e;
        e->next_e = nullptr;
        // Taking out the last record makes its predecessor the tail; otherwise tail_e would still
        // name a record that has left the list.
        if (e == tail_e)
            tail_e = prev;
        return e;
    }
    return nullptr;
}

glist_e *mtflist::lookup(mtflist_test_f check, void *key)
{
    glist_e *e = get(check, key);
    // Finding C in A, B, C leaves C, A, B; a miss changes nothing.
    if (e != nullptr)
        push(e);
    return e;
}
