/* immed.cc: the immediate value: construction, tests, accessors, equality,
 * printing, cloning, and the immediate list that owns instructions.
 *
 * Texts (strings and the decimal texts of extended numbers) are interned,
 * so equality of those kinds is a pointer comparison. Conversions of
 * extended integers to 32-bit numbers go through the C library's 64-bit
 * conversions with an explicit range check, so that a text beyond 32 bits
 * is refused on this host as it would be where long is 32 bits. The file
 * record is in immed_records.cc.
 */
#include "vorl/immed.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "vorl/instruction.h"
#include "vorl/stringtable.h"
#include "vorl/symbols.h"
#include "vorl/trees.h"
#include "vorl/types.h"

// Hands back the lexicon's own copy of the text, so callers may pass a buffer on their stack. Two
// equal texts come back as one pointer, which operator== and the record reader in read_value both
// depend on.
static char *intern(const char *s)
{
    return lexicon->enter(s)->sp;
}

/* ------------------------------------------------------------------ */
/* Decimal texts                                                       */

char *int_to_string(int i)
{
    char buf[32];
    snprintf(buf, sizeof(buf), "%d", i);
    return intern(buf);
}

char *unsigned_to_string(unsigned u)
{
    char buf[32];
    snprintf(buf, sizeof(buf), "%u", u);
    return intern(buf);
}

char *long_to_string(long l)
{
    // Room enough for a 64-bit long: "-9223372036854775808" is 20 characters and a terminator.
    char buf[32];
    snprintf(buf, sizeof(buf), "%ld", l);
    return intern(buf);
}

char *unsigned_long_to_string(unsigned long u)
{
    char buf[32];
    snprintf(buf, sizeof(buf), "%lu", u);
    return intern(buf);
}

/* The form every float immediate is written in: 19 digits after the point
 * are enough to give back the same double. */
char *double_to_string(double d)
{
    char format[16];
    // The doubled percent sign yields a literal one, so the format built here is "%.19e" and 1.0
    // becomes "1.0000000000000000000e+00". read_value compares a file's text with this result to
    // choose between im_float and im_extended_float, so a change of precision changes which texts
    // are recognised.
    snprintf(format, sizeof(format), "%%.%de", 19);
    char buf[64];
    snprintf(buf, sizeof(buf), format, d);
    return intern(buf);
}

/* ------------------------------------------------------------------ */
/* Construction                                                        */

immed::immed(long l)
{
    yoff = 0;
    // Both ends of the int range stay im_int: -2147483648 is stored as a number, while 2147483648
    // becomes an extended integer with that text.
    if (l >= INT_MIN && l <= INT_MAX) {
        knd = im_int;
        v.ival = static_cast<int>(l);
    } else {
        knd = im_extended_int;
        v.sval = long_to_string(l);
    }
}

immed::immed(unsigned u)
{
    yoff = 0;
    // A value such as 3000000000 would not survive the cast to int, so it is kept as text instead.
    if (u <= static_cast<unsigned>(INT_MAX)) {
        knd = im_int;
        v.ival = static_cast<int>(u);
    } else {
        knd = im_extended_int;
        v.sval = unsigned_to_string(u);
    }
}

immed::immed(unsigned long u)
{
    yoff = 0;
    // The comparison is made in unsigned long, before any narrowing; 4294967297 cut to 32 bits
    // first would pass as 1.
    if (u <= static_cast<unsigned long>(INT_MAX)) {
        knd = im_int;
        v.ival = static_cast<int>(u);
    } else {
        knd = im_extended_int;
        v.sval = unsigned_long_to_string(u);
    }
}

immed::immed(const char *s)
{
    yoff = 0;
    vorl_assert(s != NULL);
    knd = im_string;
    v.sval = intern(s);
}

immed::immed(immed_kinds this_kind, const char *value)
{
    yoff = 0;
    // The text is taken as it stands, with no attempt to find a smaller kind: "5" given here stays
    // an im_extended_int and is not equal to immed(5), because operator== compares kinds first.
    vorl_assert((this_kind == im_extended_int) || (this_kind == im_extended_float));
    vorl_assert(value != NULL);
    knd = this_kind;
    v.sval = intern(value);
}

