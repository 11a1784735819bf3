// Symbol tables: numbering across the four levels, lookups through the
// scope chain, the renaming rules applied before writing, type installation
// and visibility, unique names, chain names, the table record written and
// read back into fresh tables (two passes, forward and self references),
// exact record shapes, and malformed records.
#include <gtest/gtest.h>

#include <pthread.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "vorl/aman.h"
#include "vorl/annote.h"
#include "vorl/fileset.h"
#include "vorl/immed.h"
#include "vorl/instruction.h"
#include "vorl/opcodes.h"
#include "vorl/operand.h"
#include "vorl/stringtable.h"
#include "vorl/symbols.h"
#include "vorl/symtab.h"
#include "vorl/trees.h"
#include "vorl/types.h"
#include "vorl/vardef.h"
#include "vorl/vorlstreams.h"
#include "text_capture.h"

#ifndef VORL_TEST_TMP
// The fallback applies only when the build has not set the folder. SetUp appends "/symtab_" and
// the test's name, so the value carries no trailing slash.
#define VORL_TEST_TMP "/tmp"
#endif

namespace {

// Both globals outlive a single test, so each is set up only while it is still null. SetUp calls
// this before every test, and from the second test in a process on it does nothing; interned names
// and registered annotations therefore stay valid from one test to the next.
void ensure_library()
{
    if (lexicon == nullptr) lexicon = new string_table;
    if (registered_annotes == nullptr) {
        init_aman();
        init_vorl_annotes();
    }
}

// The interned copy of s. The lexicon keeps one copy per text, so names can be compared as
// pointers: EXPECT_EQ(v->name(), in("x")) compares addresses, and it holds only if the name was
// interned in this same lexicon.
char *in(const char *s) { return lexicon->enter(s)->sp; }

using test_text::lit;
using test_text::printed;

// A global table with the predefined types and one file table below it.
class SymtabTest : public ::testing::Test {
protected:
    global_symtab *gs = nullptr;
    file_symtab *fs = nullptr;
    // Named after the running test, so tests that run at the same time in separate processes do
    // not overwrite each other's file. Within one test every write replaces the previous content.
    std::string path;

    void SetUp() override
    {
        ensure_library();
        write_scope = nullptr;
        gs = new global_symtab("globals");
        gs->predefine_types();
        fs = new file_symtab("f.c", nullptr);
        gs->add_child(fs);
        const ::testing::TestInfo *ti =
            ::testing::UnitTest::GetInstance()->current_test_info();
        path = std::string(VORL_TEST_TMP) + "/symtab_" + ti->name() + ".vorl";
    }
    void TearDown() override
    {
        // A test that leaves early through a failed ASSERT can still have write_scope pointing at
        // one of its tables. It is cleared before gs is deleted so that the next test does not
        // start with a dangling scope.
        write_scope = nullptr;
        // Only gs is deleted here. The tests do not delete the tables they hang below it; a table
        // that a test deletes by hand has first been detached with remove_child.
        delete gs;
        remove(path.c_str());
    }

    proc_symtab *new_proc_table(const char *name)
    {
        proc_symtab *ps = new proc_symtab(name);
        fs->add_child(ps);
        return ps;
    }

    // Writes t's record in the scope `scope` into the test file.
    void write_table(base_symtab *t, base_symtab *scope)
    {
        // write_scope is a global, not an argument of write, so it has to be set for the whole of
        // the call and cleared afterwards. The stream has no explicit close: it is destroyed on
        // return, before the caller opens the same path for reading.
        write_scope = scope;
        out_stream os(path.c_str());
        os.open();
        t->write(&os);
        write_scope = nullptr;
    }
    // Writes the given marks (and deletes them) into the test file.
    void write_marks(std::vector<instruction *> marks, base_symtab *scope)
    {
        write_scope = scope;
        out_stream os(path.c_str());
        os.open();
        // The marks belong to this function once passed in, and each is deleted right after it is
        // written. A caller must not use them again, which is why the tests with several cases
        // build new marks for each one.
        for (instruction *m : marks) {
            m->write(&os);
            delete m;
        }
        write_scope = nullptr;
    }
    // The table must already hang below its parent when it is read, because the record names outer
    // types by ID and these are looked up through the scope chain. The callers therefore run
    // add_child first.
    void read_table(base_symtab *t)
    {
        in_stream is(path.c_str());
        is.open();
        t->read(&is);
    }
    // Reads the test file as marks, resolving in `scope`.
    std::vector<instruction *> read_marks(base_symtab *scope)
    {
        std::vector<instruction *> marks;
        in_stream is(path.c_str());
        is.open();
        std::ifstream raw(path, std::ios::binary | std::ios::ate);
        // The file is opened at its end, so tellg gives its size. A run of marks carries no count,
        // and the loop stops when the reader's position reaches that size.
        long size = (long)raw.tellg();
        while (is.getpos() < size)
            marks.push_back(instruction::read(&is, scope, nullptr));
        return marks;
    }

