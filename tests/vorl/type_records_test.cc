// Types in files and on paper: the immediates of every record kind, the
// two-phase read (forward and self references in any order), every kind
// through a file table, the checks on records and type graphs read from a
// file, reference checks while writing,
// and the full and abbreviated printed forms.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "vorl/aman.h"
#include "vorl/annote.h"
#include "vorl/fileset.h"
#include "vorl/immed.h"
#include "vorl/machine_dependent.h"
#include "vorl/stringtable.h"
#include "vorl/symbols.h"
#include "vorl/symtab.h"
#include "vorl/types.h"
#include "vorl/vorlstreams.h"
#include "text_capture.h"

#ifndef VORL_TEST_TMP
// A build may define its own scratch directory. This fallback applies when it does not, and the
// file tests append their file names to it.
#define VORL_TEST_TMP "/tmp"
#endif

namespace {

// The string table and the annote registry are process-wide, while fixtures call this before every
// test. The null checks make later calls do nothing, so names registered once stay valid for the
// whole run.
void ensure_registry()
{
    if (lexicon == nullptr) lexicon = new string_table;
    if (registered_annotes == nullptr) {
        init_aman();
        init_vorl_annotes();
    }
}

using test_text::lit;
using test_text::printed;

// Goes through cvt_to_annote, so it shows the immediates a file would hold: IDs in place of
// pointers. The annote belongs to the caller, hence the delete once its text is captured.
std::string record_text(type_node *t)
{
    annote *an = t->cvt_to_annote();
    std::string s = printed([&](FILE *fp) { an->print(fp); });
    delete an;
    return s;
}

// A record made by hand: the name and the immediates in order.
annote *record(char *name, std::vector<immed> imms)
{
    // The caller owns the annote. Nothing is checked here, which lets the tests build records that
    // no type would write.
    annote *an = new annote(name);
    for (const immed &i : imms) an->immeds()->append(i);
    return an;
}

class TypeRecordsTest : public ::testing::Test {
protected:
    // Owns types that sit in no symbol table. Types handed to a table with add_type are made with
    // plain new instead, since owning them here too would delete them twice.
    std::vector<std::unique_ptr<type_node>> owned;
    // Declared after the types, so the variables are destroyed first, while the types they were
    // made with still exist.
    std::vector<std::unique_ptr<var_sym>> vars;

    void SetUp() override
    {
        ensure_registry();
        // write_scope is a global that a previous test may have left set. With no scope,
        // cvt_to_annote still works on numbered components, but write_check and write refuse to
        // run.
        write_scope = nullptr;
    }
    void TearDown() override { write_scope = nullptr; }

