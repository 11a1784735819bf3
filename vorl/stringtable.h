/* stringtable.h: the table of interned strings.
 *
 * `lexicon->enter(s)->sp` is the one stored copy of the text `s`; every name
 * kept in an IR object is such a copy, so names are compared by pointer. The
 * table only ever grows. It owns every entry and every text; texts are
 * allocated with new[] (a text handed over with `fixed` TRUE must come from
 * new[] as well) and freed with the table.
 *
 * Each entry carries RawHash of its text as its signature, but the chains
 * are chosen by a second, well-mixed hash and their number doubles as the
 * table fills: RawHash gives names such as "L1".."L99999" only a few hundred
 * distinct values, and chains picked by it made interning quadratic in the
 * number of names. Interning costs one pass over the text for both hashes
 * and a walk of a chain of about one entry.
 */
#ifndef VORL_STRINGTABLE_H
#define VORL_STRINGTABLE_H

#include "vorl/misc.h"

/* Sum over the text of (position from 1) x (byte as 0..255), wrapping at 32
 * bits: "abc" is 590, "" is 0. */
unsigned RawHash(const char *s);

class string_e {
    friend class string_table;
    string_e *next;          /* next entry of the same chain; owned */

public:
    unsigned int signature;  /* RawHash of the text */
    char *sp;                /* the interned text; owned (new[]) */

    string_e(string_e *n, unsigned int sig, char *s)
        : next(n), signature(sig), sp(s) {}
    /* Destroys the rest of the chain, then the text. */
    ~string_e();
    string_e(const string_e &) = delete;
    string_e &operator=(const string_e &) = delete;
};

class string_table {
    string_e **table;        /* chain heads, by the mixed hash; owned */
    unsigned long chains;    /* number of chains, a power of two */
    unsigned long entries;   /* number of interned texts */

    void grow();

public:
    string_table();
    ~string_table();
    string_table(const string_table &) = delete;
    string_table &operator=(const string_table &) = delete;

    /* The entry holding the text of `s`, created if there is none. When
     * created and `fixed` is TRUE the table takes `s` itself (a new[] text
     * whose ownership the caller hands over); otherwise it stores a copy. A
     * caller passing `fixed` TRUE frees its text when the result's `sp` is
     * another pointer. */
    string_e *enter(const char *s, boolean fixed = FALSE);
};

/* The process-wide table, created by library initialisation. */
extern string_table *lexicon;

#endif /* VORL_STRINGTABLE_H */
