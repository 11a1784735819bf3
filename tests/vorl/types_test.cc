// The type model: equality and compatibility, sizes, qualifier queries,
// function and aggregate shapes, enumeration value checks, copying and
// cloning (cycles through structures included), and the assertion texts.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "vorl/aman.h"
#include "vorl/annote.h"
#include "vorl/immed.h"
#include "vorl/machine_dependent.h"
#include "vorl/stringtable.h"
#include "vorl/symbols.h"
#include "vorl/trees.h"
#include "vorl/types.h"

namespace {

// Creates the two process-wide tables, the string lexicon and the annotation registry, the first
// time a test asks for them. Every SetUp calls this, and the null checks turn the later calls into
// no-ops, so tests in one process share the same tables. Nothing here frees them.
void ensure_registry()
{
    if (lexicon == nullptr) lexicon = new string_table;
    // One check covers both init calls: a non-null registered_annotes is taken to mean that the
    // annotation names, k_line and k_clone among them, are ready for use.
    if (registered_annotes == nullptr) {
        init_aman();
        init_vorl_annotes();
    }
}

// A regular expression matching the text literally.
std::string literal(const std::string &s)
{
    std::string out;
    for (char c : s) {
        // For example "is_struct()" becomes "is_struct\(\)". Unescaped, the parentheses would form
        // a group and the "||" in one assertion text would be an alternation with an empty branch,
        // which matches anything.
        if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos)
            out += '\\';
        out += c;
    }
    return out;
}

// Owns what a test allocates. Type nodes refer to one another by raw pointer and are shared freely
// between types, so no node can be deleted through its users; the two vectors delete each one once
// at the end of the test. Because vars is declared after owned, the symbols are destroyed first,
// while the types they were built with still exist.
class TypesTest : public ::testing::Test {
protected:
    std::vector<std::unique_ptr<type_node>> owned;
    std::vector<std::unique_ptr<var_sym>> vars;

    void SetUp() override { ensure_registry(); }

    // Takes ownership and hands back the same pointer with its concrete type, so a node can be
    // built and registered in one expression. Pass each node only once: a second keep of the same
    // pointer would delete it twice.
    template <typename T> T *keep(T *t)
    {
        owned.emplace_back(t);
        return t;
    }
    base_type *integer(int size, boolean sgn)
    {
        return keep(new base_type(TYPE_INT, size, sgn));
    }
    // Registers only the new wrapper, not t. In a nested call such as mod(TYPE_CONST,
    // mod(TYPE_VOLATILE, i32)) each layer therefore registers itself.
    modifier_type *mod(type_ops o, type_node *t)
    {
        return keep(new modifier_type(o, t));
    }
    var_sym *var(const char *name, type_node *t)
    {
        // The vector may move its unique_ptrs as it grows, but the symbols stay where they are, so
        // pointers returned earlier remain valid.
        vars.emplace_back(new var_sym(t, name));
        return vars.back().get();
    }
    // A "line" annotation holding one integer, which immediates compare.
    void mark(type_node *t, int v)
    {
        // Each call allocates its own list, so two nodes marked with the same v hold equal but
        // separate annotations. That lets the equality table tell comparison by content from
        // comparison by address.
        t->append_annote(k_line, new immed_list(immed(v)));
    }
};

