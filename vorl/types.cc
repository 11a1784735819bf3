/* types.cc: construction, queries, sizes, equality, compatibility, copying
 * and cloning of types.
 *
 * Records in files and the checks on them are in type_records.cc, printed
 * forms in type_print.cc. Relies on the symbol tables for installing
 * pointers and for ID changes, on the target description for the pointer
 * size, and on `replacements` for mapping types while code is cloned.
 *
 * Equality and compatibility recurse through pointers, arrays, functions
 * and modifiers, and stop at aggregates and enumerations, which compare by
 * identity. They therefore end on every graph whose cycles pass through an
 * aggregate; types read from files are checked for that (type_records.cc).
 */
#include "vorl/types.h"

#include <cstdint>

#include "vorl/aman.h"
#include "vorl/annote.h"
#include "vorl/immed.h"
#include "vorl/machine_dependent.h"
#include "vorl/stringtable.h"
#include "vorl/symtab.h"
#include "vorl/trees.h"

// Gives type objects their behaviour: building them, answering questions about them, comparing
// them and duplicating them. A call on a type_node dispatches to the actual class, which deals
// with its own fields and then passes the question on to its component types. is_same() is the
// strict comparison, while compatible() drops outer modifiers and is looser for integers,
// enumerations and pointers. copy() duplicates one node and shares its components;
// clone_internal() duplicates the components too and normally ends in finish_clone(), which
// carries the annotations over. New objects start with ID 0 and no owning table, and so do copies
// and clones.
type_node *type_error = nullptr;
type_node *type_v0 = nullptr;
type_node *type_s8 = nullptr;
type_node *type_s16 = nullptr;
type_node *type_s32 = nullptr;
type_node *type_s64 = nullptr;
type_node *type_u8 = nullptr;
type_node *type_u16 = nullptr;
type_node *type_u32 = nullptr;
type_node *type_u64 = nullptr;
type_node *type_f32 = nullptr;
type_node *type_f64 = nullptr;
type_node *type_f128 = nullptr;
type_node *type_void = nullptr;
type_node *type_ptr = nullptr;
type_node *type_char = nullptr;
type_node *type_signed_char = nullptr;
type_node *type_unsigned_char = nullptr;
type_node *type_signed_short = nullptr;
type_node *type_unsigned_short = nullptr;
type_node *type_signed = nullptr;
type_node *type_unsigned = nullptr;
type_node *type_signed_long = nullptr;
type_node *type_unsigned_long = nullptr;
type_node *type_signed_longlong = nullptr;
type_node *type_unsigned_longlong = nullptr;
type_node *type_ptr_diff = nullptr;
type_node *type_float = nullptr;
type_node *type_double = nullptr;
type_node *type_longdouble = nullptr;

// Built by the default constructor, so it is neither constant nor variable. It compares equal to
// another unknown bound, and array_type::size() gives 0 for an array that uses it.
array_bound unknown_bound;

// Null stays null, which is how unnamed types, members and fields are represented. Equal text
// yields the same lexicon pointer, and the searches by name rely on that when they compare with ==
// instead of comparing characters.
static char *intern(const char *s)
{
    return s ? lexicon->enter(s)->sp : nullptr;
}

// Lets half-built types be cloned: a missing component stays missing in the clone. The call goes
// through type_node::clone() and so reaches the virtual clone_internal() of the actual class.
static type_node *clone_or_null(type_node *t)
{
    return t ? t->clone() : nullptr;
}

/* ---------------------------------------------------------------- type_node */

type_node::type_node() : oper(TYPE_VOID), table(nullptr), id(0) {}

type_node::~type_node() {}

void type_node::print_helper(FILE *, int) {}

boolean type_node::is_const() { return FALSE; }
boolean type_node::is_volatile() { return FALSE; }
boolean type_node::is_call_by_ref() { return FALSE; }
unsigned type_node::num_ref_types() { return 0; }

// The base class reports no referenced types, so no index is valid here. A class with components
// has to override num_ref_types(), ref_type() and set_ref_type() together.
type_node *type_node::ref_type(unsigned)
{
    vorl_assert(FALSE);
    return nullptr;
}

void type_node::set_ref_type(unsigned, type_node *)
{
    vorl_assert(FALSE);
}

// Ends the walk made by modifier_type::unqual(): a type that is not a modifier is its own
// unqualified type.
type_node *type_node::unqual() { return this; }