    // Gives the type a chosen ID, as no table will number it, and returns the pointer in its own
    // class so that a call can sit inside another constructor or a table row.
    template <typename T> T *keep(T *t, unsigned id)
    {
        owned.emplace_back(t);
        t->set_type_id(id);
        return t;
    }
    // Does for variables what keep does for types. The ID matters because an array bound is
    // recorded by the ID of its variable.
    var_sym *var(const char *name, type_node *t, unsigned id)
    {
        vars.emplace_back(new var_sym(t, name));
        vars.back()->set_sym_id(id);
        return vars.back().get();
    }
};

// The first immediate of a record is the type's own ID. An array then has its element and two
// pairs, one per bound: 1 0 is the constant 0, 0 9 is the variable with ID 9, and 0 0 is an
// unknown bound. A function has its return type, argument count, flags and argument IDs, where
// flag 1 means varargs and flag 2 an unknown list, so 11 1 2 1 1 2 returns type 1 and takes types
// 1 and 2, then more.
TEST_F(TypeRecordsTest, RecordImmediatesOfEveryKind)
{
    base_type *i32 = keep(new base_type(TYPE_INT, 32, TRUE), 1);
    base_type *f64 = keep(new base_type(TYPE_FLOAT, 64), 2);
    var_sym *n = var("n", i32, 9);

    // Member 0 is given no value, and its record shows 0. The value 255 is the largest an unsigned
    // 8-bit enumeration can hold.
    enum_type *e = keep(new enum_type("e", 8, FALSE, 2), 4);
    e->set_member(0, "a");
    e->set_member(1, "b");
    e->set_value(1, 255);

    func_type *varargs2 = keep(new func_type(i32, i32, f64, TRUE), 11);
    struct_type *u = keep(new struct_type(TYPE_UNION, 64, "u", 2), 12);
    u->set_field_name(0, "x");
    u->set_field_type(0, i32);
    u->set_field_name(1, "y");
    u->set_field_type(1, f64);
    // Writing keeps an offset as it was set, even in a union, so field y is recorded at 32. Field
    // x is left alone and comes out at 0.
    u->set_offset(1, 32);

    struct row {
        type_node *t;
        const char *text;
    };
    const row rows[] = {
        {i32, "[\"!int_type!\": 1 32 1]"},
        {f64, "[\"!float_type!\": 2 64 1]"},
        {keep(new base_type(TYPE_VOID, 0), 3), "[\"!void_type!\": 3 0 0]"},
        {e, "[\"!enum_type!\": 4 \"e\" 8 0 2 \"a\" 0 \"b\" 255]"},
        {keep(new ptr_type(i32), 5), "[\"!ptr_type!\": 5 1]"},
        {keep(new array_type(i32, 0, array_bound(n)), 6),
         "[\"!array_type!\": 6 1 1 0 0 9]"},
        {keep(new array_type(f64, -3, unknown_bound), 7),
         "[\"!array_type!\": 7 2 1 -3 0 0]"},
        {keep(new func_type(i32), 10), "[\"!func_type!\": 10 1 0 2]"},
        {varargs2, "[\"!func_type!\": 11 1 2 1 1 2]"},
        {keep(new func_type(FALSE, f64), 13), "[\"!func_type!\": 13 2 0 0]"},
        {u, "[\"!union_type!\": 12 \"u\" 64 2 \"x\" 1 0 \"y\" 2 32]"},
        {keep(new struct_type(TYPE_GROUP, 0, "g", 0), 14),
         "[\"!group_type!\": 14 \"g\" 0 0]"},
        {keep(new struct_type(TYPE_STRUCT, 0, "s", 0), 15),
         "[\"!struct_type!\": 15 \"s\" 0 0]"},
        {keep(new modifier_type(TYPE_CONST, i32), 16),
         "[\"!const_type!\": 16 1]"},
        {keep(new modifier_type(TYPE_VOLATILE, i32), 17),
         "[\"!volatile_type!\": 17 1]"},
        {keep(new modifier_type(TYPE_CALL_BY_REF, i32), 18),
         "[\"!call_by_ref_type!\": 18 1]"},
        {keep(new modifier_type(TYPE_NULL, i32), 19),
         "[\"!null_type!\": 19 1]"},
        // IDs above 2^31 - 1 travel as decimal text.
        {keep(new ptr_type(i32), 0x80000001u),
         "[\"!ptr_type!\": 2147483649 1]"},
    };
    for (const row &r : rows) EXPECT_EQ(record_text(r.t), r.text);
}

// Writes every type of `from` as records, then reads them into `into` the
// way a symbol table does: all types made empty first (here in reverse
// order, so every reference is resolved before or after its target was
// scanned), then filled in.
void two_phase_copy(global_symtab *from, global_symtab *into)
{
    // All records are made before anything is read, while the source table is complete and
    // numbered. They are freed one at a time in the second loop.
    std::vector<annote *> records;
    type_node_list_iter tnli(from->types());
    while (!tnli.is_empty()) records.push_back(tnli.step()->cvt_to_annote());
    // The check has to come before the scan, because the later steps take immediates by position
    // and rely on their number and kinds. Scanning makes an empty type that already has its ID, so
    // the table can find it in the second phase.
    for (auto it = records.rbegin(); it != records.rend(); ++it) {
        check_type_record(*it, "copy.vorl");
        into->add_type(type_node::scan_from_annote(*it));
    }
    for (annote *an : records) {
        // The ID is read by index and not popped, because cvt_from_annote pops it itself and
        // compares it with the ID of the type being filled in.
        unsigned tid = (*an->immeds())[0].unsigned_int();
        into->lookup_type_id(tid)->cvt_from_annote(an, into);
        // Leftover immediates would mean that the reader and the writer disagree about the layout
        // of this kind.
        EXPECT_TRUE(an->immeds()->is_empty());
        delete an;
    }
    // Cycles can be looked for only now: until the last record is filled in, some references are
    // still unset.
    check_type_cycles(into->types(), "copy.vorl");
}

TEST_F(TypeRecordsTest, TwoPhaseReadResolvesForwardAndSelfReferences)
{
    global_symtab from("from");
    // Declared after `from` and so destroyed before it, because its variable below uses a type
    // that belongs to `from`.
    global_symtab into("into");
    base_type *i32 = new base_type(TYPE_INT, 32, TRUE);
    // struct node { int v; struct node *next; int a[0..n]; } and friends,
    // added so that references point both ways in the list.
    struct_type *node = new struct_type(TYPE_STRUCT, 96, "node", 3);
    from.add_type(node);
    from.add_type(i32);
    ptr_type *to_node = new ptr_type(node);
    from.add_type(to_node);
    var_sym *n = from.new_var(i32, "n");
    array_type *arr = new array_type(i32, 0, array_bound(n));
    from.add_type(arr);
    node->set_field_name(0, "v");
    node->set_field_type(0, i32);
    node->set_field_name(1, "next");
    node->set_field_type(1, to_node);
    node->set_offset(1, 32);
    node->set_field_name(2, "a");
    node->set_field_type(2, arr);
    node->set_offset(2, 64);
    // Returns a pointer to node, takes one int and then varargs, so its record holds references to
    // two other types.
    func_type *fn = new func_type(to_node, i32, TRUE);
    from.add_type(fn);
    enum_type *e = new enum_type("e", 32, TRUE, 1);
    e->set_member(0, "k");
    e->set_value(0, -4);
    from.add_type(e);
    from.add_type(new modifier_type(TYPE_VOLATILE, node));
    // Numbering waits until every type is in the table. Records refer to types by ID, and a
    // reference to a type without one is fatal.
    from.number_globals();
    // The bound variable is found by ID in the reading scope: both tables
    // give their only symbol the first global ID.
    var_sym *n_in_into = into.new_var(i32, "n");
    into.number_globals();
    // An assertion and not an expectation, because the bound of the array is stored as this ID.
    // With different IDs the copy could not resolve it to the variable of the second table.
    ASSERT_EQ(n_in_into->sym_id(), n->sym_id());

    two_phase_copy(&from, &into);

    // Every record comes back unchanged.
    type_node_list_iter fi(from.types());
    while (!fi.is_empty()) {
        type_node *t = fi.step();
        type_node *c = into.lookup_type_id(t->type_id());
        ASSERT_NE(c, nullptr);
        // Without this the comparison of texts could pass by comparing a type with itself. Equal
        // text shows equal IDs only, so the pointers themselves are checked after the loop.
        ASSERT_NE(c, t);
        EXPECT_EQ(record_text(c), record_text(t));
    }
    // And the references land on the new types.
    struct_type *node2 = (struct_type *)into.lookup_type_id(node->type_id());
    ptr_type *next2 = (ptr_type *)node2->field_type(1);
    EXPECT_EQ(next2->ref_type(), node2);
    array_type *arr2 = (array_type *)node2->field_type(2);
    EXPECT_EQ(arr2->upper_bound().variable(), n_in_into);
}

// An unknown argument list can be spelled in two ways: a count of 0xffffffff, or flag 2 with a
// count of 0. A count of 0 with no flags is a known, empty list. Flag 1 adds varargs in either
// case.
TEST_F(TypeRecordsTest, FunctionListFlagsOnReading)
{
    global_symtab syms("syms");
    base_type *i32 = new base_type(TYPE_INT, 32, TRUE);
    syms.add_type(i32);
    syms.number_globals();
    unsigned r = i32->type_id();

    struct row {
        unsigned count, flags;
        std::vector<immed> args;
        boolean known, varargs;
        unsigned nargs;
    };
    const row rows[] = {
        {0xffffffffu, 0, {}, FALSE, FALSE, 0},
        {0xffffffffu, 1, {}, FALSE, TRUE, 0},
        {0, 2, {}, FALSE, FALSE, 0},
        {0, 0, {}, TRUE, FALSE, 0},
        {2, 1, {immed(r), immed(r)}, TRUE, TRUE, 2},
    };
    for (const row &w : rows) {
        SCOPED_TRACE(testing::Message() << w.count << " " << w.flags);
        // ID 50 is the function's own and r its return type. The argument IDs follow the flags, as
        // many as the count says, and none when the count is 0xffffffff.
        std::vector<immed> imms = {immed(50u), immed(r), immed(w.count),
                                   immed(w.flags)};
        imms.insert(imms.end(), w.args.begin(), w.args.end());
        annote *an = record(k_func_type, imms);
        check_type_record(an, "flags.vorl");
        // The type is not added to syms. The table serves only to resolve the IDs the record
        // refers to, so the unique_ptr remains the owner.
        std::unique_ptr<type_node> t(type_node::scan_from_annote(an));
        EXPECT_EQ(t->type_id(), 50u);
        t->cvt_from_annote(an, &syms);
        delete an;
        func_type *f = (func_type *)t.get();
        EXPECT_EQ(f->args_known(), w.known);
        EXPECT_EQ(f->has_varargs(), w.varargs);
        EXPECT_EQ(f->num_args(), w.nargs);
        EXPECT_EQ(f->return_type(), i32);
        // A list read as unknown yet with varargs still copies.
        std::unique_ptr<func_type> c(f->copy());
        EXPECT_TRUE(c->is_same(f));
    }
}

// The check runs before any type is built and leaves by exit status 1 with a message, unlike the
// failed assertions tested further down with EXPECT_DEATH.
TEST_F(TypeRecordsTest, MalformedRecordsAreFatalAndNameTheFile)
{
    struct row {
        const char *what;
        char *name;
        std::vector<immed> imms;
        const char *reason;
    };
    // Each row breaks one rule. The count 0xfffffffe is one below the marker for an unknown list,
    // so it is taken as a real count and finds no arguments. In the array row, 1 0 is a whole
    // lower bound, but the upper bound has its tag 1 and no value. The enumeration declares two
    // members and supplies only "a" 0.
    const row rows[] = {
        {"no ID", k_ptr_type, {}, "too few immediates"},
        {"negative ID", k_ptr_type, {immed(-5), immed(1u)},
         "an unsigned integer was expected"},
        {"string for a size", k_int_type, {immed(1u), immed("32"), immed(1)},
         "an integer was expected"},
        {"count beyond the record", k_struct_type,
         {immed(1u), immed("s"), immed(0), immed(1000000000u)},
         "too few immediates"},
        {"argument count beyond the record", k_func_type,
         {immed(1u), immed(1u), immed(0xfffffffeu), immed(0u)},
         "too few immediates"},
        {"integer for a field name", k_union_type,
         {immed(1u), immed("u"), immed(0), immed(1u), immed(3), immed(1u),
          immed(0)},
         "a string was expected"},
        {"trailing immediates", k_const_type, {immed(1u), immed(2u), immed(3u)},
         "too many immediates"},
        {"bound without its value", k_array_type,
         {immed(1u), immed(2u), immed(1), immed(0), immed(1)},
         "too few immediates"},
        {"enumeration members cut short", k_enum_type,
         {immed(1u), immed("e"), immed(8), immed(1), immed(2u), immed("a"),
          immed(0)},
         "too few immediates"},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        annote *an = record(r.name, r.imms);
        std::string message = std::string("File 'bad.vorl': malformed type "
                                          "record \"") +
                              r.name + "\" (" + r.reason + ")";
        // The statement runs in a child process, so the exit does not end the test and the record
        // is still there to delete. The expected output is a regular expression, while the message
        // has parentheses and full stops, so it goes through lit.
        EXPECT_EXIT(check_type_record(an, "bad.vorl"),
                    testing::ExitedWithCode(1), lit(message));
        delete an;
    }

    // A name that is no type kind passes here and is refused on scanning.
    annote *odd = record(k_line, {immed(1u)});
    check_type_record(odd, "bad.vorl");
    EXPECT_DEATH(type_node::scan_from_annote(odd),
                 lit("type_node::scan_from_annote: unknown type kind"));
    delete odd;
}

// These records are well formed, so both the check and the scan accept them. A missing target
// shows up only in the second phase, when IDs are looked up in the table.
TEST_F(TypeRecordsTest, UnresolvedReferencesInRecords)
{
    global_symtab syms("syms");
    base_type *i32 = new base_type(TYPE_INT, 32, TRUE);
    syms.add_type(i32);
    syms.number_globals();
    // The one ID that resolves. Rows use it for the references that are meant to succeed, so that
    // the lookup named in the message is the one that fails.
    unsigned r = i32->type_id();

    struct row {
        char *name;
        std::vector<immed> imms;
        const char *message;
    };
    const row rows[] = {
        {k_ptr_type, {immed(60u), immed(77u)},
         "ptr_type::cvt_from_annote - type ID 77 not found"},
        {k_volatile_type, {immed(60u), immed(77u)},
         "modifier_type::cvt_from_annote - type ID 77 not found"},
        {k_array_type,
         {immed(60u), immed(77u), immed(1), immed(0), immed(1), immed(3)},
         "array_type::cvt_from_annote - type ID 77 not found"},
        {k_array_type,
         {immed(60u), immed(r), immed(1), immed(0), immed(0), immed(555u)},
         "array_bound - variable ID (555) not found"},
        {k_func_type, {immed(60u), immed(77u), immed(0u), immed(0u)},
         "func_type::cvt_from_annote - type ID 77 not found"},
        {k_func_type, {immed(60u), immed(r), immed(1u), immed(0u), immed(78u)},
         "func_type::cvt_from_annote - type ID 78 not found"},
        {k_group_type,
         {immed(60u), immed("g"), immed(0), immed(1u), immed("f"), immed(77u),
          immed(0)},
         "struct_type::cvt_from_annote - type ID 77 not found"},
    };
    for (const row &w : rows) {
        SCOPED_TRACE(w.message);
        annote *an = record(w.name, w.imms);
        check_type_record(an, "refs.vorl");
        type_node *t = type_node::scan_from_annote(an);
        // The immediates are popped in the child process only. Here the record and the still empty
        // type are untouched and are deleted as usual.
        EXPECT_DEATH(t->cvt_from_annote(an, &syms), lit(w.message));
        delete an;
        delete t;
    }

    // A record whose leading ID is not the type's own.
    annote *an = record(k_ptr_type, {immed(61u), immed(r)});
    // The reference r is valid, so the mismatch between 61 in the record and 62 in the type is the
    // only thing that can stop the read.
    ptr_type p;
    p.set_type_id(62);
    EXPECT_DEATH(p.cvt_from_annote(an, &syms),
                 lit("id == an->immeds()->pop().unsigned_int()"));
    delete an;
}

TEST_F(TypeRecordsTest, CyclesOutsideAggregatesAreRefused)
{
    const char *cycle = "File 'loop.vorl': type #%u refers back to itself "
                        "other than through a group, struct or union";
    // Fills in the ID of the type that should be blamed, so each case below also fixes which
    // member of a cycle is reported.
    auto cycle_message = [&](unsigned id) {
        char buf[200];
        snprintf(buf, sizeof buf, cycle, id);
        return lit(buf);
    };

    {   // A pointer to itself.
        type_node_list l;
        ptr_type *p = keep(new ptr_type(), 3);
        // A cycle cannot be made by constructors alone, since one type would need the other first.
        // Each case makes a type with an empty reference and closes the loop afterwards.
        p->set_ref_type(p);
        l.append(p);
        EXPECT_EXIT(check_type_cycles(&l, "loop.vorl"),
                    testing::ExitedWithCode(1), cycle_message(3));
    }
    {   // const -> volatile -> const, listed after an innocent type.
        type_node_list l;
        base_type *i = keep(new base_type(TYPE_INT, 32, TRUE), 1);
        modifier_type *c = keep(new modifier_type(TYPE_CONST, nullptr), 4);
        modifier_type *v = keep(new modifier_type(TYPE_VOLATILE, c), 5);
        c->set_base(v);
        l.append(i);
        l.append(c);
        l.append(v);
        // Type 1 passes. Both 4 and 5 lie on the cycle, and 4 is reported because it comes first
        // in the list.
        EXPECT_EXIT(check_type_cycles(&l, "loop.vorl"),
                    testing::ExitedWithCode(1), cycle_message(4));
    }
    {   // An array of itself, reached only from another listed type.
        type_node_list l;
        array_type *a = keep(new array_type(nullptr, 0, 1), 6);
        a->set_elem_type(a);
        // Only the pointer, type 7, is listed. The check must follow references out of the list,
        // and it blames type 6, which is on the cycle, not type 7, which merely leads to it.
        l.append(keep(new ptr_type(a), 7));
        EXPECT_EXIT(check_type_cycles(&l, "loop.vorl"),
                    testing::ExitedWithCode(1), cycle_message(6));
    }
    {   // A function whose argument is a pointer to the function.
        type_node_list l;
        base_type *i = keep(new base_type(TYPE_INT, 32, TRUE), 1);
        func_type *f = keep(new func_type(i, nullptr, FALSE), 8);
        // The argument slot was made empty by the null in the constructor call. Filling it closes
        // the loop from 8 to 9 and back to 8.
        f->set_arg_type(0, keep(new ptr_type(f), 9));
        l.append(f);
        EXPECT_EXIT(check_type_cycles(&l, "loop.vorl"),
                    testing::ExitedWithCode(1), cycle_message(8));
    }
    {   // Cycles through a structure are the ordinary way to recurse.
        type_node_list l;
        struct_type *s = keep(new struct_type(TYPE_STRUCT, 32, "s", 1), 10);
        modifier_type *cs = keep(new modifier_type(TYPE_CONST, s), 11);
        ptr_type *p = keep(new ptr_type(cs), 12);
        s->set_field_type(0, p);
        l.append(s);
        l.append(cs);
        l.append(p);
        // The loop from 10 to 12 to 11 and back to 10 passes through a structure, so the check
        // must return normally here.
        check_type_cycles(&l, "loop.vorl");
        EXPECT_EQ(p->size(), target.size[C_ptr]);
        // The two pointers differ only in the const on the structure. Besides giving the right
        // answer, the comparison has to come to an end on a recursive type.
        EXPECT_FALSE(p->is_same(keep(new ptr_type(s), 13)));
    }
}

TEST_F(TypeRecordsTest, NestingDepthIsBounded)
{
    // Builds an int with ID 1 under the given number of modifiers, alternating null and const.
    // Level k gets ID k + 2, so the outermost type has ID levels + 1. Types are listed from the
    // inside out.
    auto chain = [&](unsigned levels, type_node_list &l) {
        type_node *t = keep(new base_type(TYPE_INT, 32, TRUE), 1);
        l.append(t);
        for (unsigned k = 0; k < levels; k++) {
            t = keep(new modifier_type(k % 2 ? TYPE_CONST : TYPE_NULL, t),
                     k + 2);
            l.append(t);
        }
        return t;
    };
    type_node_list ok;
    // Exactly the limit is still accepted, and size must then reach the int through all the
    // modifiers.
    type_node *top = chain(max_type_nesting, ok);
    check_type_cycles(&ok, "deep.vorl");
    EXPECT_EQ(top->size(), 32);

    type_node_list deep;
    chain(max_type_nesting + 1, deep);
    char buf[200];
    // One level more is refused, and the outermost type is named. If the limit were 3, this chain
    // would have 4 modifiers with IDs 2 to 5, and the message would name 5, which is the limit
    // plus 2.
    snprintf(buf, sizeof buf,
             "File 'deep.vorl': type #%u is nested more than %u levels deep",
             max_type_nesting + 2, max_type_nesting);
    EXPECT_EXIT(check_type_cycles(&deep, "deep.vorl"),
                testing::ExitedWithCode(1), lit(buf));
}

TEST_F(TypeRecordsTest, WritingRequiresComponentsAndNames)
{
    base_type *i32 = keep(new base_type(TYPE_INT, 32, TRUE), 1);
    struct row {
        const char *message;
        std::function<void()> act;
    };
    // The acts are stored as functions so that they run inside EXPECT_DEATH, in the child process.
    // Building the table must not trigger them. The last row relies on SetUp having cleared
    // write_scope.
    const row rows[] = {
        {"modifier_type::cvt_to_annote - missing base type",
         [&] { modifier_type(TYPE_CONST, nullptr).cvt_to_annote(); }},
        {"ptr_type::cvt_to_annote - missing ref type",
         [&] { ptr_type(nullptr).cvt_to_annote(); }},
        {"array_type::cvt_to_annote - missing element type",
         [&] { array_type(nullptr, 0, 1).cvt_to_annote(); }},
        {"func_type::cvt_to_annote - missing return type",
         [&] { func_type((type_node *)nullptr).cvt_to_annote(); }},
        {"func_type::cvt_to_annote - missing type for argument 1",
         [&] { func_type(i32, i32, nullptr, FALSE).cvt_to_annote(); }},
        {"struct_type::cvt_to_annote - missing type for field 0",
         [&] { struct_type(TYPE_STRUCT, 0, "s", 1).cvt_to_annote(); }},
        {"False expression: s != NULL",
         [&] { struct_type(TYPE_STRUCT, 0, nullptr, 0).cvt_to_annote(); }},
        {"base_type::cvt_to_annote - invalid type operator",
         [&] { base_type(TYPE_ENUM, 8, TRUE).cvt_to_annote(); }},
        {"modifier_type::cvt_to_annote - invalid type operator",
         [&] {
             // Starts with a valid operator and changes it afterwards, so the modifier has a base
             // type and the operator is all that writing can object to.
             modifier_type m(TYPE_CONST, i32);
             m.set_op(TYPE_PTR);
             m.cvt_to_annote();
         }},
        {"False expression: write_scope != NULL", [&] { i32->write_check(); }},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.message);
        EXPECT_DEATH(r.act(), lit(r.message));
    }
}