TEST_F(TypesTest, EqualityAndCompatibilityTable)
{
    // Names ending in b are second objects with the same content. A row that expects TRUE for such
    // a pair shows that the comparison looks at structure and not at addresses.
    base_type *i32 = integer(32, TRUE);
    base_type *i32b = integer(32, TRUE);
    base_type *u32 = integer(32, FALSE);
    base_type *i16 = integer(16, TRUE);
    base_type *f32 = keep(new base_type(TYPE_FLOAT, 32, TRUE));
    // Enumerations are the same only by identity: e_s32 and e_s32b agree in everything yet are
    // merely compatible. Compatibility needs equal size and sign, and under that rule a plain
    // integer goes with an enumeration too.
    enum_type *e_s32 = keep(new enum_type("e", 32, TRUE, 0));
    enum_type *e_s32b = keep(new enum_type("e", 32, TRUE, 0));
    enum_type *e_u32 = keep(new enum_type("e", 32, FALSE, 0));

    modifier_type *c_i32 = mod(TYPE_CONST, i32);
    modifier_type *v_i32 = mod(TYPE_VOLATILE, i32);
    // The same two qualifiers are nested in opposite orders over different int nodes. Both rows
    // expect sameness, so the comparison must treat a modifier chain as a set and not walk the two
    // chains in step.
    modifier_type *cv = mod(TYPE_CONST, mod(TYPE_VOLATILE, i32));
    modifier_type *vc = mod(TYPE_VOLATILE, mod(TYPE_CONST, i32b));
    // Annotations count towards sameness but not towards compatibility: marks 1 and 1 give the
    // same type, while 1 and 2, or 1 and no mark, give types that are only compatible.
    modifier_type *c_ann = mod(TYPE_CONST, i32);
    mark(c_ann, 1);
    modifier_type *c_ann_same = mod(TYPE_CONST, i32b);
    mark(c_ann_same, 1);
    modifier_type *c_ann_other = mod(TYPE_CONST, i32b);
    mark(c_ann_other, 2);

    // Pointers are compatible whatever they point to, even int against float, and a const on one
    // side does not change that. Sameness still needs equal referenced types and equal
    // annotations.
    ptr_type *p_i = keep(new ptr_type(i32));
    ptr_type *p_ib = keep(new ptr_type(i32b));
    ptr_type *p_f = keep(new ptr_type(f32));
    ptr_type *p_ann = keep(new ptr_type(i32));
    mark(p_ann, 1);
    modifier_type *c_p_f = mod(TYPE_CONST, p_f);

    array_type *a09 = keep(new array_type(i32, 0, 9));
    array_type *a09b = keep(new array_type(i32b, 0, 9));
    array_type *a19 = keep(new array_type(i32, 1, 9));
    array_type *a0u = keep(new array_type(i32, 0, unknown_bound));
    // n and m have the same type and differ only as symbols. Arrays bounded by n match each other
    // but not the one bounded by m, so a variable bound is compared by its symbol.
    var_sym *n = var("n", i32);
    var_sym *m = var("m", i32);
    array_type *a0n = keep(new array_type(i32, 0, array_bound(n)));
    array_type *a0nb = keep(new array_type(i32b, 0, array_bound(n)));
    array_type *a0m = keep(new array_type(i32, 0, array_bound(m)));

    // With only a return type the argument list is unknown; the form with a leading FALSE makes a
    // known, empty list without varargs. The two count as different types although both have zero
    // arguments.
    func_type *fn_unknown = keep(new func_type(i32));
    func_type *fn_unknown_b = keep(new func_type(i32b));
    func_type *fn_none = keep(new func_type(FALSE, i32));
    func_type *fn_i = keep(new func_type(i32, i32));
    func_type *fn_ib = keep(new func_type(i32b, i32b));
    func_type *fn_iv = keep(new func_type(i32, i32, TRUE));
    func_type *fn_f = keep(new func_type(i32, f32));

    // s and s2 agree in name, size and field, yet are neither the same nor compatible: a structure
    // matches only itself, or itself under a qualifier as in c_s.
    struct_type *s = keep(new struct_type(TYPE_STRUCT, 32, "s", 1));
    s->set_field_type(0, i32);
    s->set_field_name(0, "x");
    struct_type *s2 = keep(new struct_type(TYPE_STRUCT, 32, "s", 1));
    s2->set_field_type(0, i32);
    s2->set_field_name(0, "x");
    modifier_type *c_s = mod(TYPE_CONST, s);

    struct row {
        const char *what;
        type_node *a, *b;
        boolean same, compatible;
    };
    const row rows[] = {
        {"equal ints", i32, i32b, TRUE, TRUE},
        {"signedness differs", i32, u32, FALSE, FALSE},
        {"int and float of one size", i32, f32, FALSE, FALSE},
        {"sizes differ", i32, i16, FALSE, FALSE},
        {"int with signed enum", i32, e_s32, FALSE, TRUE},
        {"signed enum with int", e_s32, i32, FALSE, TRUE},
        {"unsigned int with signed enum", u32, e_s32, FALSE, FALSE},
        {"signed enum with unsigned int", e_s32, u32, FALSE, FALSE},
        {"two like enums", e_s32, e_s32b, FALSE, TRUE},
        {"enum with itself", e_s32, e_s32, TRUE, TRUE},
        {"enums of other sign", e_s32, e_u32, FALSE, FALSE},
        {"const int with int", c_i32, i32, FALSE, TRUE},
        {"int with const int", i32, c_i32, FALSE, TRUE},
        {"const volatile in either order", cv, vc, TRUE, TRUE},
        {"volatile const in either order", vc, cv, TRUE, TRUE},
        {"const with volatile", c_i32, v_i32, FALSE, TRUE},
        {"const with annotated const", c_i32, c_ann, FALSE, TRUE},
        {"consts with equal annotations", c_ann, c_ann_same, TRUE, TRUE},
        {"consts with other annotations", c_ann, c_ann_other, FALSE, TRUE},
        {"pointers to equal ints", p_i, p_ib, TRUE, TRUE},
        {"pointers to int and float", p_i, p_f, FALSE, TRUE},
        {"pointer with annotated pointer", p_i, p_ann, FALSE, TRUE},
        {"pointer with const pointer", p_i, c_p_f, FALSE, TRUE},
        {"pointer with int", p_i, i32, FALSE, FALSE},
        {"arrays alike", a09, a09b, TRUE, TRUE},
        {"lower bounds differ", a09, a19, FALSE, FALSE},
        {"constant with unknown bound", a09, a0u, FALSE, FALSE},
        {"same bound variable", a0n, a0nb, TRUE, TRUE},
        {"other bound variable", a0n, a0m, FALSE, FALSE},
        {"variable with unknown bound", a0n, a0u, FALSE, FALSE},
        {"unknown argument lists", fn_unknown, fn_unknown_b, TRUE, TRUE},
        {"unknown with empty known list", fn_unknown, fn_none, FALSE, FALSE},
        {"equal argument lists", fn_i, fn_ib, TRUE, TRUE},
        {"varargs differs", fn_i, fn_iv, FALSE, FALSE},
        {"argument types differ", fn_i, fn_f, FALSE, FALSE},
        {"structures with identical fields", s, s2, FALSE, FALSE},
        {"structure with itself", s, s, TRUE, TRUE},
        {"structure with const of itself", s, c_s, FALSE, TRUE},
        {"const structure with itself", c_s, s, FALSE, TRUE},
        {"int with null", i32, nullptr, FALSE, FALSE},
        {"enum with null", e_s32, nullptr, FALSE, FALSE},
        {"modifier with null", cv, nullptr, FALSE, FALSE},
        {"pointer with null", p_i, nullptr, FALSE, FALSE},
        {"array with null", a09, nullptr, FALSE, FALSE},
        {"function with null", fn_i, nullptr, FALSE, FALSE},
        {"structure with null", s, nullptr, FALSE, FALSE},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(r.a->is_same(r.b), r.same);
        EXPECT_EQ(r.a->compatible(r.b), r.compatible);
        // The operator needs an object on its right, so rows with a null operand skip it. The two
        // pointer methods above must accept null and answer FALSE.
        if (r.b) {
            EXPECT_EQ(*r.a == *r.b, r.same);
        }
    }
}

