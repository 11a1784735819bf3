/* symaddr.h: symbol addresses, a symbol plus an offset in bits.
 *
 * The value of symbol-address immediates (immed.h) and the way an address
 * inside a variable or procedure is named. `sym_addr_dataonly` is the plain
 * data (usable inside unions); `sym_addr` adds only operations. Both are
 * copied freely and own nothing.
 *
 * Record: SYM_ADDR: [symbol ID (integer)][offset (integer)]; the ID is
 * resolved from the reading scope outwards.
 */
#ifndef VORL_SYMADDR_H
#define VORL_SYMADDR_H

#include <cstdio>

#include "vorl/misc.h"

class sym_node;
class base_symtab;
class in_stream;
class out_stream;

struct sym_addr_dataonly {
    sym_node *sym; /* not owned */
    unsigned off;  /* offset from the start of the symbol, in bits */
};

class sym_addr : public sym_addr_dataonly {
public:
    sym_addr() { sym = nullptr; off = 0; }
    sym_addr(sym_node *s, unsigned o) { sym = s; off = o; }
    sym_addr(const sym_addr_dataonly &d) : sym_addr_dataonly(d) {}
    sym_addr(in_stream *is, base_symtab *scope);

    sym_node *symbol() const { return sym; }
    unsigned offset() const { return off; }

    sym_addr &operator=(const sym_addr_dataonly &d)
    {
        sym = d.sym;
        off = d.off;
        return *this;
    }
    bool operator==(const sym_addr_dataonly &o) const
    {
        return sym == o.sym && off == o.off;
    }
    bool operator!=(const sym_addr_dataonly &o) const { return !(*this == o); }

    void write(out_stream *os);
    /* "<" symbol ",%d>" */
    void print(FILE *f = stdout);
};

#endif /* VORL_SYMADDR_H */
