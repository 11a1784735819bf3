/* vardef.cc: variable definitions, their record and printed form.
 *
 * "!var_def!": [variable's sym ID (u)][alignment (i)]. The variable is
 * resolved from the reading table outwards, so the table reads its symbols
 * before its definitions. The definition's own annotations (initial data)
 * are written and read by the table, keyed by the variable.
 */
#include "vorl/vardef.h"

#include "vorl/aman.h"
#include "vorl/annote.h"
#include "vorl/fileset.h"
#include "vorl/immed.h"
#include "vorl/symbols.h"
#include "vorl/symtab.h"
#include "vorl/symtab_records.h"

var_def::var_def(var_sym *v, int a) : align(a), var(v), table(nullptr) {}

var_def::~var_def() {}

void var_def::set_variable(var_sym *v)
{
    if (table)
        table->register_def_sym_change(this, v);
    var = v;
}

annote *var_def::cvt_to_annote()
{
    vorl_assert(var != NULL);
    if (write_scope)
        var->write_check();
    annote *an = new annote(k_var_def);
    an->immeds()->append(immed(var->sym_id()));
    an->immeds()->append(immed(align));
    return an;
}

var_def *var_def::scan_from_annote(annote *an, base_symtab *symtab)
{
    var_def *result = new var_def(nullptr, 0);
    result->cvt_from_annote(an, symtab);
    return result;
}

void var_def::cvt_from_annote(annote *an, base_symtab *symtab)
{
    if (an->name() != k_var_def)
        bad_record("variable definition record has the name \"%s\"",
                   an->name() ? an->name() : "");
    immed_list *iml = an->immeds();
    unsigned vid = pop_record_unsigned(iml, "variable ID", an->name());
    sym_node *s = symtab->lookup_sym_id(vid);
    if (s == nullptr || !s->is_var())
        bad_record("variable definition names unknown variable ID %u", vid);
    set_variable((var_sym *)s);
    align = pop_record_int(iml, "alignment", an->name());
}

void var_def::print(FILE *f, int depth)
{
    vorl_indent(f, depth);
    if (var)
        var->print(f);
    fprintf(f, " align=%d ", align);
    print_annotes(f, depth + 1);
    fputc('\n', f);
}