TEST_F(TypesTest, SizesInBits)
{
    base_type *i32 = integer(32, TRUE);
    var_sym *n = var("n", i32);
    // target is global and outlives this test, so the old pointer size is put back at the end. The
    // EXPECT checks in between do not leave the function when they fail, so the restoring line is
    // still reached.
    int saved_ptr_size = target.size[C_ptr];
    target.size[C_ptr] = 64;

    array_type *a09 = keep(new array_type(i32, 0, 9));
    struct row {
        const char *what;
        type_node *t;
        int size;
    };
    // An array's size is its element count times its element size: 0..9 of a 32-bit int is 10 * 32
    // = 320, -1..1 is 3 * 32 = 96, and two elements of 320 bits make 640. Where the count or the
    // element type is not known the answer is 0, so callers cannot tell such an array from an
    // empty type by size alone.
    const row rows[] = {
        {"array 0..9 of int", a09, 320},
        {"array -1..1", keep(new array_type(i32, -1, 1)), 96},
        {"array of arrays", keep(new array_type(a09, 0, 1)), 640},
        {"unknown upper bound", keep(new array_type(i32, 0, unknown_bound)),
         0},
        {"variable upper bound", keep(new array_type(i32, 0, array_bound(n))),
         0},
        {"array without element type",
         keep(new array_type(nullptr, 0, 9)), 0},
        {"const over volatile over int",
         mod(TYPE_CONST, mod(TYPE_VOLATILE, i32)), 32},
        {"modifier without base", mod(TYPE_NULL, nullptr), 0},
        {"pointer follows the target", keep(new ptr_type(i32)), 64},
        {"function", keep(new func_type(i32, i32)), 0},
        {"structure keeps its size",
         keep(new struct_type(TYPE_UNION, 96, "u", 0)), 96},
        {"enumeration", keep(new enum_type("e", 8, FALSE, 0)), 8},
        {"void", keep(new base_type(TYPE_VOID, 0, TRUE)), 0},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(r.t->size(), r.size);
    }
    target.size[C_ptr] = saved_ptr_size;
}