// The two lists are walked in step, so order counts: annotations A, B on one type do not match B,
// A on the other.
boolean type_node::same_annotes(type_node *t)
{
    boolean mine = are_annotations();
    boolean theirs = t->are_annotations();
    if (!mine && !theirs) return TRUE;
    if (mine != theirs) return FALSE;
    // With equal counts the loop below can test ai alone and still step bi.
    if (annotes()->count() != t->annotes()->count()) return FALSE;

    annote_list_iter ai(annotes());
    annote_list_iter bi(t->annotes());
    while (!ai.is_empty()) {
        annote *a = ai.step();
        annote *b = bi.step();
        if (a->name() != b->name()) return FALSE;
        immed_list *al = a->immeds();
        if (!al) continue;
        /* Same name, so the same registration: both views are fresh lists
         * to delete when the name is structured. */
        boolean structured = a->is_structured();
        immed_list *bl = b->immeds();
        // The outcome goes into a flag instead of being returned at once, so that a mismatch still
        // passes the deletes below. Checking the counts first also lets the inner loop test x
        // alone.
        boolean same = (bl != nullptr) && (al->count() == bl->count());
        if (same) {
            immed_list_iter x(al);
            immed_list_iter y(bl);
            while (!x.is_empty()) {
                if (x.step() != y.step()) {
                    same = FALSE;
                    break;
                }
            }
        }
        if (structured) {
            delete al;
            delete bl;
        }
        if (!same) return FALSE;
    }
    return TRUE;
}

// Also the guard for the casts in base_type, ptr_type, array_type and func_type, whose is_same()
// treats t as its own class once the operators agree. A null t gives FALSE.
boolean type_node::is_same_base(type_node *t)
{
    return (t != nullptr) && (oper == t->oper) && same_annotes(t);
}

boolean type_node::is_same(type_node *t)
{
    return is_same_base(t);
}

// Needed because copy() leaves annotations behind: without this step the clone of an annotated
// type would fail same_annotes() against its original.
type_node *type_node::finish_clone(type_node *result)
{
    copy_annotes(result);
    return result;
}

void type_node::clear_type_id()
{
    // The id field still holds the old number during this call, so it can be read from this type;
    // clearing it first would lose it.
    if (table) table->register_type_id_change(this, 0);
    id = 0;
}

boolean type_node::is_modifier()
{
    return (oper == TYPE_CONST) || (oper == TYPE_VOLATILE) ||
           (oper == TYPE_CALL_BY_REF) || (oper == TYPE_NULL);
}

boolean type_node::is_base()
{
    return (oper == TYPE_INT) || (oper == TYPE_FLOAT) ||
           (oper == TYPE_VOID) || (oper == TYPE_ENUM);
}

boolean type_node::is_struct()
{
    return (oper == TYPE_GROUP) || (oper == TYPE_STRUCT) ||
           (oper == TYPE_UNION);
}

boolean type_node::is_named()
{
    return is_struct() || (oper == TYPE_ENUM);
}

boolean type_node::is_scalar()
{
    // Modifiers are looked through, so a const 32-bit integer is scalar. A modifier chain that
    // ends without a base type has a null unqual() and is not scalar.
    type_node *u = unqual();
    if (!u) return FALSE;
    type_ops o = u->op();
    return (o == TYPE_INT) || (o == TYPE_FLOAT) || (o == TYPE_PTR) ||
           (o == TYPE_ENUM);
}

type_node *type_node::find_modifier(type_ops o)
{
    type_node *t = this;
    while (t && t->is_modifier()) {
        if (t->op() == o) return t;
        // The cast holds because the loop condition has just checked is_modifier(). A null base
        // ends the loop.
        t = ((modifier_type *)t)->base();
    }
    return nullptr;
}

type_node *type_node::ptr_to()
{
    ptr_type *p = new ptr_type(this);
    // The result of install_type() must be used in place of p, since the table may answer with a
    // pointer type it already holds. Without a table, repeated calls give distinct objects,
    // themselves in no table.
    if (table) return table->install_type(p);
    return p;
}

// Matches by identity, not by is_same(), and does not descend into components: if r lists a
// structure but not the pointer to it, calling this on the pointer gives the pointer back
// unchanged.
type_node *type_node::clone_helper(replacements *r)
{
    type_node_list_iter old_tnli(&r->oldtypes);
    type_node_list_iter new_tnli(&r->newtypes);
    while (!old_tnli.is_empty()) {
        type_node *old = old_tnli.step();
        if (old == this) {
            // oldtypes and newtypes are parallel lists. If this type is third in oldtypes,
            // new_tnli has been stepped twice by now and its next entry is the third in newtypes.
            // A match without a partner is an error.
            vorl_assert(!new_tnli.is_empty());
            return new_tnli.step();
        }
        if (!new_tnli.is_empty()) new_tnli.step();
    }
    return this;
}

/* ------------------------------------------------------------ modifier_type */

static boolean is_modifier_op(type_ops o)
{
    return (o == TYPE_CONST) || (o == TYPE_VOLATILE) ||
           (o == TYPE_CALL_BY_REF) || (o == TYPE_NULL);
}