    // A mark does no computation: it is an instruction of void type that serves as a carrier for
    // annotations. Table records are sequences of such marks.
    static instruction *mark() { return new in_rrr(io_mrk, type_void); }
    // Without a list the annotation gets an empty one, which suits names such as k_symbols that
    // only say what kind of mark this is. A list passed in is handed over to the annotation; the
    // callers never delete it.
    static void add(instruction *m, char *name, immed_list *iml = nullptr)
    {
        m->append_annote(name, iml ? iml : new immed_list);
    }
    // The counters mark and the empty annotations mark that end a record.
    static void end_marks(std::vector<instruction *> &marks, unsigned first)
    {
        // The counters are set 100 above the first ID so that they stay clear of the IDs the
        // hand-made records use, yet within the same range: for 0x40000001 the next ID becomes
        // 0x40000065. The second, empty mark is needed because a record always ends with an
        // annotations mark, even when the table has none.
        instruction *m = mark();
        add(m, k_base_symtab);
        add(m, k_next_sym_id, new immed_list(immed(first + 100)));
        add(m, k_next_type_id, new immed_list(immed(first + 100)));
        add(m, k_var_counter, new immed_list(immed(0u)));
        marks.push_back(m);
        marks.push_back(mark());
    }
    static immed_list *ids(std::vector<immed> v)
    {
        immed_list *l = new immed_list;
        for (immed &i : v) l->append(i);
        return l;
    }
};

TEST_F(SymtabTest, IdRangesAcrossTheFourLevels)
{
    var_sym *g = gs->new_var(type_signed, "g");
    var_sym *f = fs->new_var(type_signed, "f");
    proc_symtab *ps = new_proc_table("p");
    var_sym *p1 = ps->new_var(type_signed, "p1");
    block_symtab *b = ps->new_unique_child(nullptr);
    var_sym *b1 = b->new_var(type_signed, "b1");
    block_symtab *b2 = b->new_unique_child("inner");
    label_sym *l = b2->new_label("lab");
    // Created after the symbols of both blocks, yet it is expected to get the second ID: the
    // procedure's own list is numbered before any block, whatever the order of creation.
    var_sym *p2 = ps->new_var(type_signed, "p2");
    type_node *local_t = ps->install_type(new ptr_type(type_double));

    gs->number_globals();
    fs->number_globals();
    // One call on the procedure covers the blocks nested in it too, so b and b2 are not numbered
    // separately. Blocks have no range of their own and share the procedure's, which starts at
    // 0x60000001; the file's starts at 0x40000001 and the global one at 1.
    ps->number_locals();

    EXPECT_EQ(g->sym_id(), 1u);
    EXPECT_EQ(f->sym_id(), 0x40000001u);
    // The procedure's own symbols first, then its blocks in order, all in
    // one sequence; then the types.
    EXPECT_EQ(p1->sym_id(), 0x60000001u);
    EXPECT_EQ(p2->sym_id(), 0x60000002u);
    EXPECT_EQ(b1->sym_id(), 0x60000003u);
    EXPECT_EQ(l->sym_id(), 0x60000004u);
    // Symbols and types count separately, so this type has the same number as the symbol p1. An ID
    // identifies an entry only together with its kind.
    EXPECT_EQ(local_t->type_id(), 0x60000001u);
    EXPECT_EQ(type_v0->type_id(), 1u);
    EXPECT_EQ(b->name(), in("block0"));
    EXPECT_EQ(b2->name(), in("inner0"));

    // IDs stay; new symbols continue the sequences.
    var_sym *p3 = b2->new_var(type_signed, "p3");
    // Numbering is repeatable: entries with an ID keep it, and only p3 gets a new one. Four
    // symbols were numbered before, so it becomes 0x60000005 although it sits in the inner block.
    ps->number_locals();
    EXPECT_EQ(p1->sym_id(), 0x60000001u);
    EXPECT_EQ(p3->sym_id(), 0x60000005u);

    // Lookups by ID search outwards only.
    EXPECT_EQ(b2->lookup_sym_id(0x60000003u), b1);
    EXPECT_EQ(b2->lookup_sym_id(1u), g);
    EXPECT_EQ(b2->lookup_sym_id(0x40000001u), f);
    EXPECT_EQ(ps->lookup_sym_id(0x60000004u), nullptr);  // in a block below
    EXPECT_EQ(gs->lookup_sym_id(0x40000001u), nullptr);

    // Removing a symbol drops its ID from the index and clears it.
    ps->remove_sym(p2);
    // The removed symbol is out of both the ID index and the name list and has no parent any more.
    // From here on the table does not own it, so the test deletes it.
    EXPECT_EQ(ps->lookup_sym_id(0x60000002u), nullptr);
    EXPECT_EQ(p2->sym_id(), 0u);
    EXPECT_EQ(p2->parent(), nullptr);
    EXPECT_EQ(ps->lookup_var("p2"), nullptr);
    delete p2;
}

// Numbering again looks only past the entries numbered last time: an entry
// that loses its ID, and one appended after the last numbered entry was
// removed, are still numbered.
TEST_F(SymtabTest, RenumberingFindsEveryEntryWithoutId)
{
    var_sym *a = gs->new_var(type_signed, "a");
    var_sym *b = gs->new_var(type_signed, "b");
    type_node *ta = new ptr_type(type_signed);
    type_node *tb = new ptr_type(type_double);
    gs->add_type(ta);
    gs->add_type(tb);
    gs->number_globals();
    unsigned b_id = b->sym_id(), tb_id = tb->type_id();
    ASSERT_NE(b_id, 0u);
    ASSERT_NE(tb_id, 0u);

    // Clearing the ID makes a look unnumbered while it stands before b in the list. A renumbering
    // that started after the last numbered entry without checking for this would miss it.
    a->clear_sym_id();
    ta->clear_type_id();
    gs->number_globals();
    // IDs are not reused: a had a lower ID than b before, but gets the next one from the counter,
    // b_id + 1. References already made to the old number therefore cannot come to mean another
    // entry.
    EXPECT_EQ(a->sym_id(), b_id + 1);
    EXPECT_EQ(ta->type_id(), tb_id + 1);
    EXPECT_EQ(gs->lookup_sym_id(b_id + 1), a);

    // b and tb are the last entries numbered.
    gs->remove_sym(b);
    delete b;
    gs->remove_type(tb);
    delete tb;
    // Appended where b stood, so the list is as long as when it was last numbered. A plain count
    // of the entries would not show that there is a new one.
    var_sym *c = gs->new_var(type_signed, "c");
    type_node *tc = new ptr_type(type_char);
    gs->add_type(tc);
    gs->number_globals();
    // b_id belonged to the removed b and b_id + 1 went to a, so c gets b_id + 2. The freed number
    // stays unused.
    EXPECT_EQ(c->sym_id(), b_id + 2);
    EXPECT_EQ(tc->type_id(), tb_id + 2);
    EXPECT_EQ(gs->lookup_type_id(tb_id + 2), tc);
}

TEST_F(SymtabTest, IdNotation)
{
    EXPECT_EQ(printed([](FILE *f) { print_id_number(f, 5); }), "g5");
    // The file range begins at 0x40000001, so 0x40000000 itself still counts as global and is
    // printed in full as g1073741824. Within the file and procedure ranges the base is subtracted:
    // 0x40000003 is printed as f3 and 0x60000002 as p2.
    EXPECT_EQ(printed([](FILE *f) { print_id_number(f, 0x40000000u); }),
              "g1073741824");
    EXPECT_EQ(printed([](FILE *f) { print_id_number(f, 0x40000003u); }), "f3");
    EXPECT_EQ(printed([](FILE *f) { print_id_number(f, 0x60000002u); }), "p2");
}

TEST_F(SymtabTest, LookupsByNameKindAndScope)
{
    proc_symtab *ps = new_proc_table("p");
    block_symtab *b = ps->new_unique_child("b");
    var_sym *gx = gs->new_var(type_signed, "x");
    proc_sym *gp = gs->new_proc((func_type *)gs->install_type(
                                    new func_type(type_signed)),
                                src_c, "x");
    var_sym *px = ps->new_var(type_signed, "x");
    // Four symbols now share the name x: a variable and a procedure in the global table, a
    // variable and a label in the procedure's. Each lookup has to pick by kind first and then take
    // the innermost match.
    label_sym *lx = ps->new_label("x");

    EXPECT_EQ(b->lookup_var("x"), px);
    // FALSE limits the search to the table itself. The block b holds no symbols, so nothing is
    // found, while the same call without FALSE reaches the procedure's x.
    EXPECT_EQ(b->lookup_var("x", FALSE), nullptr);
    EXPECT_EQ(b->lookup_label("x"), lx);
    EXPECT_EQ(b->lookup_sym("x", SYM_PROC), gp);
    EXPECT_EQ(fs->lookup_var("x"), gx);
    EXPECT_EQ(gs->lookup_proc("x", FALSE), gp);

    // Renaming moves the symbol between name lists.
    px->set_name("y");
    // Once px is called y it no longer hides the global x, so the same lookup from the block now
    // goes on to the outermost table.
    EXPECT_EQ(b->lookup_var("x"), gx);
    EXPECT_EQ(b->lookup_var("y"), px);
    EXPECT_EQ(b->lookup_label("x"), lx);
    EXPECT_EQ(ps->lookup_child("b0"), b);

    // Variables in global tables start external, local ones do not.
    EXPECT_TRUE(gx->is_extern());
    EXPECT_FALSE(px->is_extern());
    EXPECT_FALSE(lx->is_extern());
    gs->define_var(gx, 32);
    EXPECT_FALSE(gx->is_extern());
    EXPECT_EQ(gx->definition(), nullptr);  // defined in the global table
    var_sym *fv = fs->new_var(type_signed, "fv");
    var_def *d = fs->define_var(fv, 32);
    EXPECT_EQ(fv->definition(), d);
    // Removing the definition takes it out of the table without freeing it, hence the delete that
    // follows. The variable then counts as external again, because nothing in the program defines
    // it any longer.
    fs->remove_def(d);
    delete d;
    EXPECT_TRUE(fv->is_extern());
    EXPECT_FALSE(fv->has_var_def());
}

TEST_F(SymtabTest, GlobalVariableDefinitionIsFoundInAChildTable)
{
    var_sym *gx = gs->new_var(type_signed, "gx");
    file_symtab *other = new file_symtab("other.c", nullptr);
    gs->add_child(other);
    var_def *d = other->define_var(gx, 32);
    // The variable lives in the global table and its definition in a file table below, so
    // definition() has to look downwards into the children. lookup_var_def asks a single table,
    // which is why fs finds nothing.
    EXPECT_EQ(gx->definition(), d);
    EXPECT_EQ(other->lookup_var_def(gx), d);
    EXPECT_EQ(fs->lookup_var_def(gx), nullptr);

    // Changing the variable of a definition moves its index entry.
    var_sym *gy = gs->new_var(type_signed, "gy");
    gx->set_has_def(FALSE);
    d->set_variable(gy);
    EXPECT_EQ(other->lookup_var_def(gy), d);
    EXPECT_EQ(other->lookup_var_def(gx), nullptr);
}

TEST_F(SymtabTest, UniqueNames)
{
    proc_symtab *ps = new_proc_table("p");
    ps->new_var(type_signed, "vorl_tmp0");
    // The counter belongs to the table, not to the prefix, and goes on from call to call. It skips
    // vorl_tmp0, which is taken, and gives 1, then 2; the call with prefix "t" gets t3 although no
    // t0 exists.
    var_sym *t1 = ps->new_unique_var(type_signed);
    EXPECT_EQ(t1->name(), in("vorl_tmp1"));
    EXPECT_EQ(ps->new_unique_var(type_signed)->name(), in("vorl_tmp2"));
    EXPECT_EQ(ps->new_unique_var(type_signed, "t")->name(), in("t3"));

    // Labels must be unique up the chain; the counter starts at 1.
    block_symtab *b = ps->new_unique_child(nullptr);
    ps->new_label("L1");
    label_sym *l = b->new_unique_label(nullptr);
    // L1 is free in the block itself but taken in the procedure above it, so the label becomes L2.
    // Labels differ here from the variables of rename_duplicates, where a local name may hide an
    // outer one.
    EXPECT_EQ(l->name(), in("L2"));
    EXPECT_FALSE(l->is_extern());

    // Child names restart at 0 on every call.
    EXPECT_EQ(b->name(), in("block0"));
    EXPECT_EQ(ps->new_unique_child(nullptr)->name(), in("block1"));
}

TEST_F(SymtabTest, RenameDuplicatesSymbols)
{
    // A file variable that hides a global one is renamed, skipping visible
    // names; later duplicates within one table get _1, _2 in list order.
    gs->new_var(type_signed, "x");
    gs->new_var(type_signed, "x_1");
    var_sym *fx = fs->new_var(type_signed, "x");
    var_sym *fy1 = fs->new_var(type_signed, "y");
    var_sym *fy2 = fs->new_var(type_signed, "y");
    fs->new_var(type_signed, "y_1");
    var_sym *fy3 = fs->new_var(type_signed, "y");
    label_sym *unrelated = nullptr;
    proc_symtab *ps = new_proc_table("p");
    var_sym *px = ps->new_var(type_signed, "x");
    unrelated = ps->new_label("x");

    // For x, x_1 is visible in the global table, so fx becomes x_2. For y, the first stays, the
    // second skips y_1 because a later variable already has that name and becomes y_2, and the
    // third becomes y_3. Names that exist anywhere in the list are respected, not just those
    // before the duplicate.
    fs->rename_duplicates();
    EXPECT_EQ(fx->name(), in("x_2"));
    EXPECT_EQ(fy1->name(), in("y"));
    EXPECT_EQ(fy2->name(), in("y_2"));
    EXPECT_EQ(fy3->name(), in("y_3"));
    EXPECT_EQ(fs->lookup_var("y_2", FALSE), fy2);

    // In a procedure table hiding outer names is fine, and kinds differ.
    ps->rename_duplicates();
    EXPECT_EQ(px->name(), in("x"));
    EXPECT_EQ(unrelated->name(), in("x"));
}

TEST_F(SymtabTest, RenameDuplicatesTypesAndChildren)
{
    struct_type *s1 = new struct_type(TYPE_STRUCT, 32, "s", 0);
    struct_type *s2 = new struct_type(TYPE_UNION, 32, "s", 0);
    struct_type *s3 = new struct_type(TYPE_STRUCT, 32, "s1", 0);
    enum_type *e = new enum_type("s", 32, TRUE, 0);
    fs->add_type(s1);
    fs->add_type(s2);
    fs->add_type(s3);
    fs->add_type(e);
    block_symtab *c1 = new block_symtab("b");
    block_symtab *c2 = new block_symtab("b");
    block_symtab *c3 = new block_symtab("b1");
    block_symtab *c4 = new block_symtab("b");
    fs->add_child(c1);
    fs->add_child(c2);
    fs->add_child(c3);
    fs->add_child(c4);

    // Structures, unions and enumerations share one set of names, so the union and the enum both
    // clash with the first "s". Numbers are appended without an underscore: s1 is taken, so they
    // become s2 and s3. Child tables are handled the same way in a set of their own, giving b2 and
    // b3.
    fs->rename_duplicates();
    EXPECT_EQ(s1->name(), in("s"));
    EXPECT_EQ(s2->name(), in("s2"));  // s1 is taken
    EXPECT_EQ(s3->name(), in("s1"));
    EXPECT_EQ(e->name(), in("s3"));
    EXPECT_EQ(c1->name(), in("b"));
    EXPECT_EQ(c2->name(), in("b2"));
    EXPECT_EQ(c3->name(), in("b1"));
    EXPECT_EQ(c4->name(), in("b3"));
}

TEST_F(SymtabTest, InstallTypeReusesEqualTypes)
{
    // install_type may return a different node from the one passed in, so callers have to go on
    // with the result. The second call builds a new pointer type but gets back the first.
    type_node *p1 = fs->install_type(new ptr_type(type_s32));
    type_node *p2 = fs->install_type(new ptr_type(type_s32));
    EXPECT_EQ(p1, p2);
    EXPECT_EQ(p1->parent(), fs);

    // An equal type already visible in an enclosing table is reused.
    type_node *g = gs->install_type(new ptr_type(type_f64));
    proc_symtab *ps = new_proc_table("p");
    EXPECT_EQ(ps->install_type(new ptr_type(type_f64)), g);

    // Components are installed first: a new pointer to a new array.
    type_node *arr = new array_type(new base_type(TYPE_INT, 32, TRUE),
                                    array_bound(0), array_bound(9));
    // The array was built with its own 32-bit signed base type. Installing works from the inside
    // out: the base type equals the predefined type_s32 and is replaced by it, while the array and
    // the pointer have no equal in scope and are added to ps.
    type_node *pa = ps->install_type(new ptr_type(arr));
    type_node *inner = ((ptr_type *)pa)->ref_type();
    EXPECT_EQ(((array_type *)inner)->elem_type(), type_s32);
    EXPECT_EQ(inner->parent(), ps);

    // A structure is added before its fields, so a field may point back.
    struct_type *node = new struct_type(TYPE_STRUCT, 64, "node", 1);
    node->set_field_name(0, "next");
    // This closes a cycle: the structure has a field whose type points to the structure. If the
    // fields were installed before the structure itself was in a table, following the references
    // would not end.
    node->set_field_type(0, new ptr_type(node));
    EXPECT_EQ(ps->install_type(node), node);
    EXPECT_EQ(((ptr_type *)node->field_type(0))->ref_type(), node);
    EXPECT_EQ(node->field_type(0)->parent(), ps);

    // A variable bound in no table joins the installing table.
    var_sym *n = new var_sym(type_signed, "n");
    type_node *va = ps->install_type(
        new array_type(type_s32, array_bound(0), array_bound(n)));
    EXPECT_EQ(n->parent(), ps);
    EXPECT_EQ(va->parent(), ps);

    EXPECT_EQ(fs->install_type(nullptr), nullptr);
    // The type inner belongs to the procedure table, which lies below fs. A search from fs goes
    // outwards and cannot reach it, and adding it again would put one type into two tables, so the
    // call aborts.
    EXPECT_DEATH(fs->install_type(inner),
                 lit("base_symtab::install_type - type is already installed "
                     "but not reachable"));
}

TEST_F(SymtabTest, MakeTypeVisibleMovesToTheSharedScope)
{
    proc_symtab *p1 = new_proc_table("p1");
    proc_symtab *p2 = new_proc_table("p2");
    type_node *t = p1->install_type(new ptr_type(type_s32));
    // With TRUE the call only answers whether the type could be made visible. With FALSE it also
    // moves it, to the nearest table that encloses both procedures, here fs.
    EXPECT_TRUE(p2->make_type_visible(t, TRUE));
    EXPECT_EQ(t->parent(), p1);  // checking moves nothing
    EXPECT_TRUE(p2->make_type_visible(t, FALSE));
    EXPECT_EQ(t->parent(), fs);

    // A self-referring structure moves with its pointer field.
    struct_type *node = new struct_type(TYPE_STRUCT, 64, "node", 1);
    node->set_field_type(0, new ptr_type(node));
    p1->install_type(node);
    EXPECT_TRUE(p2->make_type_visible(node, FALSE));
    EXPECT_EQ(node->parent(), fs);
    EXPECT_EQ(node->field_type(0)->parent(), fs);

    // A bound variable of the other procedure cannot be seen.
    var_sym *n = p1->new_var(type_signed, "n");
    type_node *va = p1->install_type(
        new array_type(type_s32, array_bound(0), array_bound(n)));
    // The array's bound is a local variable of p1, so the type cannot leave that procedure without
    // losing its bound. The call reports FALSE and must leave the type where it was.
    EXPECT_FALSE(p2->make_type_visible(va, FALSE));
    EXPECT_EQ(va->parent(), p1);
}

TEST_F(SymtabTest, ChainNameSurvivesLongAndDeepNames)
{
    proc_symtab *ps = new_proc_table("proc");
    block_symtab *b = ps->new_unique_child("b");
    EXPECT_STREQ(b->chain_name(), "proc/b0");
    EXPECT_STREQ(ps->chain_name(), "proc");
    // Only tables from the procedure downwards add to the chain name. The file table gives an
    // empty string, and names below it start with the procedure, without a leading slash.
    EXPECT_STREQ(fs->chain_name(), "");
    var_sym *v = b->new_var(type_signed, "v");
    EXPECT_EQ(printed([&](FILE *f) { v->print(f); }), "proc/b0.v");

    std::string expected = "proc/b0";
    block_symtab *deep = b;
    std::string long_name(700, 'n');
    // Forty levels of 700 characters plus a slash add 28040 characters to "proc/b0", more than a
    // buffer of some ordinary fixed size would hold.
    for (int k = 0; k < 40; k++) {
        block_symtab *c = new block_symtab(long_name.c_str());
        deep->add_child(c);
        deep = c;
        expected += "/" + long_name;
    }
    EXPECT_EQ(std::string(deep->chain_name()), expected);
    // One shared buffer, overwritten by the next call.
    char *first = b->chain_name();
    // A result is good only until the next call: deep's name is written where b's was. Anyone who
    // needs two chain names at once has to copy the first, as the std::string above does.
    EXPECT_EQ(deep->chain_name(), first);
    EXPECT_STREQ(b->chain_name(), "proc/b0");
}

// The record of a file table holding a self-referring structure, its
// pointer type, variables whose records refer forward and backward (a
// parent after its children), a static procedure, a definition and
// annotations of every kind, read back into a fresh table.
TEST_F(SymtabTest, FileTableRecordRoundTrip)
{
    struct_type *node = new struct_type(TYPE_STRUCT, 64, "node", 2);
    node->set_field_name(0, "next");
    node->set_field_type(0, new ptr_type(node));
    node->set_field_name(1, "val");
    node->set_field_type(1, type_s32);
    node->set_offset(1, 32);
    fs->install_type(node);  // the structure's record precedes its pointer's
    type_node *nodep = node->field_type(0);

    // The children are created before their parent, so their records come first and name a parent
    // ID that has not been read yet. This is why reading takes two passes: one makes the symbols,
    // the next connects them.
    var_sym *c_next = fs->new_var(nodep, "a_next");
    var_sym *c_val = fs->new_var(type_s32, "a_val");
    var_sym *a = fs->new_var(node, "a");
    a->add_child(c_next, 0);
    a->add_child(c_val, 32);
    c_val->set_addr_taken();
    a->set_userdef();
    func_type *ft = (func_type *)gs->install_type(new func_type(type_signed));
    proc_sym *helper = fs->new_proc(ft, src_fortran, "helper");
    var_def *d = fs->define_var(a, 64);
    d->append_annote(k_repeat_init, new immed_list(immed(3), immed(7)));
    helper->append_annote(k_multi_init, new immed_list(immed("note")));
    nodep->append_annote(k_fill, new immed_list(immed(a, 32)));
    fs->append_annote(k_history, new immed_list(immed("made by a test")));
    // The function type lives in gs, outside the record being written, so the global table is
    // numbered first. The test does not number fs itself before writing it.
    gs->number_globals();

    write_table(fs, fs);

    // The new table is a sibling of fs under the same gs. References to global types therefore
    // resolve to the very same objects, as the checks against type_s32 and ft show, while
    // everything local to the file must be a separate copy with equal IDs.
    file_symtab *back = new file_symtab("back.c", nullptr);
    gs->add_child(back);
    read_table(back);

    ASSERT_EQ(back->types()->count(), 2);
    struct_type *node2 = (struct_type *)(*back->types())[0];
    type_node *nodep2 = (*back->types())[1];
    ASSERT_TRUE(node2->is_struct());
    EXPECT_EQ(node2->name(), in("node"));
    EXPECT_EQ(node2->type_id(), node->type_id());
    EXPECT_EQ(node2->field_type(0), nodep2);
    EXPECT_EQ(((ptr_type *)nodep2)->ref_type(), node2);
    EXPECT_EQ(node2->field_type(1), type_s32);
    EXPECT_EQ(node2->offset(1), 32);

    var_sym *a2 = back->lookup_var("a", FALSE);
    var_sym *c_next2 = back->lookup_var("a_next", FALSE);
    var_sym *c_val2 = back->lookup_var("a_val", FALSE);
    ASSERT_NE(a2, nullptr);
    ASSERT_NE(c_next2, nullptr);
    ASSERT_NE(c_val2, nullptr);
    EXPECT_EQ(a2->sym_id(), a->sym_id());
    EXPECT_EQ(a2->type(), node2);
    EXPECT_EQ(a2->num_children(), 2u);
    EXPECT_EQ(a2->child_var(0), c_next2);
    EXPECT_EQ(a2->child_var(1), c_val2);
    EXPECT_EQ(c_val2->parent_var(), a2);
    EXPECT_EQ(c_val2->offset(), 32);
    EXPECT_EQ(c_next2->type(), nodep2);
    // The flag was set on the child a_val but is asked of the parent. It is a property of the
    // whole variable tree, and it has to survive the trip through the file.
    EXPECT_TRUE(a2->is_addr_taken());
    EXPECT_TRUE(a2->is_userdef());
    EXPECT_FALSE(a2->is_extern());  // defined in this file

    proc_sym *helper2 = ((global_symtab *)back)->lookup_proc("helper", FALSE);
    ASSERT_NE(helper2, nullptr);
    EXPECT_EQ(helper2->type(), ft);
    EXPECT_EQ(helper2->src_lang(), src_fortran);
    EXPECT_FALSE(helper2->is_readable());
    immed_list *note = (immed_list *)helper2->peek_annote(k_multi_init);
    ASSERT_NE(note, nullptr);
    EXPECT_EQ((*note)[0], immed("note"));

    var_def *d2 = back->lookup_var_def(a2);
    ASSERT_NE(d2, nullptr);
    EXPECT_EQ(d2->alignment(), 64);
    immed_list *init = (immed_list *)d2->peek_annote(k_repeat_init);
    ASSERT_NE(init, nullptr);
    EXPECT_EQ(init->count(), 2);
    immed_list *fill = (immed_list *)nodep2->peek_annote(k_fill);
    ASSERT_NE(fill, nullptr);
    // A symbol inside an annotation is written as a reference, so after reading it has to mean the
    // variable of the new table and not the one in fs. Comparing with a2 tells the two apart.
    EXPECT_EQ((*fill)[0], immed(a2, 32));
    immed_list *hist = (immed_list *)back->peek_annote(k_history);
    ASSERT_NE(hist, nullptr);
    EXPECT_EQ((*hist)[0], immed("made by a test"));

    // The counters came back: the next variable gets the next file ID.
    var_sym *more = back->new_var(type_s32, "more");
    back->number_globals();
    var_sym *more_orig = fs->new_var(type_s32, "more");
    fs->number_globals();
    EXPECT_EQ(more->sym_id(), more_orig->sym_id());

    // Both tables print the same apart from their names.
    std::string p1 = printed([&](FILE *f) { fs->print(f, 0); });
    std::string p2 = printed([&](FILE *f) { back->print(f, 0); });
    EXPECT_NE(p1.find("var_sym"), std::string::npos);
    // The first line holds the table's name, f.c or back.c, so the comparison starts at the first
    // line break. Both tables have received the same extra variable by now, so the rest must agree
    // to the last character.
    EXPECT_EQ(p1.substr(p1.find('\n')), p2.substr(p2.find('\n')));
}

// A deep variable tree is written, read back and asked for its shared
// properties and its printed name on a thread with a small stack, which a
// walk that recursed once per level would overflow.
struct deep_query {
    // Set by the test before the thread starts. The other fields are results, written by the
    // thread and read only after pthread_join, so no lock is needed.
    var_sym *v;
    boolean taken, ext;
    int offset;
    std::string text;
};

void *query_deep(void *arg)
{
    deep_query *q = (deep_query *)arg;
    q->taken = q->v->is_addr_taken();
    q->ext = q->v->is_extern();
    q->offset = q->v->root_offset();
    q->text = printed([&](FILE *f) { q->v->print(f); });
    return nullptr;
}

TEST_F(SymtabTest, DeepVariableTreeRoundTrip)
{
    // The stack of 256 KiB spread over 20000 levels leaves about 13 bytes each, far too little for
    // one call per level. Every child sits at offset 1 in its parent, so the deepest one has a
    // root offset of 20000, the depth itself.
    const int depth = 20000;
    var_sym *v = fs->new_var(type_s32, "v");
    // Every child is called c and all lie in one table. They are duplicates, so the renaming
    // before writing turns the later ones into c_ with a number, which the printed name shows.
    for (int k = 0; k < depth; k++) v = v->build_child(1, type_s8, "c");
    v->set_addr_taken();
    write_table(fs, fs);

    file_symtab *back = new file_symtab("back.c", nullptr);
    gs->add_child(back);
    read_table(back);
    ASSERT_EQ(back->symbols()->count(), depth + 1);
    // Symbols are read back in the order they were created, so the last one in the list is the
    // deepest child.
    var_sym *deepest = (var_sym *)back->symbols()->tail()->contents;
    EXPECT_EQ(deepest->root_ancestor(), back->lookup_var("v", FALSE));

    deep_query q{deepest, FALSE, FALSE, 0, ""};
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 256 * 1024);
    pthread_t th;
    ASSERT_EQ(pthread_create(&th, &attr, query_deep, &q), 0);
    pthread_join(th, nullptr);
    pthread_attr_destroy(&attr);
    EXPECT_TRUE(q.taken);
    EXPECT_TRUE(q.ext);
    EXPECT_EQ(q.offset, depth);
    EXPECT_EQ(q.text.substr(0, 6), "v/c/c_");  // later namesakes renamed
    // The tail taken is as long as the deepest name plus one character for the slash in front of
    // it.
    EXPECT_EQ(q.text.substr(q.text.size() - strlen(deepest->name()) - 1),
              std::string("/") + deepest->name());
}