TEST_F(TypesTest, QualifiersAlongModifierChains)
{
    base_type *i32 = integer(32, TRUE);
    // The chain is volatile, then const, then int. Queries start at the node asked and go inward
    // only, so vc reports both qualifiers, while inner_const knows nothing of the volatile wrapped
    // around it.
    modifier_type *inner_const = mod(TYPE_CONST, i32);
    modifier_type *vc = mod(TYPE_VOLATILE, inner_const);
    EXPECT_TRUE(vc->is_const());
    EXPECT_TRUE(vc->is_volatile());
    EXPECT_FALSE(vc->is_call_by_ref());
    EXPECT_FALSE(inner_const->is_volatile());
    EXPECT_EQ(vc->unqual(), i32);
    EXPECT_EQ(vc->find_modifier(TYPE_CONST), inner_const);
    EXPECT_EQ(vc->find_modifier(TYPE_VOLATILE), vc);
    // A modifier that is not in the chain gives null, and so does asking a type that is no
    // modifier at all.
    EXPECT_EQ(vc->find_modifier(TYPE_NULL), nullptr);
    EXPECT_EQ(i32->find_modifier(TYPE_CONST), nullptr);
    // A chain with nothing at its end is allowed, so callers of unqual must be ready for null.
    EXPECT_EQ(mod(TYPE_NULL, nullptr)->unqual(), nullptr);

    // The answer comes from the pointer beneath the const; the modifier itself does not decide it.
    EXPECT_TRUE(mod(TYPE_CONST, keep(new ptr_type(i32)))->is_scalar());
    EXPECT_TRUE(keep(new enum_type("e", 8, TRUE, 0))->is_scalar());
    EXPECT_FALSE(keep(new struct_type(TYPE_STRUCT, 0, "s", 0))->is_scalar());
    EXPECT_FALSE(keep(new array_type(i32, 0, 1))->is_scalar());
    EXPECT_TRUE(keep(new enum_type("e", 8, TRUE, 0))->is_named());
    EXPECT_TRUE(keep(new struct_type(TYPE_GROUP, 0, "g", 0))->is_named());
    EXPECT_FALSE(keep(new base_type(TYPE_FLOAT, 64, FALSE))->is_named());
    // A float is signed and void is not, whatever the constructor is told.
    EXPECT_TRUE(keep(new base_type(TYPE_FLOAT, 64, FALSE))->is_signed());
    EXPECT_FALSE(keep(new base_type(TYPE_VOID, 0, TRUE))->is_signed());
}