TEST_F(TypeRecordsTest, ReferencesMustBeNumberedAndVisible)
{
    // Two procedure tables side by side under one global table. A type is visible from its own
    // table and from those below it, not from a sibling or from the table above.
    global_symtab globs("globs");
    proc_symtab *one = new proc_symtab("one");
    proc_symtab *two = new proc_symtab("two");
    globs.add_child(one);
    globs.add_child(two);
    base_type *g = new base_type(TYPE_INT, 32, TRUE);
    globs.add_type(g);
    globs.number_globals();
    base_type *local = new base_type(TYPE_INT, 16, TRUE);
    one->add_type(local);
    one->number_locals();
    ptr_type *to_local = new ptr_type(local);
    one->add_type(to_local);
    // Numbered a second time because the pointer was added after the first pass and needs an ID as
    // well.
    one->number_locals();
    base_type *unnumbered = new base_type(TYPE_INT, 8, TRUE);
    // Added after the last numbering on purpose, so it belongs to a visible table yet has no ID.
    one->add_type(unnumbered);

    write_scope = one;
    g->write_check();
    local->write_check();
    annote *an = to_local->cvt_to_annote();
    delete an;

    EXPECT_DEATH(unnumbered->write_check(),
                 lit("attempt to write reference to type with no "
                         "type_id"));
    ptr_type *to_unnumbered = new ptr_type(unnumbered);
    // Also added too late to be numbered, so neither the pointer nor its target has an ID when the
    // record is made.
    one->add_type(to_unnumbered);
    EXPECT_DEATH(to_unnumbered->cvt_to_annote(),
                 lit("attempt to write reference to type with no "
                         "type_id"));
    write_scope = two;
    char buf[200];
    snprintf(buf, sizeof buf,
             "attempt to write reference to type #%u used outside its scope",
             local->type_id());
    EXPECT_DEATH(local->write_check(), lit(buf));

    // Writing a reference makes the same checks on its own: a type of the
    // scope or of an outer table is written, any other refused alike.
    std::string path = std::string(VORL_TEST_TMP) + "/type_references.vorl";
    {
        // The inner block ends the life of the stream before the file is removed.
        out_stream os(path.c_str());
        os.open();
        write_scope = one;
        g->write(&os);
        local->write(&os);
        struct {
            base_symtab *scope;
            type_node *t;
            std::string message;
        } refused[] = {
            {nullptr, g, "write_scope != NULL"},
            {one, unnumbered, "attempt to write reference to type with no "
                              "type_id"},
            {two, local, buf},
            {&globs, to_local, "used outside its scope"},
        };
        // The scope is set in this process and the write happens in the child, so a refused write
        // leaves the test running. The last row shows that a procedure's type cannot be written
        // from the global scope.
        for (auto &r : refused) {
            SCOPED_TRACE(r.message);
            write_scope = r.scope;
            EXPECT_DEATH(r.t->write(&os), lit(r.message));
        }
    }
    remove(path.c_str());
    // The loop left this pointing at globs, which is destroyed when the test body ends, before
    // TearDown runs.
    write_scope = nullptr;
}