TEST_F(SymtabTest, ProcTableRecordRoundTrip)
{
    proc_symtab *ps = new_proc_table("p");
    var_sym *x = ps->new_var(type_signed, "x");
    var_sym *y = ps->new_var(type_double, "y");
    x->set_param();
    y->set_param();
    ps->params()->append(x);
    ps->params()->append(y);
    ps->new_unique_label(nullptr);
    // The instruction counter starts at 1 and this call moves it to 2, the value expected after
    // reading. Without a changed counter the test could not tell a restored value from a fresh
    // table's.
    ps->next_instr_num();
    ps->install_type(new ptr_type(type_double));

    write_table(ps, ps);

    // Given the same name as the original, because the printed parameters carry the procedure's
    // name, as in "p.x".
    proc_symtab *back = new_proc_table("p");
    read_table(back);
    ASSERT_EQ(back->params()->count(), 2);
    var_sym *x2 = (var_sym *)(*back->params())[0];
    EXPECT_EQ(x2->name(), in("x"));
    EXPECT_EQ(x2->sym_id(), x->sym_id());
    EXPECT_TRUE(x2->is_param());
    EXPECT_EQ((*back->params())[1], back->lookup_var("y", FALSE));
    EXPECT_EQ(back->instr_num(), 2u);
    EXPECT_EQ(back->new_unique_label(nullptr)->name(), in("L2"));
    EXPECT_EQ(back->types()->count(), 1);
    EXPECT_EQ(back->types()->head()->contents->type_id(), 0x60000001u);
    EXPECT_NE(printed([&](FILE *f) { back->print(f, 0); })
                  .find("Parameters:\n    p.x\n    p.y\n"),
              std::string::npos);
}