modifier_type::modifier_type() : typ(nullptr) { oper = TYPE_NULL; }

modifier_type::modifier_type(type_ops o, type_node *t) : typ(t)
{
    // The operator has to be right because is_modifier() judges by it alone, and find_modifier()
    // casts to modifier_type on its word.
    vorl_assert_message(is_modifier_op(o),
                        ("attempt to create modifier_type with invalid "
                         "operator"));
    oper = o;
}

int modifier_type::size() { return typ ? typ->size() : 0; }

// Looks along the chain of modifiers, so const counts behind a volatile as well. The walk ends at
// the first non-modifier, which answers FALSE: a pointer to a const integer is not itself const.
boolean modifier_type::is_const()
{
    return (oper == TYPE_CONST) || (typ && typ->is_const());
}

boolean modifier_type::is_volatile()
{
    return (oper == TYPE_VOLATILE) || (typ && typ->is_volatile());
}

boolean modifier_type::is_call_by_ref()
{
    return (oper == TYPE_CALL_BY_REF) || (typ && typ->is_call_by_ref());
}

type_node *modifier_type::ref_type(unsigned num)
{
    vorl_assert(num == 0);
    return typ;
}

void modifier_type::set_ref_type(unsigned num, type_node *t)
{
    vorl_assert(num == 0);
    typ = t;
}

// Strips the whole chain, not just one modifier. The result is null when the chain ends without a
// base type, so callers test for it.
type_node *modifier_type::unqual() { return typ ? typ->unqual() : nullptr; }

boolean modifier_type::is_same(type_node *t)
{
    if (!t) return FALSE;
    type_node *u = unqual();
    // The underlying types are compared first, including their annotations. t->unqual() may be
    // null here; the is_same() methods answer FALSE to that.
    if (!u || !u->is_same(t->unqual())) return FALSE;

    /* Compare the qualifiers as a set: each operator is found along each
     * chain, wherever it stands. */
    static const type_ops mods[] = {TYPE_CONST, TYPE_VOLATILE,
                                    TYPE_CALL_BY_REF, TYPE_NULL};
    for (type_ops m : mods) {
        // find_modifier() stops at the first match, so a repeated modifier counts once: const
        // const int equals const int. Only the annotations of that first const are then compared.
        type_node *mine = find_modifier(m);
        type_node *theirs = t->find_modifier(m);
        // True both when neither chain has the operator and when the two chains share the same
        // modifier object.
        if (mine == theirs) continue;
        if (!mine || !theirs) return FALSE;
        if (!mine->same_annotes(theirs)) return FALSE;
    }
    return TRUE;
}

// Strips the modifiers on this side; the class called next strips those of t. A const int is
// therefore compatible with a volatile int of the same size and signedness.
boolean modifier_type::compatible(type_node *t)
{
    type_node *u = unqual();
    return (u != nullptr) && u->compatible(t);
}

modifier_type *modifier_type::copy()
{
    modifier_type *result = new modifier_type();
    result->oper = oper;
    result->typ = typ;
    return result;
}

type_node *modifier_type::clone_internal()
{
    modifier_type *result = copy();
    result->typ = clone_or_null(typ);
    return finish_clone(result);
}

/* ---------------------------------------------------------------- base_type */

base_type::base_type() : sz(0), sgn(FALSE) {}

base_type::base_type(type_ops o, int s, boolean b) : sz(s)
{
    vorl_assert_message((o == TYPE_INT) || (o == TYPE_FLOAT) ||
                            (o == TYPE_VOID) || (o == TYPE_ENUM),
                        ("attempt to create base_type with non-base "
                         "operator"));
    oper = o;
    // The argument b matters for integers and enumerations alone. Since is_same() compares sgn,
    // fixing it for floats keeps two floats of equal size and annotations the same whatever b was
    // passed.
    if ((o == TYPE_INT) || (o == TYPE_ENUM))
        sgn = b;
    else
        sgn = (o == TYPE_FLOAT);
}

boolean base_type::is_same(type_node *t)
{
    if (!is_same_base(t)) return FALSE;
    base_type *b = (base_type *)t;
    return (sz == b->sz) && (sgn == b->sgn);
}

boolean base_type::compatible(type_node *t)
{
    if (!t) return FALSE;
    type_node *u = t->unqual();
    if (!u) return FALSE;
    if (!u->is_base()) return FALSE;
    base_type *b = (base_type *)u;
    // A signed 32-bit integer accepts a signed 32-bit enumeration. enum_type::compatible() handles
    // the opposite direction with the same test, so the two must be changed together.
    if ((oper == TYPE_INT) && (u->op() == TYPE_ENUM))
        return (sgn == b->sgn) && (sz == b->sz);
    return (u->op() == oper) && (sz == b->sz) && (sgn == b->sgn);
}