TEST_F(TypeRecordsTest, PrintedForms)
{
    // The target description is shared by the whole process, and the expected text includes a
    // pointer size. It is fixed at 32 bits here and put back at the end of the test.
    int saved_ptr_size = target.size[C_ptr];
    target.size[C_ptr] = 32;
    global_symtab globs("globs");
    base_type *i32 = keep(new base_type(TYPE_INT, 32, TRUE), 3);
    base_type *u8 = keep(new base_type(TYPE_INT, 8, FALSE), 5);
    base_type *f64 = keep(new base_type(TYPE_FLOAT, 64), 6);
    ptr_type *p = keep(new ptr_type(i32), 4);
    var_sym *n = globs.new_var(i32, "n");

    struct_type *s = keep(new struct_type(TYPE_STRUCT, 64, "pt", 2), 7);
    s->set_field_name(0, "x");
    s->set_field_type(0, i32);
    s->set_field_name(1, "y");
    s->set_field_type(1, p);
    s->set_offset(1, 32);
    enum_type *e = keep(new enum_type("colour", 8, FALSE, 2), 8);
    e->set_member(0, "red");
    e->set_member(1, "blue");
    e->set_value(1, 4);
    // The high bits of an ID choose the prefix and the rest gives the number: 0x40000002 prints as
    // t:f2, 0x60000001 as t:p1, and small IDs such as 3 as t:g3.
    modifier_type *c = keep(new modifier_type(TYPE_CONST, s), 0x40000002u);
    // The full form prints annotes on an indented line below the type. The abbreviated form of the
    // same type leaves them out.
    c->append_annote(k_line, new immed_list(immed(12), immed("a.c")));

    struct row {
        type_node *t;
        int depth;
        const char *full;
    };
    // A depth of 1 indents the whole structure by two spaces and its fields by two more. An
    // unknown bound prints as an asterisk and a variable bound by name. The text for an unknown
    // argument list is split into two literals because two question marks and a closing
    // parenthesis in a row would form a trigraph.
    const row rows[] = {
        {i32, 0, "t:g3: int signed 32\n"},
        {u8, 0, "t:g5: int unsigned 8\n"},
        {f64, 0, "t:g6: float 64\n"},
        {keep(new base_type(TYPE_VOID, 0), 1), 0, "t:g1: void 0\n"},
        {p, 0, "t:g4: ptr to t:g3\n"},
        {keep(new array_type(i32, 0, 9), 9), 0,
         "t:g9: array [0..9] of t:g3\n"},
        {keep(new array_type(i32, -1, array_bound(n)), 10), 0,
         "t:g10: array [-1..n] of t:g3\n"},
        {keep(new array_type(i32, unknown_bound, unknown_bound), 11), 0,
         "t:g11: array [*..*] of t:g3\n"},
        {keep(new func_type(i32), 12), 0, "t:g12: function (?" "?) returns t:g3\n"},
        {keep(new func_type(FALSE, i32), 13), 0,
         "t:g13: function () returns t:g3\n"},
        {keep(new func_type(TRUE, i32), 14), 0,
         "t:g14: function (...) returns t:g3\n"},
        {keep(new func_type(p, i32, f64, TRUE), 15), 0,
         "t:g15: function (t:g3, t:g6, ...) returns t:g4\n"},
        {s, 1,
         "  t:g7: struct pt (64) { \n"
         "    x offset=0 t:g3\n"
         "    y offset=32 t:g4\n"
         "  }\n"},
        {keep(new struct_type(TYPE_UNION, 0, "empty", 0), 16), 0,
         "t:g16: union empty (0) { }\n"},
        {e, 0,
         "t:g8: enum colour unsigned 8 { \n"
         "  red = 0, \n"
         "  blue = 4, \n"
         "}\n"},
        {c, 0, "t:f2: const t:g7\n  [\"line\": 12 \"a.c\"]\n"},
        {keep(new modifier_type(TYPE_CALL_BY_REF, i32), 0x60000001u), 0,
         "t:p1: call-by-ref t:g3\n"},
        {keep(new modifier_type(TYPE_VOLATILE, i32), 17), 0,
         "t:g17: volatile t:g3\n"},
        {keep(new modifier_type(TYPE_NULL, i32), 18), 0, "t:g18: null t:g3\n"},
        {keep(new struct_type(TYPE_GROUP, 8, "gr", 0), 19), 0,
         "t:g19: group gr (8) { }\n"},
    };
    for (const row &r : rows)
        EXPECT_EQ(printed([&](FILE *fp) { r.t->print_full(fp, r.depth); }),
                  r.full);

    struct abbrev_row {
        type_node *t;
        const char *text;
    };
    // The letter gives the kind and the number the size in bits: ten ints of 32 make a.320.
    // Modifiers are looked through, so const pt shows s.64 and volatile u8 shows u.8. Functions
    // and unions share the letter n. Some IDs repeat those above, which is harmless because these
    // types are in no table.
    const abbrev_row abbrevs[] = {
        {i32, "t:g3 (i.32)"},
        {u8, "t:g5 (u.8)"},
        {f64, "t:g6 (f.64)"},
        {keep(new base_type(TYPE_VOID, 0), 1), "t:g1 (v.0)"},
        {p, "t:g4 (p.32)"},
        {keep(new array_type(i32, 0, 9), 9), "t:g9 (a.320)"},
        {keep(new func_type(i32), 12), "t:g12 (n.0)"},
        {keep(new struct_type(TYPE_UNION, 16, "un", 0), 16), "t:g16 (n.16)"},
        {keep(new struct_type(TYPE_GROUP, 8, "gr", 0), 19), "t:g19 (g.8)"},
        {s, "t:g7 (s.64)"},
        {e, "t:g8 (e.8)"},
        {c, "t:f2 (s.64)"},
        {keep(new modifier_type(TYPE_VOLATILE, u8), 20), "t:g20 (u.8)"},
    };
    for (const abbrev_row &r : abbrevs)
        EXPECT_EQ(printed([&](FILE *fp) { r.t->print_abbrev(fp); }), r.text);

    // The letter of a modifier comes from the type beneath it. With no base there is nothing to
    // take it from, and printing stops with an error.
    type_node *no_base = keep(new modifier_type(TYPE_CONST, nullptr), 21);
    EXPECT_DEATH(printed([&](FILE *fp) { no_base->print_abbrev(fp); }),
                 lit("type_node::print_abbrev - invalid operator"));
    type_node *no_ref = keep(new ptr_type(nullptr), 22);
    EXPECT_DEATH(printed([&](FILE *fp) { no_ref->print_full(fp, 0); }),
                 lit("ptr_type::print - missing ref type"));
    target.size[C_ptr] = saved_ptr_size;
}

