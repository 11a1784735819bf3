/* vardef.h: variable definitions.
 *
 * A `var_def` states that a variable has storage in a particular scope, with
 * a required alignment in bits; initial contents, if any, travel as
 * annotations on the definition. A variable with a definition is neither
 * external nor automatic. Definitions are created and owned by symbol tables
 * (symtab.h: define_var, add_def) and kept in `var_def_list`.
 *
 * Relies on vorlobj.h and dlist.h; the record code uses immediates and the
 * tables. Guarantees: changing the defined variable of a definition that is
 * in a table tells the table first, so its variable-to-definition index
 * stays right.
 */
#ifndef VORL_VARDEF_H
#define VORL_VARDEF_H

#include <cstdio>

#include "vorl/misc.h"
#include "vorl/dlist.h"
#include "vorl/vorlobj.h"

class annote;
class base_symtab;
class var_sym;
class replacements;

class var_def : public vorl_object {
    friend class base_symtab;

private:
    int align;          /* required alignment of the storage, in bits */
    var_sym *var;       /* the defined variable; not owned */
    base_symtab *table; /* the holding table, or null; not owned */

public:
    var_def(var_sym *v, int a);
    ~var_def() override;
    object_kinds object_kind() override { return DEF_OBJ; }

    var_sym *variable() { return var; }
    /* A definition in a table tells the table first. */
    void set_variable(var_sym *v);
    int alignment() { return align; }
    void set_alignment(int a) { align = a; }
    base_symtab *parent() { return table; }
    void set_parent(base_symtab *st) { table = st; } /* tables only */

    /* "!var_def!": [variable's sym ID][alignment]. */
    annote *cvt_to_annote();
    static var_def *scan_from_annote(annote *an, base_symtab *symtab);
    void cvt_from_annote(annote *an, base_symtab *symtab);

    void print(FILE *f = stdout, int depth = 0);

    /* The replacement of this definition in a cloning map, or itself. */
    var_def *clone_helper(replacements *r);
};

DECLARE_DLIST_CLASS(var_def_list, var_def *);

#endif /* VORL_VARDEF_H */
