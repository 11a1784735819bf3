/* type_print.cc: the printed forms of types.
 *
 * Three forms: the reference ("t:" and the ID in the symbol tables'
 * notation, e.g. t:g12), the abbreviated form that instruction listings use
 * (the reference, the letter of the unqualified operator and the size, e.g.
 * t:g3 (i.32)), and the full one-line description that symbol-table
 * listings use. Component types are always printed as references, so
 * printing never follows the type graph and ends on cyclic types.
 *
 * Relies on print_id_number (symbol tables) and on the symbols' printed
 * forms for variable array bounds.
 */
#include "vorl/types.h"

#include "vorl/symbols.h"
#include "vorl/symtab.h"

// Unlike write, this does not call write_check, so a type can be printed while no table is being
// written. The other printers build on it for their own heading and for each component.
void type_node::print(FILE *fp)
{
    fputs("t:", fp);
    print_id_number(fp, id);
}

// The letter comes from the type beneath any qualifiers, while the reference and the size come
// from this node. A const over a signed 32-bit int therefore prints its own ID followed by (i.32).
void type_node::print_abbrev(FILE *fp)
{
    print(fp);
    type_node *u = unqual();
    char letter = '?';
    // A null result from unqual becomes -1, which matches no case, so it ends in the same failure
    // as a modifier operator would.
    switch (u ? u->op() : (type_ops)-1) {
    case TYPE_INT: letter = ((base_type *)u)->is_signed() ? 'i' : 'u'; break;
    case TYPE_FLOAT: letter = 'f'; break;
    case TYPE_VOID: letter = 'v'; break;
    case TYPE_PTR: letter = 'p'; break;
    case TYPE_ARRAY: letter = 'a'; break;
    case TYPE_FUNC: letter = 'n'; break;
    case TYPE_GROUP: letter = 'g'; break;
    case TYPE_STRUCT: letter = 's'; break;
    case TYPE_UNION: letter = 'n'; break;
    case TYPE_ENUM: letter = 'e'; break;
    default:
        vorl_fail_message(("type_node::print_abbrev - invalid operator"));
    }
    fputs(" (", fp);
    fputc(letter, fp);
    fputc('.', fp);
    print_decimal(fp, size());
    fputc(')', fp);
}

// The switch reads oper itself, not unqual, so a modifier is shown as its own kind. The virtual
// print_helper then adds what is specific to the class. A signed 32-bit int with ID g3 gives
// "t:g3: int signed 32", then its annotations and the newline.
void type_node::print_full(FILE *fp, int depth)
{
    vorl_indent(fp, depth);
    print(fp);
    const char *word = nullptr;
    switch (oper) {
    case TYPE_INT: word = ": int "; break;
    case TYPE_FLOAT: word = ": float "; break;
    case TYPE_VOID: word = ": void "; break;
    case TYPE_PTR: word = ": ptr "; break;
    case TYPE_ARRAY: word = ": array "; break;
    case TYPE_FUNC: word = ": function "; break;
    case TYPE_GROUP: word = ": group "; break;
    case TYPE_STRUCT: word = ": struct "; break;
    case TYPE_UNION: word = ": union "; break;
    case TYPE_ENUM: word = ": enum "; break;
    case TYPE_CONST: word = ": const "; break;
    case TYPE_VOLATILE: word = ": volatile "; break;
    case TYPE_CALL_BY_REF: word = ": call-by-ref "; break;
    case TYPE_NULL: word = ": null "; break;
    default: vorl_fail_message(("type_node::print - invalid operator"));
    }
    fputs(word, fp);
    print_helper(fp, depth);
    print_annotes(fp, depth + 1);
    fputc('\n', fp);
}

/* Names of in-memory types may be unset; records always carry them. */
static const char *name_text(const char *s)
{
    return s ? s : "(null)";
}

// Only integers show a sign; for float and void the size stands alone.
void base_type::print_helper(FILE *fp, int)
{
    if (oper == TYPE_INT) fputs(sgn ? "signed " : "unsigned ", fp);
    fprintf(fp, "%d", sz);
}

void modifier_type::print_helper(FILE *fp, int)
{
    vorl_assert_message(typ != nullptr,
                        ("modifier_type::print_helper - missing base type"));
    typ->print(fp);
}

void ptr_type::print_helper(FILE *fp, int)
{
    vorl_assert_message(ref != nullptr,
                        ("ptr_type::print - missing ref type"));
    fputs("to ", fp);
    ref->print(fp);
}

// is_cnst must be tested first, as it tells which member of u is in use. A constant 0 thus prints
// as 0, and only a bound with neither constant nor variable prints as *. With bounds 0 and
// unknown, an array shows [0..*].
void array_bound::print(FILE *fp)
{
    if (is_cnst)
        fprintf(fp, "%d", u.cnst);
    else if (u.var)
        u.var->print(fp);
    else
        fputc('*', fp);
}

void array_type::print_helper(FILE *fp, int)
{
    vorl_assert_message(elemt != nullptr,
                        ("array_type::print - missing element type"));
    fputc('[', fp);
    low.print(fp);
    fputs("..", fp);
    uppr.print(fp);
    fputs("] of ", fp);
    elemt->print(fp);
}

void func_type::print_helper(FILE *fp, int)
{
    fputc('(', fp);
    if (arg_info) {
        for (unsigned i = 0; i < nargs; i++) {
            vorl_assert_message(argts[i] != nullptr,
                                ("func_type::print - missing type for "
                                 "argument %u",
                                 i));
            if (i > 0) fputs(", ", fp);
            argts[i]->print(fp);
        }
        if (vargs) {
            if (nargs > 0) fputs(", ", fp);
            fputs("...", fp);
        }
    } else {
        fputs("??", fp);
    }
    fputs(") returns ", fp);
    vorl_assert_message(ret != nullptr,
                        ("func_type::print - missing return type"));
    ret->print(fp);
}

// Serves groups, structs and unions alike, the kind having been printed by print_full. Each field
// takes a line at depth + 1.
void struct_type::print_helper(FILE *fp, int depth)
{
    fprintf(fp, "%s (%d) { ", name_text(my_name), sz);
    for (unsigned i = 0; i < ntypes; i++) {
        fputc('\n', fp);
        vorl_indent(fp, depth + 1);
        fprintf(fp, "%s offset=%d ", name_text(names[i]), offsets[i]);
        vorl_assert_message(types[i] != nullptr,
                            ("struct_type::print_helper - missing type for "
                             "field %u",
                             i));
        types[i]->print(fp);
    }
    // The closing brace gets its own line at the type's depth only if fields were printed; an
    // empty aggregate stays on one line as "{ }".
    if (ntypes > 0) {
        fputc('\n', fp);
        vorl_indent(fp, depth);
    }
    fputc('}', fp);
}

// Laid out like an aggregate, with the sign and size before the brace. Every member is followed by
// a comma, the last included, and values appear as stored, even if they don't fit the size.
void enum_type::print_helper(FILE *fp, int depth)
{
    fputs(name_text(my_name), fp);
    fputs(sgn ? " signed" : " unsigned", fp);
    fprintf(fp, " %d { ", sz);
    for (unsigned i = 0; i < nvals; i++) {
        fputc('\n', fp);
        vorl_indent(fp, depth + 1);
        fprintf(fp, "%s = %d, ", name_text(names[i]), vals[i]);
    }
    if (nvals > 0) {
        fputc('\n', fp);
        vorl_indent(fp, depth);
    }
    fputc('}', fp);
}
