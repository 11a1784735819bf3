/* mtflist.h: the move-to-front list.
 *
 * A `glist` searched with a caller's predicate; `lookup` moves the record it
 * finds to the front, so keys asked for often are found after few steps.
 * Ownership is that of vorl/glist.h.
 */
#ifndef VORL_MTFLIST_H
#define VORL_MTFLIST_H

#include "vorl/glist.h"

/* Does this record match the key? */
typedef boolean (*mtflist_test_f)(glist_e *element, void *key);

class mtflist : public glist {
public:
    mtflist() {}

    /* Unlinks and returns the first record that matches, or null. */
    glist_e *get(mtflist_test_f check, void *key);
    /* As get, but the record found is pushed back at the front. */
    glist_e *lookup(mtflist_test_f check, void *key);
};

#endif /* VORL_MTFLIST_H */