immed::immed(sym_node *s, int offset)
{
    yoff = 0;
    // The offset is dropped with the null symbol. symbol() answers null for im_undef, so a null
    // symbol comes back out as null, but offset() and addr() assert on it.
    if (s == nullptr) {
        knd = im_undef;
        v.ival = 0;
        return;
    }
    knd = im_symbol;
    v.ysym = s;
    yoff = static_cast<unsigned>(offset);
}

/* ------------------------------------------------------------------ */
/* Tests and conversions                                               */

/* strtoul / strtol of the whole range of the host, then the 32-bit range:
 * *ok is FALSE on a range error of either. */
static unsigned long text_to_unsigned(const char *text, boolean *ok)
{
    // strtoul sets errno on a range error but never clears it, so a value left by an earlier call
    // would make a good text look out of range. A minus sign is accepted and wraps: where long is
    // 64 bits, "-3000000000" becomes a number far above UINT_MAX and is refused by the range
    // check.
    errno = 0;
    unsigned long value = strtoul(text, nullptr, 10);
    *ok = errno == 0 && value <= static_cast<unsigned long>(UINT_MAX);
    return value;
}

static long text_to_signed(const char *text, boolean *ok)
{
    // Same protocol as text_to_unsigned with the signed limits: "3000000000" is refused here but
    // accepted there.
    errno = 0;
    long value = strtol(text, nullptr, 10);
    *ok = errno == 0 && value >= INT_MIN && value <= INT_MAX;
    return value;
}

// TRUE means that unsigned_int() and unsigned_long() will not assert. An im_int passes unless
// negative; an extended integer is judged by the value of its text.
boolean immed::is_unsigned_int() const
{
    if (knd == im_int)
        return v.ival >= 0;
    if (knd == im_extended_int) {
        boolean ok;
        text_to_unsigned(v.sval, &ok);
        return ok;
    }
    return FALSE;
}

boolean immed::is_unsigned_long() const
{
    return is_unsigned_int();
}

// The constructors that take a number keep every value in int range as im_int, so an extended
// integer passes here only if its text was supplied directly, such as "7" through the
// kind-and-text constructor.
boolean immed::is_long_int() const
{
    if (knd == im_int)
        return TRUE;
    if (knd == im_extended_int) {
        boolean ok;
        text_to_signed(v.sval, &ok);
        return ok;
    }
    return FALSE;
}

unsigned immed::unsigned_int() const
{
    return unsigned_long();
}

// Asserts instead of reporting failure, so callers unsure of the value ask is_unsigned_int()
// first. An im_int of -1 ends the program, while the extended text "3000000000" converts.
unsigned immed::unsigned_long() const
{
    if (knd == im_int) {
        vorl_assert(v.ival >= 0);
        return static_cast<unsigned>(v.ival);
    }
    if (knd == im_extended_int) {
        errno = 0;
        unsigned long unsigned_long_value = strtoul(v.sval, nullptr, 10);
        vorl_assert(errno == 0);
        vorl_assert(unsigned_long_value <= (unsigned long)UINT_MAX);
        return static_cast<unsigned>(unsigned_long_value);
    }
    vorl_assert(FALSE);
    return 0;
}

int immed::long_int() const
{
    if (knd == im_int)
        return v.ival;
    if (knd == im_extended_int) {
        errno = 0;
        long value = strtol(v.sval, nullptr, 10);
        // Where long is 64 bits, strtol reads "3000000000" without complaint and leaves errno at
        // 0. Setting ERANGE here lets the one assertion below cover both kinds of range error.
        if (errno == 0 && (value < INT_MIN || value > INT_MAX))
            errno = ERANGE; /* beyond a 32-bit long */
        vorl_assert(errno == 0);
        return static_cast<int>(value);
    }
    vorl_assert(FALSE);
    return 0;
}

/* ------------------------------------------------------------------ */
/* Accessors                                                           */

int immed::integer() const
{
    // The message can print the kind with %c because each enumerator is a character code: calling
    // this on a symbol reports type p.
    vorl_assert_message(knd == im_int, ("immed::integer - type is %c", knd));
    return v.ival;
}

char *immed::ext_integer() const
{
    vorl_assert_message(knd == im_extended_int,
                        ("immed::ext_integer - type is %c", knd));
    return v.sval;
}