// Sets the fields directly, so a signedness changed later through set_signed() is kept; the
// constructor with arguments would reset it for floats and void.
base_type *base_type::copy()
{
    base_type *result = new base_type();
    result->oper = oper;
    result->sz = sz;
    result->sgn = sgn;
    return result;
}

type_node *base_type::clone_internal()
{
    return finish_clone(copy());
}

/* ---------------------------------------------------------------- enum_type */

enum_type::enum_type() : my_name(nullptr), nvals(0), names(nullptr),
                         vals(nullptr)
{
    oper = TYPE_ENUM;
}

enum_type::enum_type(const char *nm, int s, boolean b, unsigned n)
    : base_type(TYPE_ENUM, s, b), my_name(intern(nm)), nvals(0),
      names(nullptr), vals(nullptr)
{
    // resize() reads nvals and frees the old arrays, so the initializers must have set the count
    // to 0 and both pointers to null before this call.
    resize(n);
}

enum_type::~enum_type()
{
    delete[] names;
    delete[] vals;
}

/* Sets the count to n; new members are unnamed with value 0. */
void enum_type::resize(unsigned n)
{
    // Shrinking keeps the arrays and lowers the count. Members cut off that way do not come back:
    // going from 3 members to 1 and then to 2 leaves member 1 unnamed with value 0, since only
    // entries below the current count are carried over.
    if (n > nvals) {
        char **new_names = new char *[n];
        int *new_vals = new int[n];
        for (unsigned i = 0; i < n; i++) {
            new_names[i] = (i < nvals) ? names[i] : nullptr;
            new_vals[i] = (i < nvals) ? vals[i] : 0;
        }
        delete[] names;
        delete[] vals;
        names = new_names;
        vals = new_vals;
    }
    nvals = n;
}

void enum_type::check_member(unsigned n)
{
    vorl_assert_message(n < nvals,
                        ("enum_type: member number %u out of range 0 to %u", n,
                         nvals - 1));
}

char *enum_type::member(unsigned n)
{
    check_member(n);
    return names[n];
}

int enum_type::value(unsigned n)
{
    check_member(n);
    return vals[n];
}

void enum_type::set_name(const char *nm) { my_name = intern(nm); }

void enum_type::set_num_values(unsigned n) { resize(n); }

void enum_type::set_member(unsigned n, const char *nm)
{
    check_member(n);
    names[n] = intern(nm);
}

// The check uses the size and signedness in force at the time of the call, and set_size() and
// set_signed() do not look at stored values again. Set both before the members: a default-built
// enumeration has size 0 and accepts no value but 0.
void enum_type::set_value(unsigned n, int v)
{
    check_member(n);
    vorl_assert_message(sgn || (v >= 0),
                        ("enum_type: negative member number not allowed in "
                         "unsigned enumeration"));
    boolean fits;
    // A 32-bit int fits without further test; for an unsigned enumeration the assertion above has
    // already dealt with negative values.
    if (sz >= 32) {
        fits = TRUE;
    } else if (sz <= 0) {
        fits = (v == 0);
    } else if (sgn) {
        // With size 8, half is 128 and the range is -128 to 127.
        int64_t half = (int64_t)1 << (sz - 1);
        fits = ((int64_t)v >= -half) && ((int64_t)v < half);
    } else {
        // With size 8 the limit is 256, so 255 is the largest value. The 64-bit shift matters at
        // size 31, where the limit 2^31 is beyond a 32-bit int.
        fits = ((int64_t)v < ((int64_t)1 << sz));
    }
    vorl_assert_message(fits, ("enum_type: member number doesn't fit in size "
                               "allocated"));
    vals[n] = v;
}

unsigned enum_type::find_member_by_value(int v)
{
    for (unsigned i = 0; i < nvals; i++)
        if (vals[i] == v) return i;
    return (unsigned)-1;
}

unsigned enum_type::find_member_by_name(const char *nm)
{
    // Interning the key first makes the pointer comparison valid. A null nm finds the first
    // unnamed member, such as one added by growing the enumeration.
    char *key = intern(nm);
    for (unsigned i = 0; i < nvals; i++)
        if (names[i] == key) return i;
    return (unsigned)-1;
}

// Identity, not contents: a copy or clone with the same members and values is a different type.
boolean enum_type::is_same(type_node *t)
{
    return (t != nullptr) && (t == this);
}