TEST_F(TypesTest, FunctionArgumentLists)
{
    base_type *i32 = integer(32, TRUE);
    base_type *f64 = keep(new base_type(TYPE_FLOAT, 64));
    func_type *f = keep(new func_type(i32));
    EXPECT_FALSE(f->args_known());
    EXPECT_EQ(f->num_args(), 0u);

    // Setting a count also makes the list known. The new slots hold null until set_arg_type fills
    // them.
    f->set_num_args(2);
    EXPECT_TRUE(f->args_known());
    EXPECT_EQ(f->num_args(), 2u);
    EXPECT_EQ(f->arg_type(0), nullptr);
    EXPECT_EQ(f->arg_type(1), nullptr);

    f->set_arg_type(0, f64);
    // Shrinking to one and growing to three must keep the argument that was never cut off, f64 in
    // slot 0, and leave the slots after it null.
    f->set_num_args(1);
    f->set_num_args(3);
    EXPECT_EQ(f->arg_type(0), f64);
    EXPECT_EQ(f->arg_type(1), nullptr);
    EXPECT_EQ(f->arg_type(2), nullptr);

    // Slot 0 is the return type, slot k argument k - 1.
    EXPECT_EQ(f->num_ref_types(), 4u);
    EXPECT_EQ(f->ref_type(0), i32);
    EXPECT_EQ(f->ref_type(1), f64);
    // Reference slot 2 is argument 1, so a write through the generic interface must show up in
    // arg_type.
    f->set_ref_type(2, i32);
    EXPECT_EQ(f->arg_type(1), i32);

    f->set_args_unknown();
    EXPECT_FALSE(f->args_known());
    EXPECT_EQ(f->num_args(), 0u);
    // A varargs flag has no meaning on an unknown list, so setting it makes the list known again.
    // The constructor holds to the same rule by its know_args assertion, tested in AssertionTexts.
    f->set_varargs(TRUE);
    EXPECT_TRUE(f->args_known());
    EXPECT_TRUE(f->has_varargs());

    func_type *five = keep(new func_type(i32, i32, f64, i32, f64, i32, TRUE));
    EXPECT_EQ(five->num_args(), 5u);
    EXPECT_EQ(five->arg_type(3), f64);
    EXPECT_TRUE(five->has_varargs());
    EXPECT_TRUE(five->args_known());
}

TEST_F(TypesTest, FieldsByNameAndOffset)
{
    base_type *i32 = integer(32, TRUE);
    struct_type *s = keep(new struct_type(TYPE_STRUCT, 96, "s", 3));
    const char *names[] = {"a", "b", "c"};
    for (unsigned k = 0; k < 3; k++) {
        s->set_field_name(k, names[k]);
        s->set_field_type(k, i32);
        s->set_offset(k, 32 * (int)k);
    }
    std::string b_copy = "b"; // another pointer: looked up by its text
    EXPECT_EQ(s->find_field_by_name(b_copy.c_str()), 1u);
    EXPECT_EQ(s->find_field_by_name("zz"), (unsigned)-1);

    struct row {
        int off;
        unsigned field;
        int left;
    };
    // The field chosen is the one with the largest offset not beyond off, and left receives the
    // distance into it: 40 gives field 1 with 40 - 32 = 8 left. Field size is not checked, so 1000
    // lands in field 2 with 936 left. For -1 no field qualifies: the result is the field count, 3,
    // and left keeps the -7 it was given.
    const row rows[] = {{40, 1, 8}, {0, 0, 0}, {64, 2, 0}, {1000, 2, 936},
                        {-1, 3, -7}};
    for (const row &r : rows) {
        SCOPED_TRACE(r.off);
        int left = -7;
        EXPECT_EQ(s->find_field_by_offset(r.off, left), r.field);
        EXPECT_EQ(left, r.left);
    }

    // Two fields at one offset: the lower number wins.
    s->set_offset(2, 32);
    // Offsets are now 0, 32 and 32, so 50 matches fields 1 and 2 equally well, with 50 - 32 = 18
    // left.
    int left = 0;
    EXPECT_EQ(s->find_field_by_offset(50, left), 1u);
    EXPECT_EQ(left, 18);

    // Field 1 held "b", i32 and offset 32. Cutting it off and growing again must bring back an
    // empty slot, not the old contents.
    s->set_num_fields(1);
    s->set_num_fields(2);
    // This compares pointers, not text: field names are interned in the lexicon, so entering "a"
    // again yields the very string the structure holds.
    EXPECT_EQ(s->field_name(0), lexicon->enter("a")->sp);
    EXPECT_EQ(s->field_name(1), nullptr);
    EXPECT_EQ(s->field_type(1), nullptr);
    EXPECT_EQ(s->offset(1), 0);
}

