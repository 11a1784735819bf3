// Copying code into another scope: a whole procedure body into a new
// procedure table, written and read back beside its original; code of one
// procedure cloned into another's table (symbols, types, definitions and
// labels the destination cannot see get counterparts there); operands,
// instructions, nodes and lists; mapping through a replacement record; the
// checks of resolution.
#include "fileset_fixture.h"

#include "renumber.h"

using namespace vorl_files;
using vorl_text::renumbered;
using vorl_text::replaced;

namespace {

tree_instr *node(instruction *i) { return new tree_instr(i); }
// The cast is unchecked, so callers must already know that the node holds an instruction. The
// tests below cast loop and block nodes themselves instead of passing them here.
instruction *instr_of(tree_node *t) { return ((tree_instr *)t)->instr(); }

// --------------------------------------------- a procedure into a new table

// The body of each procedure of a file, as the library prints it.
std::map<std::string, std::string> bodies(const std::string &path)
{
    // The printed text is copied into strings while each body is loaded, so the map stays usable
    // after the procedures are flushed and the file set is ended. Keys are procedure names, so two
    // procedures of one name would leave just the later text.
    std::map<std::string, std::string> result;
    new_file_set();
    file_set_entry *e = fileset->add_file(path.c_str(), nullptr);
    e->reset_proc_iter();
    while (proc_sym *ps = e->next_proc()) {
        ps->read_proc(FALSE, FALSE);
        result[ps->name()] = printed([&](FILE *fp) { ps->block()->print(fp, 0); });
        ps->flush_proc();
    }
    end_file_set();
    return result;
}

TEST(Cloning, ProcedureBodyIntoANewTableIsWrittenBesideItsOriginal)
{
    std::string path = test_path(".vorl");
    program_writer w(path);
    proc_sym *orig = w.proc("orig", true);
    proc_symtab *pst = program_writer::locals(orig);
    tree_node_list *b = program_writer::body(orig);

    // A parameter is recorded twice: as a flag on the symbol and as an entry in the table's
    // parameter list. The copy has to rebuild the list with its own symbol, which is checked
    // through cst->params() below.
    var_sym *n = pst->new_var(type_signed, "n");
    n->set_param();
    pst->params()->append(n);
    var_sym *a = pst->new_var(type_signed, "a");
    // A local type that needs nothing local can move out to a shared
    // table; one bounded by a local variable has to be copied.
    type_node *ten = pst->install_type(
        new array_type(type_signed, array_bound(0), array_bound(9)));
    type_node *vla = pst->install_type(
        new array_type(type_signed, array_bound(0), array_bound(n)));
    var_sym *fixed = pst->new_var(ten, "fixed");
    var_sym *buf = pst->new_var(vla, "buf");
    // The 64-bit type is installed in the global table, so it needs no copy. The child hi begins
    // at bit 32 of whole, so copying hi must also link it to the copy of whole, not to the
    // original.
    var_sym *whole = pst->new_var(w.globs->install_type(new base_type(TYPE_INT, 64, TRUE)),
                                  "whole");
    var_sym *hi = whole->build_child(32, type_signed, "hi");
    var_sym *s = pst->new_var(type_signed, "s");
    pst->define_var(s, 32);
    var_sym *g = w.file_var(type_signed, "g", true);
    // The annotation names one symbol of each sort: s is local and needs a counterpart, while g
    // belongs to the file and must stay the same symbol in the copy.
    a->append_annote(note_name(), new immed_list(immed(s, 0), immed(g, 0)));
    label_sym *L = pst->new_label("L");
    label_sym *top = pst->new_label("top"), *cont = pst->new_label("cont"),
              *brk = pst->new_label("brk");

    // The checks below pick nodes by position in this list: the constant k is 3, its use 4, the
    // loop 7, the block 8, the label 9 and the jump 10. A node added in between shifts those
    // indices.
    b->append(node(new in_ldc(type_signed, operand(a), immed(1))));
    b->append(node(new in_rrr(io_cpy, type_signed, operand(s), operand(g))));
    b->append(node(new in_rrr(io_cpy, type_signed, operand(hi), operand(a))));
    // k has no destination operand and stands on the list as a node of its own, while the add
    // after it reads k as a source. A clone that mapped just symbols would leave the copied add
    // reading the original k.
    instruction *k = new in_ldc(type_signed, operand(), immed(2));
    b->append(node(k));
    b->append(node(new in_rrr(io_add, type_signed, operand(n), operand(k), operand(n))));
    // One dimension with 32-bit elements, indexed by a. The bound of 10 agrees with ten, whose
    // indices run from 0 to 9. The base address is a constant that names fixed, so a symbol is
    // buried two levels below the store that uses it.
    in_array *elem = new in_array(type_signed->ptr_to(), operand(),
                                  operand(new in_ldc(ten->ptr_to(), operand(), immed(fixed, 0))),
                                  32, 1);
    elem->set_index(0, operand(a));
    elem->set_bound(0, operand(new in_ldc(type_signed, operand(), immed(10))));
    b->append(node(new in_rrr(io_str, type_void, operand(), operand(elem), operand(n))));
    b->append(node(new in_ldc(vla->ptr_to(), operand(), immed(buf, 0))));
    tree_node_list *lbody = new tree_node_list;
    lbody->append(node(new in_rrr(io_add, type_signed, operand(a), operand(a), operand(n))));
    tree_node_list *ltest = new tree_node_list;
    // The test branches back to top while a is less than n, so the loop's label is reached both
    // from the loop node and from an instruction inside its test list.
    ltest->append(node(new in_bj(io_btrue, top,
                                 operand(new in_rrr(io_sl, type_signed, operand(),
                                                    operand(a), operand(n))))));
    b->append(new tree_loop(lbody, ltest, cont, brk, top));
    block_symtab *inner = new block_symtab("inner");
    pst->add_child(inner);
    var_sym *t = inner->new_var(type_signed, "t");
    tree_node_list *ib = new tree_node_list;
    ib->append(node(new in_rrr(io_cpy, type_signed, operand(t), operand(a))));
    b->append(new tree_block(ib, inner));
    b->append(node(new in_lab(L)));
    b->append(node(new in_bj(io_jmp, L)));
    b->append(node(new in_rrr(io_ret, type_void, operand(), operand(a))));
    // The text has to be taken before cloning, because cloning changes the original's table too:
    // the type ten leaves it for the file table.
    std::string before = printed([&](FILE *fp) { orig->block()->print(fp, 0); });

    // The destination is the file table, which is the parent of orig's own table. File and global
    // symbols are visible from there and stay shared; what belongs to pst is not visible and needs
    // a counterpart.
    tree_proc *copy = orig->block()->clone(w.file);
    proc_symtab *cst = copy->proc_syms();
    ASSERT_NE(cst, pst);
    EXPECT_STREQ(cst->name(), "orig0");
    EXPECT_EQ(cst->parent(), w.file);
    // The copied body belongs to no procedure symbol until set_block is called on twin further
    // down.
    EXPECT_EQ(copy->proc(), nullptr);

    // Every local has a counterpart of the same name in the new table.
    ASSERT_EQ(cst->symbols()->count(), pst->symbols()->count());
    // Looking up by name and kind is unambiguous here because cst starts with no symbols of its
    // own. The equal counts checked just before rule out extra symbols that this loop would not
    // notice.
    for (sym_node_list_e *e = pst->symbols()->head(); e != nullptr; e = e->next()) {
        sym_node *old_s = e->contents;
        sym_node *new_s = cst->lookup_sym(old_s->name(), old_s->kind(), FALSE);
        ASSERT_NE(new_s, nullptr) << old_s->name();
        EXPECT_NE(new_s, old_s) << old_s->name();
        EXPECT_EQ(new_s->parent(), cst);
    }
    var_sym *a2 = cst->lookup_var("a", FALSE), *n2 = cst->lookup_var("n", FALSE);
    var_sym *s2 = cst->lookup_var("s", FALSE), *buf2 = cst->lookup_var("buf", FALSE);
    var_sym *hi2 = cst->lookup_var("hi", FALSE), *whole2 = cst->lookup_var("whole", FALSE);
    var_sym *fixed2 = cst->lookup_var("fixed", FALSE);
    EXPECT_EQ(hi2->parent_var(), whole2);
    EXPECT_EQ(hi2->offset(), 32);
    ASSERT_EQ(cst->params()->count(), 1);
    EXPECT_EQ(cst->params()->head()->contents, n2);
    // The flag on the variable and the definition in the table are separate facts, so both are
    // checked. The original's definition must still name s rather than having been handed over to
    // the copy.
    EXPECT_TRUE(s2->has_var_def());
    ASSERT_NE(cst->lookup_var_def(s2), nullptr);
    EXPECT_EQ(cst->lookup_var_def(s2)->alignment(), 32);
    EXPECT_EQ(pst->lookup_var_def(s)->variable(), s);
    immed_list *note2 = (immed_list *)a2->peek_annote(note_name());
    ASSERT_NE(note2, nullptr);
    EXPECT_EQ((*note2)[0], immed(s2, 0));
    EXPECT_EQ((*note2)[1], immed(g, 0));   // visible from both: shared
    // The movable type is shared from the file table; the other is copied
    // with its bound mapped.
    EXPECT_EQ(fixed2->type(), ten);
    EXPECT_EQ(ten->parent(), w.file);
    EXPECT_EQ(fixed->type(), ten);
    // The upper bound of vla is the variable n, which the file table cannot see, so this type
    // could not move out as ten did. The copy is bounded by n2 and the original keeps n.
    array_type *vla2 = (array_type *)buf2->type();
    EXPECT_NE(vla2, vla);
    EXPECT_EQ(vla2->parent(), cst);
    EXPECT_EQ(vla2->upper_bound().variable(), n2);
    EXPECT_EQ(((array_type *)vla)->upper_bound().variable(), n);
    // Labels are new; the nested table has its counterpart.
    tree_loop *loop2 = (tree_loop *)(*copy->body())[7];
    ASSERT_TRUE(loop2->is_loop());
    EXPECT_EQ(loop2->toplab(), cst->lookup_sym("top", SYM_LABEL, FALSE));
    in_lab *lab2 = (in_lab *)instr_of((*copy->body())[9]);
    EXPECT_EQ(lab2->label(), cst->lookup_sym("L", SYM_LABEL, FALSE));
    EXPECT_EQ(((in_bj *)instr_of((*copy->body())[10]))->target(), lab2->label());
    tree_block *blk2 = (tree_block *)(*copy->body())[8];
    ASSERT_TRUE(blk2->is_block());
    EXPECT_NE(blk2->symtab(), inner);
    EXPECT_EQ(blk2->symtab()->parent(), cst);
    var_sym *t2 = blk2->symtab()->lookup_var("t", FALSE);
    ASSERT_NE(t2, nullptr);
    EXPECT_NE(t2, t);
    in_rrr *tcopy = (in_rrr *)instr_of(blk2->body()->head()->contents);
    EXPECT_EQ(tcopy->dst_op(), operand(t2));
    EXPECT_EQ(tcopy->src1_op(), operand(a2));
    // The flat-list reference points at the copied constant.
    EXPECT_EQ(instr_of((*copy->body())[4])->src_op(0), operand(instr_of((*copy->body())[3])));
    // The original code is as it was (its table lost the types that moved).
    std::string after = printed([&](FILE *fp) { orig->block()->print(fp, 0); });
    // The comparison starts at the line holding orig.n and leaves out the table printed ahead of
    // it, which differs once ten has moved. If the line were missing, find would return npos and
    // substr would throw, so the test could not pass by accident.
    const std::string code_start = "      orig.n\n";
    EXPECT_EQ(after.substr(after.find(code_start)), before.substr(before.find(code_start)));

    // The symbol takes the name the copied table was given, orig0. Adding it to w.procs before
    // w.finish() puts it among the procedures of the file, where bodies() then finds it.
    proc_sym *twin = w.globs->new_proc(orig->type(), src_c, "orig0");
    twin->set_block(copy);
    w.procs.push_back(twin);
    w.finish();

    std::map<std::string, std::string> back = bodies(path);
    ASSERT_EQ(back.count("orig"), 1u);
    ASSERT_EQ(back.count("orig0"), 1u);
    // The two texts can differ in the suffixed table names and in numbering, so both are evened
    // out before comparing: orig0 becomes orig and inner0 becomes inner.
    std::string twin_text = replaced(replaced(back["orig0"], "orig0", "orig"), "inner0", "inner");
    EXPECT_EQ(renumbered(twin_text), renumbered(back["orig"]));
    // The replacement above would also hide a copy that still referred to the original's
    // variables, so the raw texts are checked for their own qualified names.
    EXPECT_NE(back["orig"].find("orig.buf"), std::string::npos);
    EXPECT_NE(back["orig0"].find("orig0.buf"), std::string::npos);
    remove(path.c_str());
}

// -------------------------------------- code into another procedure's table

class clone_scopes : public ::testing::Test {
protected:
    // P and Q have sibling tables under fs. Neither sees the other's locals, while symbols and
    // types in fs or globs are visible to both. The tests rest on this: code going from P to Q
    // needs counterparts for P's locals and none for g.
    global_symtab *globs = nullptr;
    file_symtab *fs = nullptr;
    proc_sym *P = nullptr, *Q = nullptr;
    proc_symtab *pst = nullptr, *qst = nullptr;
    var_sym *a = nullptr, *b = nullptr, *g = nullptr, *s = nullptr;
    type_node *local_t = nullptr;
    label_sym *L = nullptr, *M = nullptr;