boolean enum_type::compatible(type_node *t)
{
    if (!t) return FALSE;
    type_node *u = t->unqual();
    if (!u) return FALSE;
    // Two unrelated enumerations are compatible when size and signedness agree; names and members
    // play no part.
    if ((u->op() == TYPE_INT) || (u->op() == TYPE_ENUM)) {
        base_type *b = (base_type *)u;
        if ((sgn == b->is_signed()) && (sz == b->size())) return TRUE;
    }
    return is_same(u);
}

enum_type *enum_type::copy()
{
    // Names and values are then written straight into the new arrays, without the checks of
    // set_value(). Values stored before a later set_size() are thus carried over as they are.
    enum_type *result = new enum_type(my_name, sz, sgn, nvals);
    for (unsigned i = 0; i < nvals; i++) {
        result->names[i] = names[i];
        result->vals[i] = vals[i];
    }
    return result;
}

type_node *enum_type::clone_internal()
{
    return finish_clone(copy());
}

/* ----------------------------------------------------------------- ptr_type */

ptr_type::ptr_type() : ref(nullptr) { oper = TYPE_PTR; }

ptr_type::ptr_type(type_node *r) : ref(r) { oper = TYPE_PTR; }

// Read from the target description on each call and not stored, so the answer follows the current
// setting of target.
int ptr_type::size() { return target.size[C_ptr]; }

type_node *ptr_type::ref_type(unsigned num)
{
    vorl_assert(num == 0);
    return ref;
}

void ptr_type::set_ref_type(unsigned num, type_node *t)
{
    vorl_assert(num == 0);
    ref = t;
}

boolean ptr_type::is_same(type_node *t)
{
    if (!is_same_base(t)) return FALSE;
    // A pointer without a referent is not the same as another pointer, nor even as itself.
    return (ref != nullptr) && ref->is_same(((ptr_type *)t)->ref);
}

// Referents are ignored: a pointer to an integer is compatible with a pointer to a structure.
// is_same() is the call that compares them.
boolean ptr_type::compatible(type_node *t)
{
    if (!t) return FALSE;
    type_node *u = t->unqual();
    return (u != nullptr) && u->is_ptr();
}

ptr_type *ptr_type::copy() { return new ptr_type(ref); }

type_node *ptr_type::clone_internal()
{
    // The referent is cloned as well. When it is an aggregate or enumeration, the new pointer is
    // not is_same() to the old one, because those compare by identity.
    return finish_clone(new ptr_type(clone_or_null(ref)));
}

/* -------------------------------------------------------------- array_bound */

int array_bound::constant()
{
    // The value shares a union with the variable pointer, so is_cnst must be checked before either
    // is read.
    vorl_assert_message(is_cnst,
                        ("array_bound::constant - bound is not constant"));
    return u.cnst;
}

var_sym *array_bound::variable()
{
    vorl_assert_message(is_variable(),
                        ("array_bound::variable - bound is not a variable"));
    return u.var;
}

boolean array_bound::operator==(const array_bound &b) const
{
    // Once the kinds agree, the one union member in use is compared. Variables match by symbol
    // identity, and two unknown bounds match because both pointers are null.
    if (is_cnst != b.is_cnst) return FALSE;
    if (is_cnst) return u.cnst == b.u.cnst;
    return u.var == b.u.var;
}

/* --------------------------------------------------------------- array_type */

array_type::array_type() : elemt(nullptr) { oper = TYPE_ARRAY; }

array_type::array_type(type_node *elem, array_bound lb, array_bound ub)
    : elemt(elem), low(lb), uppr(ub)
{
    oper = TYPE_ARRAY;
    // Tested only when both bounds are constant. Equal bounds pass and describe an array of one
    // element.
    vorl_assert_message(!lb.is_constant() || !ub.is_constant() ||
                            (ub.constant() >= lb.constant()),
                        ("array_type - upper bound smaller than lower bound"));
}

int array_type::size()
{
    // 0 here means that the size cannot be computed, so callers cannot tell it from an element
    // type of size 0.
    if (!low.is_constant() || !uppr.is_constant() || !elemt) return 0;
    int lo = low.constant();
    int hi = uppr.constant();
    // Repeats the constructor's check because set_lower_bound() and set_upper_bound() may have
    // changed the bounds since.
    vorl_assert_message(hi >= lo, ("array_type::size - upper bound smaller "
                                   "than lower bound"));
    /* Unsigned 32-bit arithmetic throughout, wrapping as it may. */
    unsigned count = (unsigned)hi - (unsigned)lo + 1u;
    // Bounds 0 to 9 with 32-bit elements give a count of 10 and a size of 320 bits. Bounds -1 to 1
    // give a count of 3, as the unsigned subtraction wraps to the right difference.
    return (int)(count * (unsigned)elemt->size());
}

type_node *array_type::ref_type(unsigned num)
{
    vorl_assert(num == 0);
    return elemt;
}