char *immed::string() const
{
    vorl_assert_message(knd == im_string, ("immed::string - type is %c", knd));
    return v.sval;
}

double immed::flt() const
{
    vorl_assert_message(knd == im_float, ("immed::flt - type is %c", knd));
    return v.fval;
}

char *immed::ext_flt() const
{
    vorl_assert_message(knd == im_extended_float,
                        ("immed::ext_flt - type is %c", knd));
    return v.sval;
}

// Accepts both float kinds, unlike flt(). An extended float goes through atof, so digits beyond a
// double's precision are lost in the result while the stored text keeps them.
double immed::force_double() const
{
    if (knd == im_float)
        return v.fval;
    vorl_assert_message(knd == im_extended_float,
                        ("immed::force_double - type is %c", knd));
    return atof(v.sval);
}

sym_node *immed::symbol() const
{
    if (knd == im_undef)
        return nullptr;
    vorl_assert_message(knd == im_symbol, ("immed::symbol - type is %c", knd));
    return v.ysym;
}

unsigned immed::offset() const
{
    vorl_assert_message(knd == im_symbol, ("immed::offset - type is %c", knd));
    return yoff;
}

sym_addr immed::addr() const
{
    vorl_assert_message(knd == im_symbol, ("immed::addr - type is %c", knd));
    return sym_addr(v.ysym, yoff);
}

type_node *immed::type() const
{
    vorl_assert_message(knd == im_type, ("immed::type - type is %c", knd));
    return v.hval;
}

operand immed::op() const
{
    vorl_assert_message(knd == im_op, ("immed::op - type is %c", knd));
    return operand(v.opval);
}

instruction *immed::instr() const
{
    vorl_assert_message(knd == im_instr, ("immed::instr - type is %c", knd));
    return v.instrval;
}

/* ------------------------------------------------------------------ */
/* Equality                                                            */

boolean immed::operator==(const immed &r) const
{
    // Once the kinds agree, both unions hold the same member and each case below may read it on
    // either side.
    if (knd != r.knd)
        return FALSE;
    switch (knd) {
    case im_int:
        return v.ival == r.v.ival;
    case im_float:
        // Compared as doubles, not as bits: 0.0 equals -0.0, and a NaN is unequal even to itself.
        return v.fval == r.v.fval;
    case im_string:
    case im_extended_int:
    case im_extended_float:
        // Comparing pointers is right only while every stored text comes from the lexicon.
        // Extended numbers are compared by spelling, so "1.0" and "1.00" differ.
        return v.sval == r.v.sval;
    case im_type:
        return v.hval == r.v.hval;
    case im_instr:
        return v.instrval == r.v.instrval;
    case im_symbol:
        return v.ysym == r.v.ysym && yoff == r.yoff;
    case im_op:
        return v.opval == r.v.opval;
    case im_undef:
        // An undefined immediate differs even from itself; is_error() is the way to test for one.
        return FALSE;
    }
    vorl_fail_message(("immed::operator== - unhandled case"));
    return FALSE;
}

/* ------------------------------------------------------------------ */
/* Printing                                                            */

static void print_string(FILE *fp, const char *p, boolean escape)
{
    vorl_assert(p);
    fputc('"', fp);
    for (; *p != '\0'; p++) {
        // With escape set, the text a"b is printed as "a\"b". Other characters, newlines included,
        // go out unchanged.
        if (escape && (*p == '\\' || *p == '"'))
            fputc('\\', fp);
        fputc(*p, fp);
    }
    fputc('"', fp);
}

void immed::print(FILE *fp) const
{
    switch (knd) {
    case im_int:
        print_decimal(fp, v.ival);
        return;
    case im_extended_int:
    case im_extended_float:
        fprintf(fp, "%s", v.sval);
        return;
    case im_float:
        // One digit fewer than double_to_string writes, so printed output is not the text used in
        // file records.
        fprintf(fp, "%.18e", v.fval);
        return;
    case im_string:
        print_string(fp, v.sval, TRUE);
        return;
    case im_symbol: {
        sym_addr a(v.ysym, yoff);
        a.print(fp);
        return;
    }
    case im_type:
        v.hval->print(fp);
        return;
    case im_op:
        operand(v.opval).print_source(fp);
        return;
    case im_instr:
        v.instrval->print(fp, 0, 0, nullptr);
        return;
    case im_undef:
        fprintf(fp, "undef");
        return;
    }
    vorl_fail_message(("immed::print - unhandled case"));
}