// Types of a file table written to a file and read into another table.
class TypeFileTest : public ::testing::Test {
protected:
    // TearDown deletes this table alone. The file tables, both fs and those made by read_back,
    // hang below it as children.
    global_symtab *gs = nullptr;
    file_symtab *fs = nullptr;
    std::string path;

    void SetUp() override
    {
        ensure_registry();
        write_scope = nullptr;
        gs = new global_symtab("globals");
        gs->predefine_types();
        fs = new file_symtab("f.c", nullptr);
        gs->add_child(fs);
        // The test's name is part of the path, so tests do not overwrite each other's files.
        path = std::string(VORL_TEST_TMP) + "/types_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name() +
               ".vorl";
    }
    void TearDown() override
    {
        write_scope = nullptr;
        delete gs;
        // A test that wrote no file comes here too. The removal then fails and its result is
        // ignored.
        remove(path.c_str());
    }
    void write_fs()
    {
        // The order matters: references need IDs, and they are checked against write_scope, so
        // numbering and setting the scope both come before the write. The stream is destroyed on
        // return, before read_back opens the file.
        fs->number_globals();
        write_scope = fs;
        out_stream os(path.c_str());
        os.open();
        fs->write(&os);
        write_scope = nullptr;
    }
    file_symtab *read_back()
    {
        file_symtab *back = new file_symtab("back.c", nullptr);
        // The new table is attached before reading, because records may refer to types of the
        // global table that are not in the file. Those IDs must be found through the parent.
        gs->add_child(back);
        in_stream is(path.c_str());
        is.open();
        back->read(&is);
        return back;
    }
};