void array_type::set_ref_type(unsigned num, type_node *t)
{
    vorl_assert(num == 0);
    elemt = t;
}

boolean array_type::are_bounds_unknown()
{
    // The upper bound decides: an array with a known lower and an unknown upper bound counts as
    // unknown. The reverse, an upper bound without a lower one, is reported as a failure.
    if (uppr.is_unknown()) return TRUE;
    if (!low.is_unknown()) return FALSE;
    vorl_fail_message(("array_type::are_bounds_unknown - only upper bound is "
                       "known"));
    return FALSE;
}

boolean array_type::is_same(type_node *t)
{
    if (!is_same_base(t)) return FALSE;
    array_type *a = (array_type *)t;
    // The bounds themselves must match, not just the length: 0 to 9 differs from 1 to 10.
    return (low == a->low) && (uppr == a->uppr) && (elemt != nullptr) &&
           elemt->is_same(a->elemt);
}

boolean array_type::compatible(type_node *t)
{
    // Drops the outer modifiers of t alone. Modifiers on the element type still count, so an array
    // of const int is not compatible with an array of int.
    return (t != nullptr) && is_same(t->unqual());
}

/* The setters do not check the order of the bounds, so neither do copies. */
array_type *array_type::copy()
{
    array_type *result = new array_type();
    result->elemt = elemt;
    result->low = low;
    result->uppr = uppr;
    return result;
}

type_node *array_type::clone_internal()
{
    array_type *result = copy();
    // Only the element type is cloned. A variable bound in the clone still refers to the same
    // var_sym as the original.
    result->elemt = clone_or_null(elemt);
    return finish_clone(result);
}

/* ---------------------------------------------------------------- func_type */

func_type::func_type()
    : ret(nullptr), nargs(0), argts(nullptr), vargs(FALSE), arg_info(FALSE)
{
    oper = TYPE_FUNC;
}

func_type::func_type(type_node *r)
    : ret(r), nargs(0), argts(nullptr), vargs(FALSE), arg_info(FALSE)
{
    oper = TYPE_FUNC;
}

func_type::func_type(type_node *r, unsigned n, boolean varargs,
                     boolean know_args)
    : ret(r), nargs(0), argts(nullptr), vargs(varargs), arg_info(know_args)
{
    oper = TYPE_FUNC;
    // An unknown argument list may carry neither arguments nor varargs.
    vorl_assert(know_args || ((n == 0) && (!varargs)));
    // Relies on nargs being 0 and argts null from the initializers, since set_num_args() copies
    // from and frees the old array. The slots start out null.
    set_num_args(n);
}

// The list is known to be empty, unlike that of func_type(r), where nothing is known about it.
// is_same() keeps the two apart through arg_info.
func_type::func_type(boolean varargs, type_node *r)
    : ret(r), nargs(0), argts(nullptr), vargs(varargs), arg_info(TRUE)
{
    oper = TYPE_FUNC;
}

// The delegated constructor has already allocated the argument slots, so the body can store into
// argts directly. The longer forms below work the same way.
func_type::func_type(type_node *r, type_node *arg, boolean varargs)
    : func_type(r, 1, varargs, TRUE)
{
    argts[0] = arg;
}

func_type::func_type(type_node *r, type_node *arg1, type_node *arg2,
                     boolean varargs)
    : func_type(r, 2, varargs, TRUE)
{
    argts[0] = arg1;
    argts[1] = arg2;
}

func_type::func_type(type_node *r, type_node *arg1, type_node *arg2,
                     type_node *arg3, boolean varargs)
    : func_type(r, 3, varargs, TRUE)
{
    argts[0] = arg1;
    argts[1] = arg2;
    argts[2] = arg3;
}

func_type::func_type(type_node *r, type_node *arg1, type_node *arg2,
                     type_node *arg3, type_node *arg4, boolean varargs)
    : func_type(r, 4, varargs, TRUE)
{
    argts[0] = arg1;
    argts[1] = arg2;
    argts[2] = arg3;
    argts[3] = arg4;
}

func_type::func_type(type_node *r, type_node *arg1, type_node *arg2,
                     type_node *arg3, type_node *arg4, type_node *arg5,
                     boolean varargs)
    : func_type(r, 5, varargs, TRUE)
{
    argts[0] = arg1;
    argts[1] = arg2;
    argts[2] = arg3;
    argts[3] = arg4;
    argts[4] = arg5;
}

func_type::~func_type() { delete[] argts; }

void func_type::check_arg(unsigned n)
{
    vorl_assert_message(n < nargs,
                        ("func_type: argument number %u out of range 0 to %u",
                         n, nargs - 1));
}

type_node *func_type::arg_type(unsigned n)
{
    check_arg(n);
    return argts[n];
}

