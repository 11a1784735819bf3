// Symbols: variable trees (offsets, overlap, properties shared through the
// root, detaching and replacing children, adding and removing whole trees),
// the storage properties, copies, printed forms, the checks on writing
// references, and the life cycle of procedure bodies through a file set.
#include <gtest/gtest.h>

#include <string>

#include "fileset_fixture.h"
#include "vorl/symaddr.h"
#include "vorl/vardef.h"

using namespace vorl_files;

namespace {

// Three nested tables, gs over fs over ps, rebuilt for each test. TearDown deletes gs alone, so
// the tables and symbols still below it go with it.
class SymbolsTest : public ::testing::Test {
protected:
    global_symtab *gs = nullptr;
    file_symtab *fs = nullptr;
    proc_symtab *ps = nullptr;

    void SetUp() override
    {
        start_library();
        // The scope is a global that outlives a test, so it is cleared here and again before the
        // tables it may point to are deleted.
        write_scope = nullptr;
        gs = new global_symtab("globals");
        gs->predefine_types();
        fs = new file_symtab("f.c", nullptr);
        gs->add_child(fs);
        ps = new proc_symtab("p");
        fs->add_child(ps);
    }
    void TearDown() override
    {
        write_scope = nullptr;
        delete gs;
    }
};

// Offsets are in bits. whole covers 0..63, lo 0..31, hi 32..63 and all 0..63; byte starts 8 bits
// into hi and so covers 40..47 of whole.
TEST_F(SymbolsTest, OffsetsAndOverlaps)
{
    var_sym *whole = ps->new_var(type_s64, "whole");
    var_sym *lo = whole->build_child(0, type_s32, "lo");
    var_sym *hi = whole->build_child(32, type_s32, "hi");
    var_sym *all = whole->build_child(0, type_s64, "all");
    var_sym *byte = hi->build_child(8, type_s8, "byte");
    var_sym *other = ps->new_var(type_s64, "other");

    // lo ends where hi starts, and ranges that merely touch do not overlap.
    EXPECT_FALSE(lo->overlaps(hi));
    EXPECT_FALSE(hi->overlaps(lo));
    EXPECT_TRUE(all->overlaps(lo));
    EXPECT_TRUE(all->overlaps(hi));
    EXPECT_TRUE(hi->overlaps(hi));
    EXPECT_TRUE(byte->overlaps(hi));
    EXPECT_FALSE(byte->overlaps(lo));
    // Both are 64 bits at offset 0, but overlap is a question within one tree and these have
    // different roots.
    EXPECT_FALSE(whole->overlaps(other));

    EXPECT_EQ(byte->root_ancestor(), whole);
    // The offsets are summed on the way up: 8 in hi plus 32 for hi in whole gives 40.
    EXPECT_EQ(byte->root_offset(), 40);
    EXPECT_EQ(whole->root_offset(), 0);
    EXPECT_EQ(whole->num_children(), 3u);
    EXPECT_EQ(whole->child_var(1), hi);
    EXPECT_EQ(lo->child_var(0), nullptr);
    EXPECT_EQ(whole->find_child(32, type_s32), hi);
    // lo also starts at 0, so the type has to decide; the offset alone is not enough, and 32 with
    // type_s64 below finds nothing.
    EXPECT_EQ(whole->find_child(0, type_s64), all);
    EXPECT_EQ(whole->find_child(32, type_s64), nullptr);
    // Children built from a variable in a table join that table.
    EXPECT_EQ(byte->parent(), ps);
    EXPECT_EQ(ps->lookup_var("byte", FALSE), byte);
}

TEST_F(SymbolsTest, TreePropertiesLiveOnTheRoot)
{
    var_sym *whole = fs->new_var(type_s64, "whole");
    var_sym *lo = whole->build_child(0, type_s32, "lo");
    var_sym *hi = whole->build_child(32, type_s32, "hi");

    // The flag is set through one child, read at the root and the other child, and cleared through
    // that other child, so there is one copy for the tree.
    lo->set_addr_taken();
    EXPECT_TRUE(whole->is_addr_taken());
    EXPECT_TRUE(hi->is_addr_taken());
    hi->reset_addr_taken();
    EXPECT_FALSE(lo->is_addr_taken());

    EXPECT_TRUE(lo->is_extern());  // a global variable without definition
    // One definition on the root changes the storage class seen through both children.
    fs->define_var(whole, 64);
    EXPECT_FALSE(lo->is_extern());
    EXPECT_TRUE(hi->is_static());
    EXPECT_FALSE(hi->is_auto());
    EXPECT_TRUE(hi->is_spilled());
    // The register bit takes the tree out of static storage even though whole still has its
    // definition.
    hi->set_reg();
    EXPECT_TRUE(whole->is_reg());
    EXPECT_FALSE(lo->is_static());

    // A detached child keeps the tree's properties as its own.
    whole->set_addr_taken();
    // hi held offset 32 in whole; on its own it is a root, so its offset falls to 0 while the
    // flags are taken over from the old root.
    whole->remove_child(hi);
    EXPECT_EQ(hi->parent_var(), nullptr);
    EXPECT_EQ(hi->offset(), 0);
    EXPECT_TRUE(hi->is_addr_taken());
    EXPECT_TRUE(hi->is_reg());
    EXPECT_FALSE(hi->is_extern());
    EXPECT_EQ(whole->num_children(), 1u);
    hi->reset_addr_taken();
    EXPECT_TRUE(whole->is_addr_taken());

    // Replacing takes the old child's place and offset.
    var_sym *lo2 = fs->new_var(type_s32, "lo2");
    // lo leaves as hi did, so it too carries the register bit away with it.
    whole->replace_child(0, lo2);
    EXPECT_EQ(whole->child_var(0), lo2);
    EXPECT_EQ(lo2->offset(), 0);
    EXPECT_EQ(lo2->parent_var(), whole);
    EXPECT_EQ(lo->parent_var(), nullptr);
    EXPECT_TRUE(lo->is_reg());
}

TEST_F(SymbolsTest, StorageProperties)
{
    struct_type *st = new struct_type(TYPE_STRUCT, 64, "s", 0);
    ps->install_type(st);
    var_sym *local = ps->new_var(type_signed, "local");
    var_sym *agg = ps->new_var(st, "agg");
    var_sym *stat = ps->new_var(type_signed, "stat");
    // A definition is what makes a procedure's variable static; local, which has none, stays
    // automatic.
    ps->define_var(stat, 32);
    var_sym *glob = gs->new_var(type_signed, "glob");

    EXPECT_TRUE(local->is_auto());
    EXPECT_FALSE(local->is_spilled());
    EXPECT_TRUE(agg->is_spilled());  // not scalar
    EXPECT_TRUE(stat->is_static());
    EXPECT_TRUE(stat->is_spilled());
    EXPECT_FALSE(glob->is_auto());
    EXPECT_TRUE(glob->is_static());
    // local was not spilled until now: an address needs the variable to be in memory.
    local->set_addr_taken();
    EXPECT_TRUE(local->is_spilled());

    // Clearing the register bit of a variable that is not automatic makes
    // it external.
    stat->set_reg();
    EXPECT_FALSE(stat->is_static());
    EXPECT_FALSE(stat->is_extern());
    stat->reset_reg();
    EXPECT_TRUE(stat->is_extern());

    local->set_param();
    EXPECT_TRUE(local->is_param());
    EXPECT_FALSE(local->is_common_blk_var());
}

TEST_F(SymbolsTest, WholeTreesJoinAndLeaveTables)
{
    var_sym *whole = new var_sym(type_s64, "whole");
    var_sym *lo = whole->build_child(0, type_s32, "lo");
    var_sym *hi = whole->build_child(32, type_s32, "hi");
    EXPECT_EQ(lo->parent(), nullptr);

    hi->add_to_table(fs);  // brings the whole tree, parent first
    ASSERT_EQ(fs->symbols()->count(), 3);
    EXPECT_EQ((*fs->symbols())[0], whole);
    EXPECT_EQ((*fs->symbols())[1], lo);
    EXPECT_EQ((*fs->symbols())[2], hi);
    EXPECT_TRUE(lo->is_extern());

    // One member stands for its whole tree: removing lo empties the table, and the links between
    // parent and children survive it.
    lo->remove_from_table();
    EXPECT_TRUE(fs->symbols()->is_empty());
    EXPECT_EQ(hi->parent(), nullptr);
    EXPECT_EQ(hi->parent_var(), whole);

    // The external mark follows the kind of table: set on entering the file table, dropped on
    // entering a procedure's.
    whole->add_to_table(ps);
    EXPECT_EQ(ps->symbols()->count(), 3);
    EXPECT_FALSE(hi->is_extern());
}

TEST_F(SymbolsTest, CopiesAndPrintedForms)
{
    func_type *ft = (func_type *)gs->install_type(new func_type(type_signed));
    proc_sym *f = gs->new_proc(ft, src_fortran, "f");
    var_sym *x = ps->new_var(type_signed, "x");
    var_sym *part = x->build_child(8, type_s8, "part");
    label_sym *l = ps->new_label("l");
    x->set_userdef();
    // IDs come first because print_full shows them; f gets g1, and x, part and l get p1, p2 and p3
    // in the order they were made.
    gs->number_globals();
    ps->number_locals();

    // A copy keeps name, type and flags but joins no table and has no ID, so the test must delete
    // it.
    sym_node *xc = x->copy();
    EXPECT_EQ(xc->name(), x->name());
    EXPECT_EQ(((var_sym *)xc)->type(), type_signed);
    EXPECT_TRUE(xc->is_userdef());
    EXPECT_EQ(xc->parent(), nullptr);
    EXPECT_EQ(xc->sym_id(), 0u);
    delete xc;
    sym_node *fc = f->copy();
    EXPECT_EQ(((proc_sym *)fc)->src_lang(), src_fortran);
    EXPECT_EQ(((proc_sym *)fc)->type(), ft);
    delete fc;
    sym_node *lc = l->copy();
    EXPECT_FALSE(lc->is_extern());
    delete lc;

    // A variable prints as its table's chain name, a dot and the path from the root with slashes;
    // labels and procedures carry a letter prefix.
    EXPECT_EQ(printed([&](FILE *fp) { part->print(fp); }), "p.x/part");
    EXPECT_EQ(printed([&](FILE *fp) { l->print(fp); }), "L:p.l");
    EXPECT_EQ(printed([&](FILE *fp) { f->print(fp); }), "P:f");
    EXPECT_EQ(printed([&](FILE *fp) { sym_addr(x, 64).print(fp); }),
              "<p.x,64>");

    // Type IDs are read at run time, so the expected text does not depend on how many types are
    // predefined.
    std::string t = "t:g" + std::to_string(type_signed->type_id());
    std::string fts = "t:g" + std::to_string(ft->type_id());
    EXPECT_EQ(printed([&](FILE *fp) { f->print_full(fp, 0); }),
              "s:g1: `f' proc_sym of " + fts + "; Fortran extern \n");
    EXPECT_EQ(printed([&](FILE *fp) { part->print_full(fp, 0); }),
              "s:p2: `part' var_sym with t:g" +
                  std::to_string(type_s8->type_id()) +
                  " at offset 8 in p.x; \n");
    EXPECT_EQ(printed([&](FILE *fp) { x->print_full(fp, 0); }),
              "s:p1: `x' var_sym with " + t + "; userdef \n");
    EXPECT_EQ(printed([&](FILE *fp) { l->print_full(fp, 0); }),
              "s:p3: `l' label_sym \n");
}

using SymbolsDeathTest = SymbolsTest;

// An EXPECT_DEATH statement runs in a child process, so the objects here are unchanged by the
// refused calls and serve the next check.
TEST_F(SymbolsDeathTest, VariableTreeAssertions)
{
    var_sym *whole = fs->new_var(type_s64, "whole");
    var_sym *defd = fs->new_var(type_s32, "defd");
    fs->define_var(defd, 32);
    EXPECT_DEATH(whole->add_child(defd, 0),
                 lit("var_sym::add_child - child variable 'defd' is not "
                     "allowed to have its own var_def"));
    var_sym *prm = ps->new_var(type_s32, "prm");
    prm->set_param();
    var_sym *local = ps->new_var(type_s64, "local");
    EXPECT_DEATH(local->add_child(prm, 0),
                 lit("var_sym::add_child - child variable 'prm' is not "
                     "allowed to be a parameter"));
    EXPECT_DEATH(whole->set_param(),
                 lit("var_sym::set_param - variable 'whole' is not auto"));
    var_sym *sub = local->build_child(0, type_s32, "sub");
    EXPECT_DEATH(sub->set_param(),
                 lit("var_sym::set_param - sub-variable 'sub' may not be a "
                     "parameter"));
    EXPECT_DEATH(ps->define_var(sub, 32),
                 lit("var_sym::set_has_def - sub-variable is not allowed to "
                     "have its own var_def"));
    EXPECT_DEATH(local->definition(),
                 lit("var_sym::definition - variable 'local' not defined"));
    EXPECT_DEATH(whole->remove_child(sub),
                 lit("old_child->parent_var() == this"));
    // sub already lies below local, so the link would close a loop and walks to the root would not
    // end.
    EXPECT_DEATH(sub->add_child(local, 0), "would become its own ancestor");
}

TEST_F(SymbolsDeathTest, ReferenceChecks)
{
    var_sym *x = ps->new_var(type_signed, "x");
    proc_symtab *other = new proc_symtab("q");
    fs->add_child(other);
    var_sym *y = other->new_var(type_signed, "y");
    ps->number_locals();
    other->number_locals();
    // z is made after the numbering, so its ID is still 0.
    var_sym *unnumbered = ps->new_var(type_signed, "z");
    std::string path = test_path(".vorl");
    out_stream os(path.c_str());
    os.open();

    EXPECT_DEATH(x->write(&os), lit("write_scope != NULL"));
    write_scope = ps;
    // Scopes are searched outwards from ps; q is its sibling, so y cannot be reached from there.
    EXPECT_DEATH(y->write(&os),
                 lit("attempt to write reference to symbol `y' used outside "
                     "its scope"));
    EXPECT_DEATH(unnumbered->write(&os),
                 lit("attempt to write reference to symbol `z' with no "
                     "sym_id"));
    write_scope = nullptr;
    remove(path.c_str());
}

// read_proc, write_proc and flush_proc through a real file set.
TEST_F(SymbolsDeathTest, ProcedureBodyLifeCycle)
{
    std::string path = test_path(".vorl");
    {
        program_writer pw(path);
        proc_sym *p = pw.proc("main", true);
        func_type *ft = p->type();
        // A procedure with no body, for the reading half below.
        pw.globs->new_proc(ft, src_c, "declared");
        EXPECT_TRUE(p->is_in_memory());
        EXPECT_FALSE(p->is_readable());
        EXPECT_DEATH(p->write_proc(nullptr),
                     lit("proc_sym::write_proc - output file parameter is "
                         "NULL"));
        pw.write_all();
        EXPECT_TRUE(p->is_written());
        EXPECT_FALSE(p->is_readable());
        EXPECT_FALSE(p->is_in_memory());
        EXPECT_EQ(p->file(), pw.fse);
        EXPECT_FALSE(p->is_extern());
        EXPECT_GT(p->file_offset(), 0);
        // Writing the body leaves this annotation on the file entry: the procedure, then the
        // offset of its body in the file.
        immed_list *where = (immed_list *)pw.fse->peek_annote(k_proc_in_file);
        ASSERT_NE(where, nullptr);
        EXPECT_EQ((*where)[0], immed(p, 0));
        EXPECT_EQ((*where)[1], immed(p->file_offset()));
        // The second write must end with exit code 1 exactly, whereas EXPECT_DEATH accepts other
        // abnormal ends too.
        EXPECT_EXIT(p->write_proc(pw.fse), ::testing::ExitedWithCode(1),
                    lit("Attempt to write proc main more than once"));
        EXPECT_DEATH(p->read_proc(),
                     lit("read_proc - procedure main already written out"));
        pw.finish();
    }

    new_file_set();
    file_set_entry *e = fileset->add_file(path.c_str(), nullptr);
    proc_sym *main_p = fileset->globals()->lookup_proc("main");
    proc_sym *decl = fileset->globals()->lookup_proc("declared");
    ASSERT_NE(main_p, nullptr);
    ASSERT_NE(decl, nullptr);
    EXPECT_TRUE(main_p->is_readable());
    EXPECT_EQ(main_p->file(), e);
    EXPECT_FALSE(decl->is_readable());
    decl->read_proc();  // no body in any file: nothing happens
    EXPECT_EQ(decl->block(), nullptr);

    main_p->read_proc();
    ASSERT_TRUE(main_p->is_in_memory());
    EXPECT_EQ(main_p->block()->proc(), main_p);
    // The body's table is hung below the file's table, which is how its symbols reach file and
    // global scope.
    EXPECT_EQ(main_p->block()->proc_syms()->parent(), e->symtab());
    EXPECT_DEATH(main_p->read_proc(),
                 lit("read_proc - procedure main already in memory"));
    main_p->flush_proc();
    EXPECT_FALSE(main_p->is_in_memory());
    EXPECT_TRUE(main_p->is_readable());
    main_p->read_proc();  // a flushed body that was never written comes back
    EXPECT_TRUE(main_p->is_in_memory());
    end_file_set();  // deletes the body still in memory with its tables
    remove(path.c_str());
}

}  // namespace