TEST_F(TypeFileTest, EveryKindSurvivesAFile)
{
    // Listed so that records refer both forwards and backwards.
    struct_type *list = new struct_type(TYPE_STRUCT, 64, "list", 2);
    // Listed before the types of its fields, so its record refers forwards, while the pointer to
    // it refers backwards.
    fs->add_type(list);
    ptr_type *to_list = new ptr_type(list);
    enum_type *e = new enum_type("e", 16, TRUE, 2);
    e->set_member(0, "lo");
    e->set_value(0, -32768);
    e->set_member(1, "hi");
    e->set_value(1, 32767);
    var_sym *n = fs->new_var(type_s32, "n");
    // The upper bound is a variable of this table, so reading has to resolve a symbol as well as
    // types.
    array_type *arr = new array_type(e, 1, array_bound(n));
    func_type *fn = new func_type(to_list, arr, type_f64, TRUE);
    struct_type *un = new struct_type(TYPE_UNION, 64, "un", 2);
    un->set_field_name(0, "f");
    ptr_type *to_fn = new ptr_type(fn);
    un->set_field_type(0, to_fn);
    un->set_field_name(1, "d");
    un->set_field_type(1, type_f64);
    list->set_field_name(0, "next");
    list->set_field_type(0, to_list);
    list->set_field_name(1, "u");
    list->set_field_type(1, un);
    list->set_offset(1, 32);
    // The union comes before the function pointer it contains, which gives another forward
    // reference.
    type_node *added[] = {
        to_list, e, arr, un, fn, to_fn,
        new struct_type(TYPE_GROUP, 8, "g", 0),
        new modifier_type(TYPE_CONST, list),
        new modifier_type(TYPE_VOLATILE, type_s8),
        new modifier_type(TYPE_CALL_BY_REF, arr),
        new modifier_type(TYPE_NULL, fn),
        new func_type(type_void),
        new base_type(TYPE_FLOAT, 80),
    };
    for (type_node *t : added) fs->add_type(t);
    write_fs();

    file_symtab *back = read_back();
    // The loop steps through both lists together but tests only the first for its end, so unequal
    // counts must stop the test here.
    ASSERT_EQ(back->types()->count(), fs->types()->count());
    type_node_list_iter a(fs->types());
    type_node_list_iter b(back->types());
    while (!a.is_empty()) {
        type_node *t = a.step();
        type_node *c = b.step();
        EXPECT_NE(c, t);
        EXPECT_EQ(c->parent(), back);
        // The text includes the type's own ID, so this also shows that IDs and list order survive
        // the file.
        EXPECT_EQ(record_text(c), record_text(t));
    }
    struct_type *list2 = (struct_type *)back->lookup_type_id(list->type_id());
    EXPECT_EQ(((ptr_type *)list2->field_type(0))->ref_type(), list2);
    array_type *arr2 =
        (array_type *)back->lookup_type_id(arr->type_id());
    // The bound must refer to the variable that was read into the new table, not to the one in fs
    // that shares its name.
    EXPECT_EQ(arr2->upper_bound().variable(), back->lookup_var("n", FALSE));
    // The number of elements depends on a variable, so no fixed size can be computed and the
    // result is 0.
    EXPECT_EQ(arr2->size(), 0);
}