    // Makes a procedure with an empty body and returns its table through tab. The table is
    // attached to fs and given to the body before the caller adds symbols to it.
    proc_sym *proc(const char *name, proc_symtab **tab)
    {
        func_type *ft = (func_type *)globs->install_type(new func_type(type_signed));
        proc_sym *ps = globs->new_proc(ft, src_c, name);
        *tab = new proc_symtab(name);
        fs->add_child(*tab);
        ps->set_block(new tree_proc(new tree_node_list, *tab));
        return ps;
    }
    void SetUp() override
    {
        new_file_set();
        globs = fileset->globals();
        fs = new file_symtab("clone.c", nullptr);
        globs->add_child(fs);
        P = proc("P", &pst);
        Q = proc("Q", &qst);
        g = globs->new_var(type_signed, "g");
        a = pst->new_var(type_signed, "a");
        // The type depends on nothing but type_char, so it is local by placement alone and can
        // move to a table that both procedures see.
        local_t = pst->install_type(new ptr_type(type_char));
        b = pst->new_var(local_t, "b");
        s = pst->new_var(type_signed, "s");
        pst->define_var(s, 32);
        L = pst->new_label("L");
        M = pst->new_label("M");
        qst->new_var(type_signed, "a");   // a namesake already in Q
    }
    void TearDown() override
    {
        // The order matters: the bodies are flushed while their tables still exist, then fs is
        // detached from globs before it is deleted, so that globs is not left holding a dead child
        // when the file set ends.
        write_scope = nullptr;
        P->flush_proc();
        Q->flush_proc();
        globs->remove_child(fs);
        delete fs;
        end_file_set();
    }
    // Returns null when no symbol matches. There is no early exit because new symbols go to the
    // end of the list, so the last match is the most recent copy; after several clones of one
    // symbol, earlier copies are passed over.
    sym_node *in_q(const char *name, sym_kinds k)
    {
        // The copy, not Q's own namesake: the last of that name.
        sym_node *found = nullptr;
        for (sym_node_list_e *e = qst->symbols()->head(); e != nullptr; e = e->next())
            if (strcmp(e->contents->name(), name) == 0 && e->contents->kind() == k)
                found = e->contents;
        return found;
    }
};

TEST_F(clone_scopes, CodeCopiedIntoAnotherProcedureGetsCounterparts)
{
    tree_node_list *code = P->block()->body();
    instruction *k = new in_ldc(type_signed, operand(), immed(3));
    code->append(node(k));
    code->append(node(new in_rrr(io_add, type_signed, operand(a), operand(k), operand(g))));
    code->append(node(new in_rrr(io_cpy, local_t, operand(b), operand(b))));
    code->append(node(new in_rrr(io_cpy, type_signed, operand(s), operand(a))));
    code->append(node(new in_lab(L)));
    // M is a jump target that no instruction in this code places, so its counterpart has to come
    // from the branch alone.
    code->append(node(new in_bj(io_jmp, M)));
    // Counted before cloning, so that the later check shows exactly five additions: a, b, s, L and
    // M. The global g adds none, and Q's own a is not reused for P's a.
    int q_syms = qst->symbols()->count();

    tree_node_list *copy = code->clone(qst);
    // Appending hands the nodes over to Q's body, so the delete that follows frees the list object
    // and not the code.
    Q->block()->body()->append(copy);
    delete copy;
    tree_node_list *qb = Q->block()->body();
    ASSERT_EQ(qb->count(), 6);

    var_sym *a2 = (var_sym *)in_q("a", SYM_VAR), *b2 = (var_sym *)in_q("b", SYM_VAR);
    var_sym *s2 = (var_sym *)in_q("s", SYM_VAR);
    label_sym *L2 = (label_sym *)in_q("L", SYM_LABEL), *M2 = (label_sym *)in_q("M", SYM_LABEL);
    ASSERT_TRUE(a2 && b2 && s2 && L2 && M2);
    EXPECT_EQ(qst->symbols()->count(), q_syms + 5);
    for (sym_node *c : {(sym_node *)a2, (sym_node *)b2, (sym_node *)s2, (sym_node *)L2,
                        (sym_node *)M2})
        EXPECT_EQ(c->parent(), qst) << c->name();
    // The global stays; the local pointer type moved where both see it.
    in_rrr *add2 = (in_rrr *)instr_of((*qb)[1]);
    EXPECT_EQ(add2->dst_op(), operand(a2));
    EXPECT_EQ(add2->src2_op(), operand(g));
    EXPECT_EQ(add2->src1_op(), operand(instr_of((*qb)[0])));
    EXPECT_EQ(b2->type(), local_t);
    EXPECT_EQ(b->type(), local_t);
    EXPECT_TRUE(qst->is_visible(local_t));
    EXPECT_TRUE(pst->is_visible(local_t));
    EXPECT_EQ(instr_of((*qb)[2])->result_type(), local_t);
    // The definition is repeated for the copy.
    ASSERT_NE(qst->lookup_var_def(s2), nullptr);
    EXPECT_TRUE(s2->has_var_def());
    EXPECT_EQ(pst->lookup_var_def(s)->variable(), s);
    EXPECT_EQ(((in_lab *)instr_of((*qb)[4]))->label(), L2);
    EXPECT_EQ(((in_bj *)instr_of((*qb)[5]))->target(), M2);
    // The original code is untouched.
    EXPECT_EQ(instr_of((*code)[1])->dst_op(), operand(a));
    EXPECT_EQ(((in_lab *)instr_of((*code)[4]))->label(), L);
}

TEST_F(clone_scopes, OperandsInstructionsAndNodesIntoAnotherScope)
{
    var_sym *whole = pst->new_var(globs->install_type(new base_type(TYPE_INT, 64, TRUE)), "w");
    var_sym *hi = whole->build_child(32, type_signed, "hi");
    // A single operand can bring in more than one symbol: hi is a piece of w, so w must get a
    // counterpart in Q as well, and the new hi keeps its offset of 32 within it.
    operand o = operand(hi).clone(qst);
    ASSERT_TRUE(o.is_symbol());
    var_sym *hi2 = o.symbol();
    EXPECT_NE(hi2, hi);
    EXPECT_EQ(hi2->parent(), qst);
    ASSERT_NE(hi2->parent_var(), nullptr);
    EXPECT_EQ(hi2->parent_var()->parent(), qst);
    EXPECT_STREQ(hi2->parent_var()->name(), "w");
    EXPECT_EQ(hi2->offset(), 32);
    EXPECT_EQ(operand(g).clone(qst), operand(g));
    EXPECT_EQ(operand(a).clone(pst), operand(a));   // visible where it goes

    // An expression tree with an address of a local.
    instruction *e = new in_rrr(io_cpy, local_t, operand(b),
                                operand(new in_ldc(local_t, operand(), immed(s, 8))));
    instruction *e2 = e->clone(qst);
    var_sym *b2 = (var_sym *)in_q("b", SYM_VAR), *s2 = (var_sym *)in_q("s", SYM_VAR);
    ASSERT_TRUE(b2 && s2);
    EXPECT_EQ(e2->dst_op(), operand(b2));
    EXPECT_EQ(((in_ldc *)e2->src_op(0).instr())->value(), immed(s2, 8));
    EXPECT_NE(qst->lookup_var_def(s2), nullptr);
    delete e;
    delete e2;

    // A node and a structured node: the loop's labels are always new, even
    // when cloned within the same scope; the for's index follows.
    label_sym *c = pst->new_label("c"), *k = pst->new_label("k");
    tree_node_list *fb = new tree_node_list;
    fb->append(node(new in_rrr(io_add, type_signed, operand(a), operand(a), operand(s))));
    // The bounds and step are the global g, which is visible from Q and stays shared. The index a,
    // the s in the body and the two labels belong to P and need counterparts.
    tree_for *f = new tree_for(a, FOR_SLT, c, k, fb, operand(g), operand(g), operand(g),
                               new tree_node_list);
    P->block()->body()->append(f);
    tree_for *f2 = f->clone(qst);
    var_sym *a2 = (var_sym *)in_q("a", SYM_VAR);
    EXPECT_EQ(f2->index(), a2);
    EXPECT_EQ(f2->contlab(), in_q("c", SYM_LABEL));
    EXPECT_EQ(f2->brklab(), in_q("k", SYM_LABEL));
    EXPECT_EQ(f2->ub_op(), operand(g));
    EXPECT_EQ(instr_of(f2->body()->head()->contents)->src_op(1), operand((var_sym *)in_q("s", SYM_VAR)));
    EXPECT_NE(in_q("s", SYM_VAR), s2);   // each clone makes its own copies
    Q->block()->body()->append(f2);
    // Cloning inside P leaves the index as a, since a is visible there. The labels are still new,
    // because two loops in one procedure cannot share their continue and break labels.
    tree_for *f3 = f->clone(pst);
    EXPECT_EQ(f3->index(), a);
    EXPECT_NE(f3->contlab(), c);
    EXPECT_EQ(f3->contlab()->parent(), pst);
    P->block()->body()->append(f3);
}

TEST_F(clone_scopes, BlockTablesExposeOnlyWhatTheyDoNotHold)
{
    block_symtab *inner = new block_symtab("inner");
    pst->add_child(inner);
    var_sym *t = inner->new_var(local_t, "t");
    // own is held by inner but points to local_t, which P's table holds. That makes it possible to
    // tell a type that stays inside from an outer type reached through it.
    type_node *own = inner->install_type(new ptr_type(local_t));
    inner->new_var(own, "u");
    inner->append_annote(note_name(), new immed_list(immed(a, 0)));
    replacements r;
    // The record gathers what inner refers to and qst cannot see. The variable a is found through
    // the annotation alone, and pst is listed because it is inner's parent and has to be exchanged
    // for the new one.
    inner->find_exposed_refs(qst, &r);
    // t and u stay inside; their types and the annotation reach out.
    EXPECT_EQ(r.oldsyms.lookup(t), nullptr);
    EXPECT_NE(r.oldsyms.lookup(a), nullptr);
    EXPECT_NE(r.oldtypes.lookup(local_t), nullptr);
    EXPECT_EQ(r.oldtypes.lookup(own), nullptr);
    ASSERT_EQ(r.oldtabs.count(), 1);
    EXPECT_EQ(r.oldtabs.head()->contents, pst);
    // With no destination scope nothing counts as exposed, so the record stays empty.
    replacements none;
    inner->find_exposed_refs(nullptr, &none);
    EXPECT_TRUE(none.oldsyms.is_empty());
    EXPECT_TRUE(none.oldtypes.is_empty());
    EXPECT_TRUE(none.oldtabs.is_empty());

    // A whole block moved into Q: its table becomes a child of Q's table,
    // with its own symbols, and what it uses from P gets copies in Q.
    tree_block *blk = new tree_block(new tree_node_list, inner);
    blk->body()->append(node(new in_rrr(io_cpy, type_signed, operand(t), operand(a))));
    P->block()->body()->append(blk);
    tree_block *blk2 = blk->clone(qst);
    EXPECT_EQ(blk2->symtab()->parent(), qst);
    EXPECT_STREQ(blk2->symtab()->name(), "inner0");
    var_sym *t2 = blk2->symtab()->lookup_var("t", FALSE);
    ASSERT_NE(t2, nullptr);
    EXPECT_NE(t2, t);
    var_sym *a2 = (var_sym *)in_q("a", SYM_VAR);
    ASSERT_NE(a2, nullptr);
    EXPECT_NE(a2, a);
    // The source comes from P's table and maps to the copy in Q, while the destination was inside
    // the block and maps to the copy in the block's new table.
    EXPECT_EQ(instr_of(blk2->body()->head()->contents)->src_op(0), operand(a2));
    EXPECT_EQ(instr_of(blk2->body()->head()->contents)->dst_op(), operand(t2));
    immed_list *note = (immed_list *)blk2->symtab()->peek_annote(note_name());
    ASSERT_NE(note, nullptr);
    EXPECT_EQ((*note)[0], immed(a2, 0));
    Q->block()->body()->append(blk2);
}

// Moving code instead of copying it: the references are rewritten in
// place and the block's own table changes parent.
TEST_F(clone_scopes, BlockMovedIntoAnotherProcedureInPlace)
{
    block_symtab *inner = new block_symtab("inner");
    pst->add_child(inner);
    var_sym *t = inner->new_var(local_t, "t");
    tree_node_list *ib = new tree_node_list;
    in_rrr *use = new in_rrr(io_add, type_signed, operand(t), operand(a),
                             operand(new in_ldc(type_signed, operand(), immed(s, 0))));
    use->append_annote(note_name(), new immed_list(immed(a, 0)));
    ib->append(node(use));
    ib->append(node(new in_lab(L)));
    tree_block *blk = new tree_block(ib, inner);
    P->block()->body()->append(blk);

    // The three steps depend on their order. The first lists the outside references, the second
    // supplies a partner for each, and clone_helper then substitutes them. With TRUE it rewrites
    // the existing nodes and returns the same block instead of building another.
    replacements r;
    blk->find_exposed_refs(qst, &r);
    r.resolve_exposed_refs(qst);
    EXPECT_EQ(blk->clone_helper(&r, TRUE), blk);
    // remove() unlinks the list element and returns it, and just that element is deleted. The
    // block itself lives on and is appended to Q.
    delete P->block()->body()->remove(blk->list_e());
    Q->block()->body()->append(blk);

    EXPECT_EQ(blk->symtab(), inner);
    EXPECT_EQ(inner->parent(), qst);
    EXPECT_EQ(pst->lookup_child("inner"), nullptr);
    EXPECT_EQ(t->parent(), inner);   // the table's own symbols travel with it
    var_sym *a2 = (var_sym *)in_q("a", SYM_VAR), *s2 = (var_sym *)in_q("s", SYM_VAR);
    label_sym *L2 = (label_sym *)in_q("L", SYM_LABEL);
    ASSERT_TRUE(a2 && s2 && L2);
    EXPECT_NE(a2, a);
    EXPECT_EQ(instr_of(ib->head()->contents), use);
    EXPECT_EQ(use->src1_op(), operand(a2));
    EXPECT_EQ(((in_ldc *)use->src2_op().instr())->value(), immed(s2, 0));
    // The nested constant's destination must still lead back to the instruction that uses it after
    // the operands have been rewritten.
    EXPECT_EQ(use->src2_op().instr()->dst_op(), operand(use));
    immed_list *note = (immed_list *)use->peek_annote(note_name());
    ASSERT_NE(note, nullptr);
    EXPECT_EQ((*note)[0], immed(a2, 0));
    EXPECT_EQ(((in_lab *)instr_of(ib->tail()->contents))->label(), L2);
    // t was not copied, so its type could not be swapped for a counterpart of its own; local_t has
    // to be reachable from Q once inner hangs there.
    EXPECT_TRUE(qst->is_visible(t->type()));
}

// --------------------------------------------------------- the record

TEST_F(clone_scopes, MappingThroughTheRecord)
{
    var_sym *a2 = qst->new_var(type_signed, "a2");
    // Old and new lists pair by position. With a and b listed against a2 alone, a maps to a2,
    // while b is at index 1 with no partner and stops the program.
    replacements r;
    r.oldsyms.append(a);
    r.oldsyms.append(b);
    r.newsyms.append(a2);
    EXPECT_EQ(a->clone_helper(&r), a2);
    // A death test runs its statement in a child process, so the record here is unchanged and can
    // be extended afterwards.
    EXPECT_DEATH(b->clone_helper(&r), lit("!new_snli.is_empty()"));
    // Not listed: itself, also while later entries wait for a partner; a
    // new symbol is not an old one.
    EXPECT_EQ(g->clone_helper(&r), g);
    EXPECT_EQ(a2->clone_helper(&r), a2);
    r.newsyms.append(b);
    EXPECT_EQ(b->clone_helper(&r), b);
    // The first occurrence counts.
    r.oldsyms.append(a);
    r.newsyms.append(g);
    EXPECT_EQ(a->clone_helper(&r), a2);

    var_def *d = pst->lookup_var_def(s);
    var_sym *s2 = qst->new_var(type_signed, "s2");
    var_def *d2 = qst->define_var(s2, 32);
    var_def *other = qst->define_var(qst->new_var(type_signed, "o"), 32);
    // Definitions follow the same pairing: d is matched with d2, d2 is not listed as old and maps
    // to itself, and other has no partner.
    replacements dr;
    dr.olddefs.append(d);
    dr.olddefs.append(other);
    dr.newdefs.append(d2);
    EXPECT_EQ(d->clone_helper(&dr), d2);
    EXPECT_EQ(d2->clone_helper(&dr), d2);
    EXPECT_DEATH(other->clone_helper(&dr), lit("!new_vdli.is_empty()"));
}

TEST_F(clone_scopes, ContentsJoinTheOldListsInOrder)
{
    replacements r;
    pst->add_contents_to_replacements(&r);
    ASSERT_EQ(r.oldsyms.count(), pst->symbols()->count());
    EXPECT_EQ(r.oldsyms[0], pst->symbols()->head()->contents);
    EXPECT_EQ(r.oldtypes.count(), pst->types()->count());
    // SetUp defines just s, hence one definition.
    EXPECT_EQ(r.olddefs.count(), 1);
    // The first call left old entries without partners, so the lists no longer have equal lengths.
    // Adding more then would make later positions pair wrongly, and the call refuses.
    EXPECT_DEATH(pst->add_contents_to_replacements(&r),
                 lit("r->oldsyms.count() == r->newsyms.count()"));
    // The symbol lists are empty and so balanced, which lets the check of the type lists be the
    // one that fails; the definition case below works the same way.
    replacements t;
    t.oldtypes.append(local_t);
    EXPECT_DEATH(pst->add_contents_to_replacements(&t),
                 lit("r->oldtypes.count() == r->newtypes.count()"));
    replacements d;
    d.olddefs.append(pst->lookup_var_def(s));
    EXPECT_DEATH(pst->add_contents_to_replacements(&d),
                 lit("r->olddefs.count() == r->newdefs.count()"));
}

TEST_F(clone_scopes, ResolutionRefusesUnbalancedRecords)
{
    // Two old tables and no new ones: the single destination can stand in for one table, not for
    // two.
    replacements tabs;
    tabs.add_tab_ref(pst);
    tabs.add_tab_ref(fs);
    EXPECT_DEATH(qst->resolve_exposed_refs(&tabs),
                 lit("resolve_exposed_refs - unable to handle symtabs"));
    replacements instrs;
    // A null entry is enough, because the mere presence of an unmatched instruction is refused.
    instrs.add_instr_ref(nullptr);
    EXPECT_DEATH(qst->resolve_exposed_refs(&instrs),
                 lit("resolve_exposed_refs - unable to handle instructions"));
    // Here and in the next two cases there is a new entry without an old one. The opposite, old
    // entries still lacking partners, is the normal input that resolution completes.
    replacements syms;
    syms.newsyms.append(a);
    EXPECT_DEATH(qst->resolve_exposed_refs(&syms),
                 lit("resolve_exposed_refs - invalid symbol lists"));
    replacements types;
    types.newtypes.append(local_t);
    EXPECT_DEATH(qst->resolve_exposed_refs(&types),
                 lit("resolve_exposed_refs - invalid type lists"));
    replacements defs;
    defs.newdefs.append(pst->lookup_var_def(s));
    EXPECT_DEATH(qst->resolve_exposed_refs(&defs),
                 lit("resolve_exposed_refs - invalid def lists"));

    // A definition whose variable maps to one that has a definition.
    var_sym *taken = qst->new_var(type_signed, "taken");
    qst->define_var(taken, 32);
    // The symbol pair is already complete, so s maps to taken, and only the definition is left to
    // resolve. Repeating it for taken would give that variable a second definition.
    replacements twice;
    twice.oldsyms.append(s);
    twice.newsyms.append(taken);
    twice.olddefs.append(pst->lookup_var_def(s));
    EXPECT_DEATH(qst->resolve_exposed_refs(&twice),
                 lit("base_symtab::resolve_exposed_refs - variable 'taken' already defined"));

    // One table and no partner: the destination pairs with it.
    replacements one;
    one.add_tab_ref(pst);
    qst->resolve_exposed_refs(&one);
    ASSERT_EQ(one.newtabs.count(), 1);
    EXPECT_EQ(one.newtabs.head()->contents, qst);
}

}  // namespace