TEST_F(SymtabTest, EmptyTableIsTwoMarks)
{
    block_symtab *b = new block_symtab("b");
    new_proc_table("p")->add_child(b);
    base_symtab *scope = b;
    // As a base record: the counters mark and the annotations mark.
    write_scope = scope;
    {
        out_stream os(path.c_str());
        os.open();
        // The qualified call bypasses virtual dispatch, so only the part common to all tables is
        // written. The stream lives in an inner scope and is gone before read_marks opens the
        // file.
        b->base_symtab::write(&os);
    }
    write_scope = nullptr;
    std::vector<instruction *> marks = read_marks(b);
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_NE(marks[0]->annotes()->peek_annote(k_base_symtab), nullptr);
    // One annotation names the mark and three hold the counters for symbol IDs, type IDs and
    // variables, as end_marks builds them by hand.
    EXPECT_EQ(marks[0]->annotes()->count(), 4);
    EXPECT_FALSE(marks[1]->are_annotations());
    for (instruction *m : marks) delete m;
}

// The immediates of each kind of record.
TEST_F(SymtabTest, RecordShapes)
{
    var_sym *root = fs->new_var(type_signed, "root");
    var_sym *big = fs->new_var(type_s64, "big");
    var_sym *lo = big->build_child(0, type_s32, "lo");
    big->build_child(32, type_s32, "hi");
    var_sym *five = fs->new_var(type_signed, "five");
    func_type *ft = (func_type *)gs->install_type(new func_type(type_signed));
    proc_sym *p = fs->new_proc(ft, src_c, "p");
    proc_symtab *ps = new_proc_table("p");
    label_sym *l = ps->new_label("l");
    gs->number_globals();
    fs->number_globals();
    ps->number_locals();
    write_scope = fs;

    struct {
        sym_node *s;
        char *name;
        // A plain variable has 4 immediates: ID, name, flags and type ID. One with children adds
        // their count and their IDs, so big with two has 4 + 1 + 2 = 7. A child adds its own count
        // of children, its parent's ID and its offset, so lo also has 7.
        int count;
    } cases[] = {{root, k_varsym, 4}, {big, k_varsym, 7}, {lo, k_varsym, 7},
                 {p, k_procsym, 5}, {l, k_labelsym, 3}};
    for (auto &c : cases) {
        annote *an = c.s->cvt_to_annote();
        EXPECT_EQ(an->name(), c.name) << c.s->name();
        EXPECT_EQ(an->immeds()->count(), c.count) << c.s->name();
        EXPECT_EQ((*an->immeds())[0], immed(c.s->sym_id()));
        EXPECT_EQ((*an->immeds())[1], immed(c.s->name()));
        delete an;
    }
    annote *an = lo->cvt_to_annote();
    immed_list *iml = an->immeds();
    EXPECT_EQ((*iml)[4], immed(0u));  // no children of its own
    EXPECT_EQ((*iml)[5], immed(big->sym_id()));
    EXPECT_EQ((*iml)[6], immed(0));
    delete an;

    // A definition: the variable's ID and the alignment.
    ASSERT_EQ(five->sym_id(), 0x40000005u);
    // Made directly and not through define_var, so no table owns it and the test has to delete it.
    var_def *d = new var_def(five, 32);
    an = d->cvt_to_annote();
    ASSERT_EQ(an->immeds()->count(), 2);
    EXPECT_EQ((*an->immeds())[0], immed(0x40000005u));
    EXPECT_EQ((*an->immeds())[1], immed(32));
    delete an;
    delete d;
    write_scope = nullptr;
}