TEST_F(TypesTest, EnumerationValuesMustFit)
{
    struct row {
        int size;
        boolean sgn;
        int value;
        const char *failure; // null when the value is accepted
    };
    const char *neg = "enum_type: negative member number not allowed in "
                      "unsigned enumeration";
    const char *big = "enum_type: member number doesn't fit in size allocated";
    // The limits follow from size and sign: 8 bits hold 0..255 unsigned and -128..127 signed, and
    // one unsigned bit holds 0..1. A negative value in an unsigned enumeration gets its own
    // message, not the one about size. The lowest 32-bit value is written as a subtraction because
    // 2147483648 does not fit in an int literal.
    const row rows[] = {
        {8, FALSE, 255, nullptr},   {8, FALSE, 256, big},
        {8, FALSE, -1, neg},        {8, TRUE, -128, nullptr},
        {8, TRUE, 127, nullptr},    {8, TRUE, 128, big},
        {8, TRUE, -129, big},       {32, FALSE, 4000000, nullptr},
        {32, TRUE, -2147483647 - 1, nullptr},
        {1, FALSE, 1, nullptr},     {1, FALSE, 2, big},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(testing::Message() << r.size << (r.sgn ? "s " : "u ")
                                        << r.value);
        enum_type *e = keep(new enum_type("e", r.size, r.sgn, 1));
        if (r.failure) {
            EXPECT_DEATH(e->set_value(0, r.value), literal(r.failure));
        } else {
            e->set_value(0, r.value);
            EXPECT_EQ(e->value(0), r.value);
        }
    }

    enum_type *e = keep(new enum_type("colour", 32, TRUE, 2));
    e->set_member(0, "red");
    e->set_member(1, "green");
    // Both members get the value 5, since duplicates are allowed; the search by value must then
    // return the first, member 0. A failed search returns the largest unsigned number, not the
    // member count.
    e->set_value(0, 5);
    e->set_value(1, 5);
    EXPECT_EQ(e->find_member_by_value(5), 0u);
    EXPECT_EQ(e->find_member_by_value(6), (unsigned)-1);
    // A separate buffer, so the search can succeed only by comparing text or by interning it
    // first.
    std::string green = "green";
    EXPECT_EQ(e->find_member_by_name(green.c_str()), 1u);
    EXPECT_EQ(e->find_member_by_name("blue"), (unsigned)-1);
}

TEST_F(TypesTest, CopyIsShallowAndBare)
{
    base_type *i32 = integer(32, TRUE);
    ptr_type *p = keep(new ptr_type(i32));
    mark(p, 3);
    p->set_type_id(7);
    // The copy is a new node that shares the referenced type. Annotations, type id and parent
    // belong to the original and start out empty in the copy.
    ptr_type *pc = keep(p->copy());
    EXPECT_NE(pc, p);
    EXPECT_EQ(pc->ref_type(), i32);
    EXPECT_FALSE(pc->are_annotations());
    EXPECT_EQ(pc->type_id(), 0u);
    EXPECT_EQ(pc->parent(), nullptr);

    func_type *f = keep(new func_type(i32, p, TRUE));
    func_type *fc = keep(f->copy());
    EXPECT_TRUE(fc->is_same(f));
    EXPECT_EQ(fc->arg_type(0), p);
    EXPECT_NE(fc->arg_type(0), nullptr);

    struct_type *s = keep(new struct_type(TYPE_UNION, 64, "u", 1));
    s->set_field_name(0, "x");
    s->set_field_type(0, i32);
    s->set_offset(0, 16);
    struct_type *sc = keep(s->copy());
    EXPECT_FALSE(sc->is_same(s)); // aggregates compare by identity
    EXPECT_EQ(sc->op(), TYPE_UNION);
    EXPECT_EQ(sc->name(), s->name());
    EXPECT_EQ(sc->size(), 64);
    EXPECT_EQ(sc->field_type(0), i32);
    EXPECT_EQ(sc->field_name(0), s->field_name(0));
    EXPECT_EQ(sc->offset(0), 16);

    // Bounds set out of order are copied, not refused.
    array_type *a = keep(new array_type(i32, 0, 9));
    // The lower bound 20 now lies above the upper bound 9, a pair the constructor refuses, as the
    // 5, 4 case in AssertionTexts shows. The setter does not check, and copy must cope with the
    // result.
    a->set_lower_bound(20);
    array_type *ac = keep(a->copy());
    EXPECT_EQ(ac->lower_bound().constant(), 20);
    EXPECT_EQ(ac->elem_type(), i32);
}