void immed::rawprint(FILE *fp) const
{
    if (knd == im_string)
        print_string(fp, v.sval, FALSE);
    else
        print(fp);
}

/* ------------------------------------------------------------------ */
/* Cloning                                                             */

immed immed::clone_helper(replacements *r, boolean no_copy) const
{
    // Kinds that refer to a symbol, type, operand or instruction are rebuilt through the
    // replacements. The rest hold a number or an interned text, for which a plain copy is a
    // complete clone.
    switch (knd) {
    case im_symbol:
        // Only the symbol is replaced; the offset into it carries over unchanged.
        return immed(sym_addr(v.ysym->clone_helper(r), yoff));
    case im_type:
        return immed(v.hval->clone_helper(r));
    case im_op:
        return immed(operand(v.opval).clone_helper(r, no_copy));
    case im_instr:
        if (v.instrval == nullptr)
            return *this;
        return immed(v.instrval->clone_helper(r, no_copy));
    default:
        return *this;
    }
}

// The collecting pass that comes before cloning: it records in r what this immediate refers to.
// Its cases must match those of clone_helper, or a reference would be cloned without having been
// collected.
void immed::find_exposed_refs(base_symtab *dst_scope, replacements *r) const
{
    switch (knd) {
    case im_symbol:
        r->add_sym_ref(v.ysym, dst_scope, FALSE);
        return;
    case im_type:
        r->add_type_ref(v.hval, dst_scope);
        return;
    case im_op:
        operand(v.opval).find_exposed_refs(dst_scope, r);
        return;
    case im_instr:
        if (v.instrval != nullptr)
            v.instrval->find_exposed_refs(dst_scope, r);
        return;
    default:
        return;
    }
}

void immed::instr_list_number(tree_node_list *list)
{
    unsigned number = 1;
    tree_node_list_iter iter(list);
    while (!iter.is_empty()) {
        tree_node *this_node = iter.step();
        // The list must already be flat, as write_instr_record makes it; the assertion is what
        // justifies the cast on the next line.
        vorl_assert(this_node->is_instr());
        static_cast<tree_instr *>(this_node)->instr()->set_number(number++);
    }
}

/* ------------------------------------------------------------------ */
/* immed_list                                                          */

immed_list::~immed_list()
{
    // An immed has no destructor of its own, so freeing the records alone would leave the
    // instructions behind. Each instruction must therefore be held by one element of one list
    // only, or it would be deleted twice.
    while (!is_empty()) {
        immed value = pop();
        if (value.is_op() && value.v.opval.is_instr())
            delete value.v.opval.instr();
        else if (value.is_instr() && value.v.instrval != nullptr)
            delete value.v.instrval;
    }
}

immed_list *immed_list::clone(base_symtab *dst_scope)
{
    replacements r;
    // The order matters: references are collected from the whole list, then resolved against
    // dst_scope, and only then are the elements cloned with the finished replacements.
    find_exposed_refs(dst_scope, &r);
    r.resolve_exposed_refs(dst_scope);
    return clone_helper(&r, FALSE);
}

immed_list *immed_list::clone_helper(replacements *r, boolean no_copy)
{
    if (no_copy) {
        // Each element is overwritten where it stands, so the records and their order remain and
        // the caller gets back the same list, not a second one to delete.
        for (immed_list_e *e = head(); e != nullptr; e = e->next())
            e->contents = e->contents.clone_helper(r, TRUE);
        return this;
    }
    // The new list belongs to the caller, and its destructor will delete the cloned instructions;
    // this list keeps its own.
    immed_list *result = new immed_list;
    for (immed_list_e *e = head(); e != nullptr; e = e->next())
        result->append(e->contents.clone_helper(r, FALSE));
    return result;
}

void immed_list::find_exposed_refs(base_symtab *dst_scope, replacements *r)
{
    for (immed_list_e *e = head(); e != nullptr; e = e->next())
        e->contents.find_exposed_refs(dst_scope, r);
}