// The whole file as bytes, read in binary mode so that nothing is translated. A file that cannot
// be opened gives an empty string.
static std::string file_bytes(const std::string &name)
{
    std::ifstream f(name, std::ios::binary);
    std::ostringstream all;
    all << f.rdbuf();
    return all.str();
}

// A table writes its records straight, without building the marks and
// annotations they stand for: each symbol's record is the bytes of its
// annotation, and the whole record is the bytes of the marks read back
// from it (shapes: a plain variable, one with children, a child, a
// procedure, a label, parameters, annotations on a symbol and the table).
TEST_F(SymtabTest, TablesWriteTheBytesOfTheirMarks)
{
    var_sym *root = fs->new_var(type_signed, "root");
    var_sym *big = fs->new_var(type_s64, "big");
    var_sym *lo = big->build_child(0, type_s32, "lo");
    big->build_child(32, type_s32, "hi");
    func_type *ft = (func_type *)gs->install_type(new func_type(type_signed));
    proc_sym *p = fs->new_proc(ft, src_fortran, "p");
    p->append_annote(k_multi_init, new immed_list(immed("note")));
    fs->append_annote(k_history, new immed_list(immed("made by a test")));
    proc_symtab *ps = new_proc_table("p");
    label_sym *l = ps->new_label("l");
    var_sym *x = ps->new_var(type_signed, "x");
    var_sym *y = ps->new_var(type_double, "y");
    for (var_sym *v : {x, y}) {
        v->set_param();
        ps->params()->append(v);
    }
    ps->next_instr_num();
    gs->number_globals();
    fs->number_globals();
    ps->number_locals();

    std::string marks_path = path + ".marks";
    // The innermost of the tables involved: from ps the symbols of the procedure, the file and the
    // global table can all be seen.
    write_scope = ps;
    sym_node *records[] = {root, big, lo, p, l, x};
    for (sym_node *s : records) {
        {
            out_stream os(path.c_str());
            os.open();
            s->write_record(&os);
        }
        {
            out_stream os(marks_path.c_str());
            os.open();
            annote *an = s->cvt_to_annote();
            an->write(&os);
            delete an;
        }
        EXPECT_EQ(file_bytes(path), file_bytes(marks_path)) << s->name();
    }

    for (base_symtab *t : {(base_symtab *)fs, (base_symtab *)ps}) {
        write_table(t, t);
        // The bytes are kept in memory because the next line overwrites the same file. read_marks
        // has finished with it before write_marks opens it, since an argument is evaluated before
        // the call.
        std::string straight = file_bytes(path);
        write_marks(read_marks(t), t);
        EXPECT_EQ(straight, file_bytes(path)) << t->name();
    }
    // TearDown removes only `path`, so the second file is removed here.
    remove(marks_path.c_str());
}