TEST_F(TypesTest, CloneFollowsCyclesThroughStructures)
{
    base_type *i32 = integer(32, TRUE);
    // struct list { int v; struct list *next; struct pair *other; }
    // struct pair { struct list *back; }
    struct_type *list = keep(new struct_type(TYPE_STRUCT, 96, "list", 3));
    struct_type *pair = keep(new struct_type(TYPE_STRUCT, 32, "pair", 1));
    // One pointer node serves as both list's field 1 and pair's field 0, so cloning comes back to
    // list by two routes: directly, and by way of pair.
    ptr_type *to_list = keep(new ptr_type(list));
    list->set_field_type(0, i32);
    list->set_field_name(0, "v");
    list->set_field_type(1, to_list);
    list->set_field_name(1, "next");
    list->set_offset(1, 32);
    list->set_field_type(2, keep(new ptr_type(pair)));
    list->set_field_name(2, "other");
    list->set_offset(2, 64);
    pair->set_field_type(0, to_list);
    mark(list, 9);

    // Unlike copy, clone duplicates the types it reaches as well. Each new node is unowned, so the
    // test walks the result and keeps the nodes one by one.
    struct_type *c = list->clone();
    keep(c);
    ASSERT_NE(c, list);
    EXPECT_EQ(c->name(), list->name());
    EXPECT_EQ(c->size(), 96);
    EXPECT_EQ(c->offset(2), 64);

    type_node *v = c->field_type(0);
    keep(v);
    EXPECT_NE(v, i32);
    EXPECT_TRUE(v->is_same(i32));

    ptr_type *next = (ptr_type *)c->field_type(1);
    keep(next);
    EXPECT_NE(next, to_list);
    // The cycle must close on the new structure. A pointer back to list would leave the clone tied
    // to the original.
    EXPECT_EQ(next->ref_type(), c);

    ptr_type *other = (ptr_type *)c->field_type(2);
    keep(other);
    struct_type *pair_clone = (struct_type *)other->ref_type();
    keep(pair_clone);
    ASSERT_NE(pair_clone, pair);
    ptr_type *back = (ptr_type *)pair_clone->field_type(0);
    // next and back both stem from to_list, yet each is kept. The test thus relies on clone making
    // a separate pointer node per use; a shared one would be deleted twice.
    keep(back);
    EXPECT_EQ(back->ref_type(), c);

    // clone notes a structure's duplicate in a k_clone annotation to recognise it when a cycle
    // returns. These must be gone afterwards from originals and clones alike, or a later clone
    // would take the stale note for its own.
    for (type_node *t : {(type_node *)list, (type_node *)pair,
                         (type_node *)c, (type_node *)pair_clone})
        EXPECT_EQ(t->peek_annote(k_clone), nullptr);
    // The structure's own annotations travel with it.
    immed_list *copied = (immed_list *)c->peek_annote(k_line);
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ((*copied)[0].integer(), 9);
}

TEST_F(TypesTest, CloneHelperMapsThroughReplacementPairs)
{
    base_type *a = integer(8, TRUE);
    base_type *b = integer(16, TRUE);
    base_type *a2 = integer(8, TRUE);
    base_type *c = integer(32, TRUE);
    // The two lists run in parallel: the type at position i of oldtypes is replaced by the one at
    // position i of newtypes. Here b maps to itself and a to a2; c is not listed and comes back
    // unchanged.
    replacements r;
    r.oldtypes.append(b);
    r.oldtypes.append(a);
    r.newtypes.append(b);
    r.newtypes.append(a2);
    EXPECT_EQ(a->clone_helper(&r), a2);
    EXPECT_EQ(b->clone_helper(&r), b);
    EXPECT_EQ(c->clone_helper(&r), c);

    // With newtypes empty and oldtypes still holding two entries, the parallel walk runs out of
    // replacements and must stop on the assertion.
    r.newtypes.pop();
    r.newtypes.pop();
    EXPECT_DEATH(a->clone_helper(&r), literal("!new_tnli.is_empty()"));
}