void func_type::set_arg_type(unsigned n, type_node *t)
{
    check_arg(n);
    argts[n] = t;
}

void func_type::set_args_unknown()
{
    // The argument array stays allocated; it is freed when the list next grows or when the type is
    // destroyed.
    nargs = 0;
    vargs = FALSE;
    arg_info = FALSE;
}

void func_type::set_varargs(boolean b)
{
    vargs = b;
    // Keeps varargs from standing beside an unknown list. Passing FALSE leaves arg_info as it was.
    if (b) arg_info = TRUE;
}

void func_type::set_num_args(unsigned n)
{
    if (n > nargs) {
        type_node **new_args = new type_node *[n];
        // Argument types below the old count are carried over and the new slots start null, to be
        // filled through set_arg_type().
        for (unsigned i = 0; i < n; i++)
            new_args[i] = (i < nargs) ? argts[i] : nullptr;
        delete[] argts;
        argts = new_args;
    }
    nargs = n;
    // A count of 0 does not settle whether the list is known, so arg_info is left alone;
    // set_args_known() or set_args_unknown() decides that.
    if (n != 0) arg_info = TRUE;
}

type_node *func_type::ref_type(unsigned num)
{
    if (num == 0) return ret;
    // With two arguments the valid numbers are 0 to 2; number 3 becomes argument 2 and fails in
    // check_arg().
    return arg_type(num - 1);
}

void func_type::set_ref_type(unsigned num, type_node *t)
{
    if (num == 0)
        ret = t;
    else
        set_arg_type(num - 1, t);
}

boolean func_type::is_same(type_node *t)
{
    if (!is_same_base(t)) return FALSE;
    func_type *f = (func_type *)t;
    // Comparing nargs here is what lets the loop below index both argument arrays with one
    // counter.
    if ((arg_info != f->arg_info) || (nargs != f->nargs)) return FALSE;
    if (!ret || !ret->is_same(f->ret)) return FALSE;
    if (vargs != f->vargs) return FALSE;
    // An argument type not yet filled in makes the comparison fail, even against the same function
    // type.
    for (unsigned i = 0; i < nargs; i++)
        if (!argts[i] || !argts[i]->is_same(f->argts[i])) return FALSE;
    return TRUE;
}

boolean func_type::compatible(type_node *t)
{
    return (t != nullptr) && is_same(t->unqual());
}

/* Field by field: a list read from a file may be unknown and still carry
 * varargs or arguments, which the constructors refuse. */
func_type *func_type::copy()
{
    func_type *result = new func_type(ret);
    if (nargs) {
        result->argts = new type_node *[nargs];
        for (unsigned i = 0; i < nargs; i++) result->argts[i] = argts[i];
    }
    result->nargs = nargs;
    result->vargs = vargs;
    result->arg_info = arg_info;
    return result;
}

type_node *func_type::clone_internal()
{
    // copy() first shares the component types with the original; the lines below then replace them
    // one by one with clones.
    func_type *result = copy();
    result->ret = clone_or_null(ret);
    for (unsigned i = 0; i < nargs; i++)
        result->argts[i] = clone_or_null(argts[i]);
    return finish_clone(result);
}

/* -------------------------------------------------------------- struct_type */

struct_type::struct_type()
    : my_name(nullptr), sz(0), ntypes(0), types(nullptr), names(nullptr),
      offsets(nullptr)
{
    oper = TYPE_STRUCT;
}

struct_type::struct_type(type_ops o, int s, const char *nm, unsigned n)
    : my_name(intern(nm)), sz(s), ntypes(0), types(nullptr), names(nullptr),
      offsets(nullptr)
{
    vorl_assert_message((o == TYPE_GROUP) || (o == TYPE_STRUCT) ||
                            (o == TYPE_UNION),
                        ("attempt to create struct of non-struct type"));
    oper = o;
    set_num_fields(n);
}

struct_type::~struct_type()
{
    // Frees the arrays alone. The field types and the interned names in them belong to others and
    // must not be deleted here.
    delete[] types;
    delete[] names;
    delete[] offsets;
}

void struct_type::check_field(unsigned n)
{
    vorl_assert_message(n < ntypes,
                        ("struct_type: field number %u out of range 0 to %u",
                         n, ntypes - 1));
}

char *struct_type::field_name(unsigned n)
{
    check_field(n);
    return names[n];
}

type_node *struct_type::field_type(unsigned n)
{
    check_field(n);
    return types[n];
}

int struct_type::offset(unsigned n)
{
    check_field(n);
    return offsets[n];
}

void struct_type::set_name(const char *nm) { my_name = intern(nm); }