TEST_F(SymtabTest, PrintedForms)
{
    proc_symtab *ps = new_proc_table("p");
    var_sym *x = ps->new_var(type_signed, "x");
    x->set_addr_taken();
    ps->number_locals();
    // The second argument is the depth, and each step indents by two spaces: depth 1 gives two
    // here, and depth 2 gives four for the block table below.
    std::string s = printed([&](FILE *f) { x->print_full(f, 1); });
    EXPECT_EQ(s, "  s:p1: `x' var_sym with t:g" +
                     std::to_string(type_signed->type_id()) +
                     "; addr_taken \n");
    std::string t = printed([&](FILE *f) { ps->print(f, 0); });
    EXPECT_EQ(t.substr(0, t.find("Symbols:")),
              "Procedure symbol table: `p'\n  Types:\n    <None>\n  ");
    EXPECT_NE(t.find("  Definitions:\n    <None>\n  Annotations:\n    <None>\n"
                     "  Parameters:\n    <None>\n"),
              std::string::npos);
    block_symtab *anon = new block_symtab(nullptr);
    ps->add_child(anon);
    std::string a = printed([&](FILE *f) { anon->print(f, 2); });
    EXPECT_EQ(a.substr(0, a.find('\n') + 1), "    Block symbol table: <None>\n");
}