TEST_F(TypesTest, AssertionTexts)
{
    base_type *i32 = integer(32, TRUE);
    // Each failing action is wrapped in a function so that it runs only inside EXPECT_DEATH, in a
    // child process; the table itself can be built without dying.
    struct row {
        const char *message;
        std::function<void()> act;
    };
    const row rows[] = {
        {"attempt to create modifier_type with invalid operator",
         [&] { modifier_type m(TYPE_PTR, i32); }},
        {"attempt to create base_type with non-base operator",
         [&] { base_type b(TYPE_CONST, 32, TRUE); }},
        {"attempt to create struct of non-struct type",
         [&] { struct_type s(TYPE_ENUM, 0, "s", 0); }},
        {"array_type - upper bound smaller than lower bound",
         [&] { array_type a(i32, 5, 4); }},
        {"array_type::size - upper bound smaller than lower bound",
         [&] {
             // The object starts out valid and is spoiled through the setter, so the assertion
             // that fires is the one in size and not the constructor's.
             array_type a(i32, 0, 9);
             a.set_upper_bound(-1);
             a.size();
         }},
        {"array_type::are_bounds_unknown - only upper bound is known",
         [&] {
             array_type a(i32, unknown_bound, 3);
             a.are_bounds_unknown();
         }},
        {"array_bound::constant - bound is not constant",
         [&] { unknown_bound.constant(); }},
        {"array_bound::variable - bound is not a variable",
         [&] { array_bound(3).variable(); }},
        {"func_type: argument number 2 out of range 0 to 1",
         [&] {
             func_type f(i32, i32, i32);
             f.arg_type(2);
         }},
        {"func_type: argument number 0 out of range 0 to 4294967295",
         [&] {
             // The list is unknown and has zero arguments, so the last valid number, 0 - 1 in
             // unsigned arithmetic, wraps to 4294967295 in the message. The argument is refused
             // all the same.
             func_type f(i32);
             f.set_arg_type(0, i32);
         }},
        {"struct_type: field number 1 out of range 0 to 0",
         [&] {
             struct_type s(TYPE_STRUCT, 32, "s", 1);
             s.offset(1);
         }},
        {"enum_type: member number 3 out of range 0 to 2",
         [&] {
             enum_type e("e", 8, TRUE, 3);
             e.set_member(3, "x");
         }},
        {"False expression: FALSE", [&] { i32->ref_type(0); }},
        {"False expression: FALSE", [&] { i32->set_ref_type(0, i32); }},
        {"False expression: num == 0",
         [&] {
             // Pointers, arrays and modifiers refer to exactly one type, in slot 0, so slot 1 is
             // refused for reading and writing. A base type has no slot at all, which is why even
             // slot 0 fails above.
             ptr_type p(i32);
             p.ref_type(1);
         }},
        {"False expression: num == 0",
         [&] {
             array_type a(i32, 0, 1);
             a.set_ref_type(1, i32);
         }},
        {"False expression: num == 0",
         [&] {
             modifier_type m(TYPE_CONST, i32);
             m.ref_type(1);
         }},
        {"False expression: know_args || ((n == 0) && (!varargs))",
         [&] { func_type f(i32, 0u, TRUE, FALSE); }},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.message);
        EXPECT_DEATH(r.act(), literal(r.message));
    }
}

TEST_F(TypesTest, CloneRefusesAForeignCloneMarker)
{
    struct_type *s = keep(new struct_type(TYPE_STRUCT, 0, "s", 0));
    base_type *i32 = integer(32, TRUE);
    // The marker names a base type where clone expects the structure it made earlier. It must
    // check before using that type as a structure.
    s->append_annote(k_clone, new immed_list(immed((type_node *)i32)));
    EXPECT_DEATH(s->clone(), literal("result->is_struct()"));
    // The death test above ran in a child process, so s is still intact here. This marker holds an
    // integer instead of a type and must fail the earlier check on the marker's form.
    s->set_annote(k_clone, new immed_list(immed(1)));
    EXPECT_DEATH(s->clone(),
                 literal("(clone_immeds->count() == 1) && "
                         "((*clone_immeds)[0].is_type())"));
}

} // namespace