void struct_type::set_num_fields(unsigned n)
{
    // The three arrays are parallel and grow together, so one check_field() covers a field's type,
    // name and offset.
    if (n > ntypes) {
        type_node **new_types = new type_node *[n];
        char **new_names = new char *[n];
        int *new_offsets = new int[n];
        for (unsigned i = 0; i < n; i++) {
            boolean old = (i < ntypes);
            new_types[i] = old ? types[i] : nullptr;
            new_names[i] = old ? names[i] : nullptr;
            new_offsets[i] = old ? offsets[i] : 0;
        }
        delete[] types;
        delete[] names;
        delete[] offsets;
        types = new_types;
        names = new_names;
        offsets = new_offsets;
    }
    ntypes = n;
}

void struct_type::set_field_name(unsigned n, const char *nm)
{
    check_field(n);
    names[n] = intern(nm);
}

void struct_type::set_field_type(unsigned n, type_node *t)
{
    check_field(n);
    types[n] = t;
}

void struct_type::set_offset(unsigned n, int o)
{
    check_field(n);
    offsets[n] = o;
}

unsigned struct_type::find_field_by_name(const char *nm)
{
    char *key = intern(nm);
    for (unsigned i = 0; i < ntypes; i++)
        if (names[i] == key) return i;
    return (unsigned)-1;
}

unsigned struct_type::find_field_by_offset(int off, int &left)
{
    unsigned best = ntypes;
    int64_t best_distance = 0;
    for (unsigned i = 0; i < ntypes; i++) {
        // Fields that start beyond off cannot contain it. With offsets 0, 32 and 64 and off 40,
        // field 2 is skipped, field 0 is at distance 40 and field 1 at distance 8, so the result
        // is 1 with left set to 8.
        if (offsets[i] > off) continue;
        int64_t distance = (int64_t)off - (int64_t)offsets[i];
        // The strict comparison keeps the lower number on ties: in a union with its fields at
        // offset 0, field 0 is found. The field's size is not consulted, so left may reach past
        // its end.
        if ((best == ntypes) || (distance < best_distance)) {
            best = i;
            best_distance = distance;
        }
    }
    if (best != ntypes) left = (int)best_distance;
    return best;
}

// Numbers map directly to fields, with no slot set aside as func_type does for its return type.
type_node *struct_type::ref_type(unsigned num) { return field_type(num); }

void struct_type::set_ref_type(unsigned num, type_node *t)
{
    set_field_type(num, t);
}

// Identity: two structures with equal names and fields are still different types, and a clone
// differs from its original.
boolean struct_type::is_same(type_node *t)
{
    return (t != nullptr) && (t == this);
}

boolean struct_type::compatible(type_node *t)
{
    return (t != nullptr) && is_same(t->unqual());
}

struct_type *struct_type::copy()
{
    // Field types are shared, so in the copy of a structure that points to itself the pointer
    // still leads to the original.
    struct_type *result = new struct_type(oper, sz, my_name, ntypes);
    for (unsigned i = 0; i < ntypes; i++) {
        result->types[i] = types[i];
        result->names[i] = names[i];
        result->offsets[i] = offsets[i];
    }
    return result;
}

/* A structure may reach itself through its fields. While its fields are
 * cloned it carries a "!clone!" annotation naming the new structure, so a
 * path that leads back here ends at the new structure instead of cloning
 * again. */
type_node *struct_type::clone_internal()
{
    annote *marker = are_annotations() ? annotes()->peek_annote(k_clone)
                                       : nullptr;
    // A marker means that an outer call is still cloning this structure. The structure returned
    // here may have fields not yet filled in; the outer call completes them.
    if (marker) {
        immed_list *clone_immeds = marker->immeds();
        vorl_assert((clone_immeds->count() == 1) &&
                    ((*clone_immeds)[0].is_type()));
        type_node *result = (*clone_immeds)[0].type();
        vorl_assert(result->is_struct());
        return result;
    }

    struct_type *result = new struct_type(oper, sz, my_name, ntypes);
    // Must come before the loop, because the recursion through the fields looks for it. For a list
    // node whose field 0 points to the node, cloning that field comes back here, finds the marker,
    // and makes the new pointer refer to result.
    prepend_annote(k_clone, new immed_list(immed((type_node *)result)));
    for (unsigned i = 0; i < ntypes; i++) {
        result->names[i] = names[i];
        result->offsets[i] = offsets[i];
        result->types[i] = clone_or_null(types[i]);
    }
    // The marker has to go before finish_clone(), which would otherwise copy it onto the result. A
    // later clone of this structure would also find it and return the old result. Once it is gone,
    // a second path to this structure from an enclosing one produces a separate clone.
    annote *clone_annote = annotes()->get_annote(k_clone);
    vorl_assert(clone_annote != NULL);
    delete clone_annote;
    return finish_clone(result);
}