// A procedure table cloned beside itself: every local has a counterpart
// with mapped types, trees, definitions and parameters; a type that can be
// shared moves to the enclosing scope instead of being copied.
TEST_F(SymtabTest, CloningAProcedureTable)
{
    proc_symtab *ps = new_proc_table("p");
    var_sym *n = ps->new_var(type_signed, "n");
    type_node *shared = ps->install_type(new ptr_type(type_s32));
    type_node *vla = ps->install_type(
        new array_type(type_s32, array_bound(0), array_bound(n)));
    var_sym *x = ps->new_var(shared, "x");
    ps->new_var(vla, "buf");
    var_sym *whole = ps->new_var(type_s64, "whole");
    var_sym *hi = whole->build_child(32, type_s32, "hi");
    var_sym *stat = ps->new_var(type_signed, "stat");
    var_def *d = ps->define_var(stat, 32);
    d->append_annote(k_repeat_init, new immed_list(immed(x, 0)));
    n->set_param();
    ps->params()->append(n);
    var_sym *outside = fs->new_var(type_signed, "outside");
    ps->append_annote(k_multi_init, new immed_list(immed(outside, 0)));

    // The record of what was replaced by what. It has to be kept after the call, because later
    // questions about a counterpart are answered from it.
    replacements r;
    base_symtab *c = ps->clone_helper(&r, FALSE);
    ASSERT_TRUE(c->is_proc());
    EXPECT_EQ(c->name(), in("p0"));
    EXPECT_EQ(c->parent(), fs);
    EXPECT_EQ(r.oldtabs.count(), 1);
    EXPECT_EQ(r.newtabs.head()->contents, c);

    var_sym *n2 = c->lookup_var("n", FALSE);
    var_sym *x2 = c->lookup_var("x", FALSE);
    var_sym *buf2 = c->lookup_var("buf", FALSE);
    var_sym *whole2 = c->lookup_var("whole", FALSE);
    var_sym *hi2 = c->lookup_var("hi", FALSE);
    var_sym *stat2 = c->lookup_var("stat", FALSE);
    ASSERT_TRUE(n2 && x2 && buf2 && whole2 && hi2 && stat2);
    EXPECT_NE(x2, x);
    // With the same record a second request returns the counterpart made before and no further
    // copy. A symbol from outside the cloned table has no counterpart and stands for itself.
    EXPECT_EQ(x->clone_helper(&r), x2);
    EXPECT_EQ(outside->clone_helper(&r), outside);

    EXPECT_EQ(shared->parent(), fs);  // moved, not copied
    EXPECT_EQ(x2->type(), shared);
    array_type *vla2 = (array_type *)buf2->type();
    EXPECT_NE(vla2, vla);
    EXPECT_EQ(vla2->parent(), c);
    EXPECT_EQ(vla2->upper_bound().variable(), n2);
    EXPECT_EQ(hi2->parent_var(), whole2);
    EXPECT_EQ(hi2->offset(), 32);
    EXPECT_EQ(hi->parent_var(), whole);

    var_def *d2 = c->lookup_var_def(stat2);
    ASSERT_NE(d2, nullptr);
    EXPECT_EQ(d2->alignment(), 32);
    EXPECT_TRUE(stat2->has_var_def());
    EXPECT_EQ(ps->lookup_var_def(stat), d);
    immed_list *init = (immed_list *)d2->peek_annote(k_repeat_init);
    ASSERT_NE(init, nullptr);
    // Symbols named in annotations are mapped as well: the local x becomes the clone's x2, while
    // the file variable `outside` in the table's own annotation stays as it is.
    EXPECT_EQ((*init)[0], immed(x2, 0));

    ASSERT_EQ(((proc_symtab *)c)->params()->count(), 1);
    EXPECT_EQ(((proc_symtab *)c)->params()->head()->contents, n2);
    immed_list *note = (immed_list *)c->peek_annote(k_multi_init);
    ASSERT_NE(note, nullptr);
    EXPECT_EQ((*note)[0], immed(outside, 0));

    // A second clone takes the next free name.
    replacements r2;
    EXPECT_EQ(ps->clone_helper(&r2, FALSE)->name(), in("p1"));
}

// ---------------------------------------------------------- bad records

// The two marks that end a table record, as a writer with ints of `width`
// bytes (in this host's byte order) puts them in a file of its own.
bool host_is_big_endian()
{
    // The first byte in memory of an int with value 1 is 1 on a little-endian host and 0 on a
    // big-endian one.
    int one = 1;
    return *reinterpret_cast<char *>(&one) != 1;
}

std::string counter_marks_file(unsigned width, unsigned next_id)
{
    std::string b;
    auto integer = [&](long long v) {
        for (unsigned k = 0; k < width; k++) {
            // Picks the byte to write next, the lowest first on a little-endian host and the
            // highest first otherwise. With width 2, 16386 (0x4002) becomes 02 40 or 40 02. A
            // shift of 64 or more would be undefined, so bytes beyond the value's own width are
            // written as zero.
            unsigned shift = 8 * (host_is_big_endian() ? width - 1 - k : k);
            b.push_back((char)(shift < 64 ? (unsigned long long)v >> shift : 0));
        }
    };
    auto str = [&](const std::string &t) {
        integer((long long)t.size() + 1);
        b += t;
        b.push_back('\0');
        // The stored length counts the final zero but not the padding. "1.1.1" has length 6: with
        // width 4 two spaces follow to make 8 bytes, with width 2 none are needed.
        for (size_t n = t.size() + 1; n % width != 0; n++) b.push_back(' ');
    };
    b += host_is_big_endian() ? "Pigs" : "sgiP";
    // The length 3 is given explicitly, because a string built from a bare literal would stop at
    // its first zero byte and be empty.
    b += std::string("\0\0\0", 3) + (char)width;
    str("1.1.1");
    str("1.1.2");
    auto mark_head = [&](int annotes) {
        b.push_back((char)io_mrk);
        integer(type_void->type_id());
        integer(0);
        b += std::string(3, '\0');
        integer(annotes);
    };
    mark_head(4);
    integer(-1);
    str("!base_symtab!");
    integer(0);
    // A negative number introduces a text that appears for the first time, and the numbers count
    // on. "!base_symtab!" has used 1, so the counters continue with -2, -3 and -4.
    int slot = 2;
    for (const char *counter : {"!next_sym_id!", "!next_type_id!", "!var_counter!"}) {
        integer(-slot++);
        str(counter);
        integer(1);
        b.push_back('i');
        integer(counter[6] == 'c' ? 0 : next_id);
    }
    mark_head(0);
    return b;
}

// A writer whose ints are too narrow for the usual ID ranges numbers its
// tables within its own width; only a file whose ints can hold the ranges
// has them checked.
TEST_F(SymtabTest, CounterRangesAreCheckedWhereTheIntWidthHoldsThem)
{
    for (unsigned width : {2u, 4u}) {
        SCOPED_TRACE(width);
        {
            std::ofstream out(path, std::ios::binary);
            out << counter_marks_file(width, 16386);
        }
        file_symtab *back = new file_symtab("back.c", nullptr);
        gs->add_child(back);
        // Two bytes cannot hold 0x40000001, the first ID of the file range, so 16386 is accepted
        // and becomes the next symbol's ID. Four bytes can hold it, and then the same number lies
        // below the range and the reader stops.
        if (width == 2) {
            read_table(back);
            var_sym *x = back->new_var(type_signed, "x");
            back->number_globals();
            EXPECT_EQ(x->sym_id(), 16386u);
        } else {
            EXPECT_EXIT(read_table(back), ::testing::ExitedWithCode(1),
                        lit("symbol table `back.c' has next symbol ID 16386 outside its ID range"));
        }
    }
}

using SymtabDeathTest = SymtabTest;

TEST_F(SymtabDeathTest, UnknownSymbolKindNamesTheFile)
{
    // Kept across runs of this test in one process, so the annotation is registered only once.
    // Because it is registered, the annotation itself can be read, and the refusal comes from the
    // step that looks for a known kind of symbol.
    static char *bogus = nullptr;
    if (bogus == nullptr) {
        register_annote(new annote_def("!bogussym!", TRUE));
        bogus = in("!bogussym!");
    }
    std::vector<instruction *> marks;
    instruction *m = mark();
    add(m, k_symbols);
    add(m, bogus, ids({immed(0x40000001u), immed("x"), immed(0)}));
    marks.push_back(m);
    end_marks(marks, 0x40000001u);
    write_marks(marks, fs);
    file_symtab *back = new file_symtab("back.c", nullptr);
    gs->add_child(back);
    EXPECT_EXIT(read_table(back), ::testing::ExitedWithCode(1),
                lit("scan_sym_from_annote: unknown symbol kind \"!bogussym!\"") +
                    ".*" + lit(path));
}

