/* alist.cc: association lists. Keys are compared by pointer value; a failed
 * lookup prints the key in hexadecimal. */
#include "vorl/alist.h"

#include <cstdint>

// Adds, finds and frees the key records of both list classes. Entering never looks for an existing
// key, so duplicates can coexist; lookup and exists both rest on search, and differ in that a
// missing key fails an assertion in one and returns FALSE in the other.
alist_e *alist::enter(void *k, void *i)
{
    return push(new alist_e(k, i));
}

alist_e *alist::search(const void *k) const
{
    for (alist_e *e = head(); e != nullptr; e = e->next())
        if (e->key == k)
            return e;
    return nullptr;
}

void *alist::lookup(const void *k) const
{
    alist_e *e = search(k);
    vorl_assert_message(e != nullptr, ("alist::lookup - attempt to lookup %lx failed",
                                       (unsigned long)(uintptr_t)k));
    return e->info;
}

// On a miss `*i` is left untouched. The result also tells a stored null value from an absent key.
boolean alist::exists(const void *k, void **i) const
{
    alist_e *e = search(k);
    if (e == nullptr)
        return FALSE;
    if (i != nullptr)
        *i = e->info;
    return TRUE;
}

void alist::erase()
{
    alist_iter it(this);
    while (!it.is_empty())
        delete it.step();
    // The records are already freed, so the list must drop its pointers to them.
    clear();
}

static boolean key_matches(glist_e *element, void *key)
{
    return static_cast<alist_e *>(element)->key == key;
}

alist_e *amtflist::enter(void *k, void *i)
{
    return push(new alist_e(k, i));
}

alist_e *amtflist::search(const void *k)
{
    // The const_cast only fits the callback's signature; key_matches compares the key and never
    // writes through it.
    return static_cast<alist_e *>(mtflist::lookup(key_matches, const_cast<void *>(k)));
}

void *amtflist::lookup(const void *k)
{
    alist_e *e = search(k);
    vorl_assert_message(e != nullptr, ("amtflist::lookup - attempt to lookup %lx failed",
                                       (unsigned long)(uintptr_t)k));
    return e->info;
}

boolean amtflist::exists(const void *k, void **i)
{
    alist_e *e = search(k);
    if (e == nullptr)
        return FALSE;
    if (i != nullptr)
        *i = e->info;
    return TRUE;
}

void amtflist::erase()
{
    alist_iter it(this);
    while (!it.is_empty())
        delete it.step();
    clear();
}
