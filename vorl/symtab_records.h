/* symtab_records.h: checked access to the immediates of symbol-table records.
 *
 * Used only inside the symbol code (symbols, variable definitions and
 * tables). While a table record is being read, the name of the file it comes
 * from is kept here so that a malformed record ends in a fatal error that
 * names the file (error_line with return code 1) instead of a crash. Every
 * pop checks that the record still has an immediate of the kind the layout
 * calls for.
 */
#ifndef VORL_SYMTAB_RECORDS_H
#define VORL_SYMTAB_RECORDS_H

#include <cstdint>

#include "vorl/misc.h"

class immed_list;
class sym_node;

/* The key of a symbol or type ID in the tables' pointer indexes. */
inline const void *record_id_key(unsigned id)
{
    return (const void *)(uintptr_t)id;
}

/* The file whose records are being read, or "(no file)". */
const char *record_file_name();

/* Sets the file name for its lifetime; nested uses restore the outer one. */
class record_file_scope {
    const char *saved;

public:
    explicit record_file_scope(const char *file_name);
    ~record_file_scope();
    record_file_scope(const record_file_scope &) = delete;
    record_file_scope &operator=(const record_file_scope &) = delete;
};

/* A fatal error (exit status 1) for a malformed record: the formatted text,
 * then " (file \"%s\")" with record_file_name(). */
[[noreturn]] void bad_record(const char *fmt, ...)
    __attribute__((format(printf, 1, 2)));

/* Pop the next immediate of a record as the given kind; `what` names the
 * field and `record` the record in the error text. */
unsigned pop_record_unsigned(immed_list *iml, const char *what,
                             const char *record);
int pop_record_int(immed_list *iml, const char *what, const char *record);
char *pop_record_string(immed_list *iml, const char *what,
                        const char *record);
/* The symbol of a symbol immediate (which must name one). */
sym_node *pop_record_symbol(immed_list *iml, const char *what,
                            const char *record);

#endif /* VORL_SYMTAB_RECORDS_H */