TEST_F(TypeFileTest, PointerToInstallsInTheOwnersTable)
{
    type_node *p1 = type_s32->ptr_to();
    type_node *p2 = type_s32->ptr_to();
    // The second call finds the pointer the first one installed, so pointers made this way can be
    // compared by address within a table.
    EXPECT_EQ(p1, p2);
    EXPECT_EQ(p1->parent(), type_s32->parent());
    EXPECT_EQ(((ptr_type *)p1)->ref_type(), type_s32);

    // A type in no table gets a fresh pointer of its own each time.
    std::unique_ptr<base_type> loose(new base_type(TYPE_INT, 32, TRUE));
    // With no table to hold the result, the caller owns it, hence the unique_ptr. The two pointers
    // are separate objects but still the same type by structure.
    std::unique_ptr<type_node> q1(loose->ptr_to());
    std::unique_ptr<type_node> q2(loose->ptr_to());
    EXPECT_NE(q1.get(), q2.get());
    EXPECT_EQ(q1->parent(), nullptr);
    EXPECT_TRUE(q1->is_same(q2.get()));
}

TEST_F(TypeFileTest, PointerCycleInAFileIsRefused)
{
    // const -> pointer -> const: size() and is_same() would never end.
    modifier_type *c = new modifier_type(TYPE_CONST, nullptr);
    ptr_type *p = new ptr_type(c);
    c->set_base(p);
    fs->add_type(c);
    fs->add_type(p);
    // Writing succeeds in spite of the cycle, because a record names its target by ID and does not
    // follow it. The refusal comes on reading.
    write_fs();
    char buf[400];
    snprintf(buf, sizeof buf,
             "File '%s': type #%u refers back to itself other than through "
             "a group, struct or union",
             path.c_str(), c->type_id());
    // The whole read runs in the child process, so no half-filled table is left under the global
    // one here. The const type is the one named, being first in the list.
    EXPECT_EXIT(read_back(), testing::ExitedWithCode(1), lit(buf));
}

} // namespace