// Each case is a symbols mark (and optionally a definitions mark) that must
// be refused with a fatal error naming the file.
TEST_F(SymtabDeathTest, MalformedSymbolRecords)
{
    unsigned ti = type_signed->type_id();
    unsigned A = 0x40000001u, B = 0x40000002u;
    struct bad_case {
        const char *what;
        // One inner vector per variable record, in the order ID, name, flags, type ID, then
        // optionally the child count, the child IDs, the parent ID and the offset. In "parent
        // loop" the first record gives a one child, B, and the parent B, while the second says the
        // same of b and A.
        std::vector<std::vector<immed>> vars;
        // Variable ID and alignment; when empty, no definitions mark is written.
        std::vector<immed> def;
        std::string message;  // followed by the file name, unless empty
        // Used when `message` is empty, for an error whose text does not have to be followed by
        // the file's name.
        std::string exact = "";
    } cases[] = {
        {"child ID unknown",
         {{immed(A), immed("a"), immed(0), immed(ti), immed(1u), immed(99u)}},
         {},
         "variable a names unknown child ID 99"},
        {"type ID unknown",
         {{immed(A), immed("a"), immed(0), immed(12345u)}},
         {},
         "",
         "unknown type id 12345 for symbol a"},
        {"parent loop",
         {{immed(A), immed("a"), immed(0), immed(ti), immed(1u), immed(B),
           immed(B), immed(0)},
          {immed(B), immed("b"), immed(0), immed(ti), immed(1u), immed(A),
           immed(A), immed(0)}},
         {},
         "is its own ancestor"},
        {"child that names another parent",
         {{immed(A), immed("a"), immed(0), immed(ti), immed(1u), immed(B)},
          {immed(B), immed("b"), immed(0), immed(ti)}},
         {},
         "variable `a' lists `b' as a child"},
        {"duplicate ID",
         {{immed(A), immed("a"), immed(0), immed(ti)},
          {immed(A), immed("b"), immed(0), immed(ti)}},
         {},
         "symbol record with ID 1073741825: the ID is used twice"},
        {"truncated record",
         {{immed(A), immed("a")}},
         {},
         "record \"!varsym!\" ends before its flags"},
        {"name that is not a string",
         {{immed(A), immed(7), immed(0), immed(ti)}},
         {},
         "record \"!varsym!\" has a name that is not a string"},
        {"definition of an unknown variable",
         {{immed(A), immed("a"), immed(0), immed(ti)}},
         {immed(77u), immed(32)},
         "variable definition names unknown variable ID 77"},
    };
    for (bad_case &c : cases) {
        std::vector<instruction *> marks;
        instruction *m = mark();
        add(m, k_symbols);
        for (auto &v : c.vars) add(m, k_varsym, ids(v));
        marks.push_back(m);
        // The definitions mark goes between the symbols mark and the counters, since the counters
        // start the end of the record.
        if (!c.def.empty()) {
            instruction *dm = mark();
            add(dm, k_var_defs);
            add(dm, k_var_def, ids(c.def));
            marks.push_back(dm);
        }
        end_marks(marks, A);
        write_marks(marks, fs);
        file_symtab *back = new file_symtab("back.c", nullptr);
        gs->add_child(back);
        std::string expected = c.message.empty()
                                   ? lit(c.exact)
                                   : lit(c.message) + ".*" + lit(path);
        EXPECT_EXIT(read_table(back), ::testing::ExitedWithCode(1), expected)
            << c.what;
        // The failing read runs in a child process, so here the table is still as it was created.
        // Detaching and deleting it lets each case start from the same state.
        gs->remove_child(back);
        delete back;
    }
}

TEST_F(SymtabDeathTest, UnknownReferencedSymbolNamesTheFile)
{
    {
        out_stream os(path.c_str());
        os.open();
        // A bare number in place of a table record: sym_node::read takes an ID from the stream and
        // looks it up from fs outwards. No table on that path has a symbol 12345.
        os.write_int(12345);
    }
    in_stream is(path.c_str());
    is.open();
    EXPECT_EXIT(sym_node::read(&is, fs), ::testing::ExitedWithCode(1),
                lit("sym_node::read - unknown sym_node id: 12345") + ".*" +
                    lit(path));
}

TEST_F(SymtabDeathTest, ParameterOutOfOrder)
{
    proc_symtab *ps = new_proc_table("p");
    var_sym *x = ps->new_var(type_signed, "x");
    var_sym *y = ps->new_var(type_signed, "y");
    ps->number_locals();
    write_scope = ps;
    {
        out_stream os(path.c_str());
        os.open();
        // Writes everything up to the procedure's own mark in the regular way, so that the
        // hand-made mark after it is the only irregular part.
        ps->block_symtab::write(&os);
        instruction *m = mark();
        add(m, k_proc_symtab);
        add(m, k_next_inum, new immed_list(immed(1u)));
        add(m, k_param, new immed_list(immed(0u), immed(x, 0)));
        // Each parameter carries its position. After 0 the reader expects 1, so this 2 stops it.
        add(m, k_param, new immed_list(immed(2u), immed(y, 0)));
        m->write(&os);
        delete m;
    }
    write_scope = nullptr;
    proc_symtab *back = new_proc_table("p");
    EXPECT_DEATH(read_table(back), "parameter out-of-order");
}

TEST_F(SymtabDeathTest, MissingCountersMark)
{
    std::vector<instruction *> marks;
    // Neither mark has annotations, so the reader finds nothing where the counters are due. The
    // file is otherwise well formed.
    marks.push_back(mark());
    marks.push_back(mark());
    write_marks(marks, fs);
    file_symtab *back = new file_symtab("back.c", nullptr);
    gs->add_child(back);
    EXPECT_DEATH(read_table(back),
                 lit("base_symtab::read - missing base symtab mark"));
}

TEST_F(SymtabDeathTest, RecordCutShort)
{
    std::vector<instruction *> marks;
    instruction *m = mark();
    add(m, k_symbols);
    add(m, k_varsym, ids({immed(0x40000001u), immed("a"), immed(0),
                          immed(type_signed->type_id())}));
    marks.push_back(m);
    // end_marks is left out on purpose: the symbols are complete, but the counters that must
    // follow them are missing.
    write_marks(marks, fs);
    {
        // The end of sequence where the next mark is expected.
        std::ofstream out(path, std::ios::binary | std::ios::app);
        out.put(0);
    }
    file_symtab *back = new file_symtab("back.c", nullptr);
    gs->add_child(back);
    EXPECT_EXIT(read_table(back), ::testing::ExitedWithCode(1),
                lit("symbol table record of `back.c' ends early") + ".*" +
                    lit(path));
}

TEST_F(SymtabDeathTest, NumberingAndMembershipAssertions)
{
    proc_symtab *ps = new_proc_table("p");
    var_sym *v = new var_sym(type_signed, "v");
    // The statement runs in a child process, so ps is unchanged afterwards and v can still be
    // added to it.
    EXPECT_DEATH(ps->remove_sym(v),
                 lit("base_symtab::remove_sym - symbol not in list"));
    ps->add_sym(v);
    EXPECT_DEATH(fs->add_sym(v), "already in a table");
    // A symbol given by hand the ID that numbering would hand out next.
    var_sym *w = ps->new_var(type_signed, "w");
    // The table's index and the ID stored in the symbol are separate, so giving an ID by hand
    // takes both calls. The index is told first, while the symbol still has its old ID.
    ps->register_sym_id_change(w, 0x60000001u);
    ps->set_sym_id(w, 0x60000001u);
    EXPECT_EQ(ps->lookup_sym_id(0x60000001u), w);
    // v was added before w and still has no ID, so numbering would give it the first one of the
    // range, 0x60000001. The index already has w there, and the call aborts before two symbols
    // share an ID.
    EXPECT_DEATH(ps->number_locals(),
                 lit("block_symtab::number_locals - ID already used"));
    EXPECT_DEATH(ps->lookup_sym(nullptr, SYM_VAR), lit("name != NULL"));
}

}  // namespace
