/* symaddr.cc: the record and printed form of symbol addresses.
 *
 * SYM_ADDR: [symbol reference: sym ID (integer)][offset (integer)]. The
 * reference is checked against write_scope on writing and resolved from the
 * reading scope outwards on reading (symbols.cc).
 */
#include "vorl/symaddr.h"

#include "vorl/symbols.h"
#include "vorl/vorlstreams.h"

sym_addr::sym_addr(in_stream *is, base_symtab *scope)
{
    sym = sym_node::read(is, scope);
    off = (unsigned)is->read_int();
}

void sym_addr::write(out_stream *os)
{
    vorl_assert(sym != NULL);
    sym->write(os);
    os->write_int((int)off);
}

void sym_addr::print(FILE *f)
{
    fputc('<', f);
    if (sym)
        sym->print(f);
    fprintf(f, ",%d>", (int)off);
}
