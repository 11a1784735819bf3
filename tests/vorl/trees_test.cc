// Trees in memory: list links, scope, traversal order and callbacks that
// change the list, numbering, flattening and expression trees with
// promotion, the operand form, records of nodes and lists, the printed
// form, and cloning with its replacement record.
#include "fileset_fixture.h"

#include <pthread.h>

using namespace vorl_files;

namespace {

// Each test gets a file set with one file and one procedure `p`, whose empty body list `body` it
// fills. The variables and labels belong to the procedure's table `pst`. Nodes put into `body` are
// destroyed with the procedure in TearDown; lists and nodes a test keeps outside it are the test's
// own to delete.
class trees : public ::testing::Test {
protected:
    global_symtab *globs = nullptr;
    file_symtab *fs = nullptr;
    proc_sym *p = nullptr;
    proc_symtab *pst = nullptr;
    tree_node_list *body = nullptr;
    var_sym *a = nullptr, *b = nullptr, *c = nullptr, *i = nullptr;
    label_sym *L1 = nullptr, *L2 = nullptr, *L3 = nullptr;

    void SetUp() override
    {
        new_file_set();
        globs = fileset->globals();
        fs = new file_symtab("trees.c", nullptr);
        globs->add_child(fs);
        func_type *ft = (func_type *)globs->install_type(new func_type(type_signed));
        p = globs->new_proc(ft, src_c, "p");
        pst = new proc_symtab("p");
        fs->add_child(pst);
        // The block ties the procedure to its table: with it in place proc() and scope() can be
        // answered for nodes in `body`, and numbering can start from the block.
        p->set_block(new tree_proc(new tree_node_list, pst));
        body = p->block()->body();
        a = pst->new_var(type_signed, "a");
        b = pst->new_var(type_signed, "b");
        c = pst->new_var(type_signed, "c");
        i = pst->new_var(type_signed, "i");
        L1 = pst->new_label("L1");
        L2 = pst->new_label("L2");
        L3 = pst->new_label("L3");
        // Symbols are numbered outermost table first, before any test writes records. A test that
        // adds symbols later numbers them itself, as BlocksWriteInTheirOwnScope does for its inner
        // variable.
        globs->number_globals();
        fs->number_globals();
        pst->number_locals();
    }
    void TearDown() override
    {
        // Tearing down goes from the inside out: the global scope is cleared, the procedure's body
        // flushed while its tables still exist, then the file's table is unlinked from its parent
        // before it is deleted, and the file set ends last.
        write_scope = nullptr;
        p->flush_proc();
        globs->remove_child(fs);
        delete fs;
        end_file_set();
    }

    static tree_instr *node(instruction *in) { return new tree_instr(in); }
    // The default null operand leaves the result without a destination, which is what lets another
    // instruction take it as a source or a list count as an operand.
    static instruction *ldc(int v, operand d = operand())
    {
        return new in_ldc(type_signed, d, immed(v));
    }
    static instruction *rrr(if_ops o, operand d, operand s1, operand s2 = operand())
    {
        return new in_rrr(o, type_signed, d, s1, s2);
    }
    // The cast is unchecked, so the caller must know that the node is a tree_instr; structured
    // nodes such as loops must not come here.
    static instruction *instr_of(tree_node *t) { return ((tree_instr *)t)->instr(); }

    // Writes a list in the procedure's scope and reads it back under
    // `owner`; `bytes` gets the records written.
    tree_node_list *write_and_read(tree_node_list *l, tree_node *owner,
                                   std::string *bytes = nullptr)
    {
        std::string path = test_path(".rec");
        {
            // The inner block ends the output stream's life before the file is read back.
            // `write_scope` is set just for the write, since blocks check it against their own
            // scope, and a value left behind would reach later writes.
            out_stream os(path.c_str());
            os.open();
            write_scope = pst;
            l->write(&os);
            write_scope = nullptr;
        }
        std::string all = file_bytes(path);
        // The first 32 bytes are cut off, so that `bytes` holds the records alone and two lists
        // can be compared by them. substr() would throw if the file were shorter than that.
        if (bytes != nullptr) *bytes = all.substr(32);
        in_stream is(path.c_str());
        is.open();
        // The caller owns the list that was read and deletes it. Passing an owner does not put the
        // list into the procedure's body.
        return new tree_node_list(&is, owner, pst);
    }
};

// Names of the nodes a traversal visits, in order.
struct visit_log {
    // Nodes are found by address and never dereferenced, so a name stays usable for comparing
    // after its node was destroyed. A node nobody named shows up as "?", which makes unexpected
    // visits visible in the log.
    std::vector<std::pair<tree_node *, std::string>> names;
    std::string seen;
    std::string name(tree_node *t)
    {
        for (auto &n : names)
            if (n.first == t) return n.second;
        return "?";
    }
};

void log_visit(tree_node *t, void *x)
{
    visit_log *log = (visit_log *)x;
    // A blank follows each name, the last one too, hence the trailing blank in the expected
    // strings.
    log->seen += log->name(t) + " ";
}

}  // namespace

TEST_F(trees, ListsRecordTheirNodesForEveryInsertion)
{
    tree_node_list l;
    tree_instr *n1 = node(ldc(1)), *n2 = node(ldc(2)), *n3 = node(ldc(3));
    tree_instr *n4 = node(ldc(4)), *n5 = node(ldc(5));
    l.append(n1);
    // The list grows as [2], shown by the numbers the loads carry: [1], then [2 1], then [2 3 1],
    // then [2 3 1 4], and with the other list's node [2 3 1 4 5].
    l.push(n2);
    l.insert_before(n3, n1->list_e());
    l.insert_after(n4, n1->list_e());
    tree_node_list other;
    other.append(n5);
    // Appending a whole list moves its elements over, so n5 must now name `l` as its parent and
    // not `other`, which goes on living beside it.
    l.append(&other);
    for (tree_node *t : {(tree_node *)n1, (tree_node *)n2, (tree_node *)n3,
                         (tree_node *)n4, (tree_node *)n5}) {
        EXPECT_EQ(t->parent(), &l);
        ASSERT_NE(t->list_e(), nullptr);
        EXPECT_EQ(t->list_e()->contents, t);
    }
    EXPECT_EQ(l.count(), 5);
    EXPECT_EQ(l[0], n2);
    EXPECT_EQ(l[1], n3);
    EXPECT_EQ(l[2], n1);
    EXPECT_EQ(l[3], n4);
    // remove() only unlinks and returns the element. The element and the node are separate
    // objects, and both are deleted here by hand.
    tree_node_list_e *e = l.remove(n3->list_e());
    EXPECT_EQ(n3->parent(), &l);  // removal leaves the fields alone
    delete e;
    delete n3;
    // Taking over all nodes must also rewrite their parent fields, or they would go on pointing at
    // the emptied list.
    tree_node_list grabbed;
    grabbed.grab_from(&l);
    EXPECT_EQ(n1->parent(), &grabbed);
    EXPECT_TRUE(l.is_empty());
}

TEST_F(trees, ProcedureAndScopeOfNodes)
{
    block_symtab *inner = new block_symtab("inner");
    pst->add_child(inner);
    tree_node_list *blk_body = new tree_node_list;
    tree_instr *deep = node(ldc(1));
    blk_body->append(deep);
    // Building the block also links the table back to it, which is what inner->block() returns
    // below.
    tree_block *blk = new tree_block(blk_body, inner);
    tree_node_list *lbody = new tree_node_list;
    tree_instr *in_loop = node(ldc(2));
    lbody->append(in_loop);
    tree_loop *loop = new tree_loop(lbody, nullptr, L1, L2, L3);
    body->append(blk);
    body->append(loop);

    EXPECT_EQ(inner->block(), blk);
    EXPECT_EQ(deep->proc(), p);
    EXPECT_EQ(in_loop->proc(), p);
    EXPECT_EQ(p->block()->proc(), p);
    // Only a block opens a scope. A node in its body sees the block's table, a node in a loop body
    // sees the table around the loop, and a block itself belongs to the scope outside it, so the
    // procedure's own block lies in the file's table.
    EXPECT_EQ(deep->scope(), inner);
    EXPECT_EQ(in_loop->scope(), pst);
    EXPECT_EQ(blk->scope(), pst);
    EXPECT_EQ(p->block()->scope(), fs);
    EXPECT_TRUE(p->block()->is_proc());
    EXPECT_TRUE(p->block()->is_block());
    EXPECT_FALSE(blk->is_proc());

    // Without a parent proc() answers null, but scope() has no such answer and dies. Callers must
    // attach a node before asking for its scope.
    tree_instr loose(ldc(3));
    EXPECT_EQ(loose.proc(), nullptr);
    EXPECT_DEATH(loose.scope(), lit("tree_node::scope - no parent list"));
    tree_node_list free_list;
    EXPECT_DEATH(free_list.scope(), lit("tree_node_list::scope - no parent node"));
}

TEST_F(trees, MapVisitsChildListsInTheirOrder)
{
    visit_log log;
    auto named = [&](tree_node *t, const char *nm) {
        log.names.push_back({t, nm});
        return t;
    };
    // Makes a child list of one named instruction, so each child list shows up in the log as one
    // word.
    auto one = [&](const char *nm) {
        tree_node_list *l = new tree_node_list;
        l->append(named(node(ldc(0)), nm));
        return l;
    };
    tree_if *tif = new tree_if(L1, one("h"), one("t"), one("e"));
    // The constructor takes body, lower bound, upper bound, step and landing pad, but a walk
    // visits the landing pad right after the body. The expected strings rely on the walk's order:
    // "body pad lb ub step".
    tree_for *tfor = new tree_for(i, FOR_SLT, L2, L3, one("body"), one("lb"),
                                  one("ub"), one("step"), one("pad"));
    tree_loop *tloop = new tree_loop(one("lbody"), one("ltest"), L1, L2, L3);
    body->append(named(tif, "if"));
    body->append(named(tfor, "for"));
    body->append(named(tloop, "loop"));

    struct {
        boolean preorder, descend;
        const char *expect;
    } rows[] = {
        {FALSE, TRUE, "h t e if body pad lb ub step for lbody ltest loop "},
        {TRUE, TRUE, "if h t e for body pad lb ub step loop lbody ltest "},
        {TRUE, FALSE, "if for loop "},
    };
    // The log is emptied for each row. A finished walk must leave nothing on the clue stack,
    // whichever order it used and whether or not it went into the child lists.
    for (auto &r : rows) {
        log.seen.clear();
        body->map(log_visit, &log, r.preorder, r.descend);
        EXPECT_EQ(log.seen, r.expect);
        EXPECT_TRUE(clue_stack_empty());
    }
    // A node's own map leaves the node out.
    log.seen.clear();
    tif->map(log_visit, &log, TRUE, TRUE);
    EXPECT_EQ(log.seen, "h t e ");
    // An if has three child lists, numbered 0 to 2, and a plain instruction node has none, so
    // these are the first invalid numbers for each.
    EXPECT_DEATH(tif->child_list_num(3), lit("FALSE"));
    EXPECT_DEATH(node(ldc(0))->child_list_num(0), lit("FALSE"));
}

namespace {

// Destroys nodes named "kill", replaces nodes named "swap" by a new one,
// and inserts an unvisited node before and after nodes named "grow".
struct editing {
    visit_log log;
    int inserted = 0;
};

void edit_visit(tree_node *t, void *x)
{
    editing *ed = (editing *)x;
    // The name is copied before the node may be deleted, since `t` cannot be used after that.
    std::string nm = ed->log.name(t);
    ed->log.seen += nm + " ";
    if (nm == "kill") {
        // parent() and list_e() are read from the node, so it has to be unlinked before it is
        // deleted. remove() hands back the element, which needs its own delete.
        delete t->parent()->remove(t->list_e());
        delete t;
    } else if (nm == "swap") {
        tree_node_list *l = t->parent();
        // The new node goes in while the old one is still linked, because the old node's element
        // marks the place.
        l->insert_before(new tree_instr(new in_ldc(type_signed, operand(), immed(7))),
                         t->list_e());
        delete l->remove(t->list_e());
        delete t;
    } else if (nm == "grow") {
        // One of the new nodes lands right after the current one, where a careless walk would step
        // onto it. The expected log holds no "?" for it, so the walk must know its next node
        // before it calls back.
        t->parent()->insert_after(new tree_instr(new in_ldc(type_signed, operand(), immed(9))),
                                  t->list_e());
        t->parent()->insert_before(new tree_instr(new in_ldc(type_signed, operand(), immed(8))),
                                   t->list_e());
        ed->inserted += 2;
    }
}

}  // namespace

TEST_F(trees, MapCallbacksMayDestroyOrInsertAroundTheCurrentNode)
{
    for (boolean preorder : {TRUE, FALSE}) {
        tree_node_list *l = new tree_node_list;
        body->append(new tree_loop(l, nullptr, L1, L2, L3));
        editing ed;
        for (const char *nm : {"a", "kill", "grow", "swap", "kill", "z"}) {
            tree_instr *t = node(ldc(1));
            ed.log.names.push_back({t, nm});
            l->append(t);
        }
        body->map(edit_visit, &ed, preorder, TRUE);
        // The single "?" is the unnamed loop around the list, first in preorder and last in
        // postorder. The two inserted neighbours and the node that replaces "swap" are not in the
        // log.
        EXPECT_EQ(ed.log.seen,
                  preorder ? "? a kill grow swap kill z " : "a kill grow swap kill z ? ")
            << preorder;
        // Six nodes minus the two killed leaves 4; the swap trades one for one, and "grow" adds 2,
        // so 6 remain.
        EXPECT_EQ(l->count(), 4 + ed.inserted);
        for (tree_node_list_e *e = l->head(); e != nullptr; e = e->next())
            EXPECT_EQ(e->contents->parent(), l);
        EXPECT_TRUE(clue_stack_empty());
        tree_node *loop = body->pop();
        delete loop;
    }
}

TEST_F(trees, PreorderMapDoesNotDescendIntoADestroyedNode)
{
    // [if (header: nop), nop]: the if is destroyed when visited, so its
    // header is never visited; the walk goes on with the node after it.
    editing ed;
    tree_node_list *hdr = new tree_node_list;
    tree_instr *inner = node(new in_rrr(io_nop, type_void));
    hdr->append(inner);
    tree_if *tif = new tree_if(L1, hdr, nullptr, nullptr);
    tree_instr *after = node(new in_rrr(io_nop, type_void));
    ed.log.names.push_back({tif, "kill"});
    ed.log.names.push_back({inner, "header"});
    ed.log.names.push_back({after, "after"});
    body->append(tif);
    body->append(after);
    body->map(edit_visit, &ed, TRUE, TRUE);
    EXPECT_EQ(ed.log.seen, "kill after ");
    EXPECT_EQ(body->count(), 1);
    EXPECT_TRUE(clue_stack_empty());
}

TEST_F(trees, NumberingKeepsGivenNumbersAndGoesUserFirst)
{
    // The multiplication has no node of its own, so naming it as a source makes it a
    // sub-expression of the add. The add is numbered before it: a user comes first, then what it
    // uses.
    instruction *mul = rrr(io_mul, operand(), operand(a), operand(b));
    instruction *add = rrr(io_add, operand(c), operand(mul), operand(a));
    body->append(node(add));
    tree_node_list *lbody = new tree_node_list;
    instruction *kept = ldc(5, operand(a));
    kept->set_number(50);
    lbody->append(node(kept));
    lbody->append(node(ldc(6, operand(b))));
    tree_loop *loop = new tree_loop(lbody, nullptr, L1, L2, L3);
    body->append(loop);
    // The next free number is read before the walk, and the checks count from it: add, mul, the
    // loop, then the second load in its body. The load with the given number 50 uses up none.
    unsigned first = pst->instr_num();
    p->block()->number_instrs();
    EXPECT_EQ(add->number(), first);
    EXPECT_EQ(mul->number(), first + 1);
    EXPECT_EQ(loop->number(), first + 2);
    EXPECT_EQ(kept->number(), 50u);
    EXPECT_EQ(instr_of(lbody->tail()->contents)->number(), first + 3);
    EXPECT_EQ(body->head()->contents->number(), 0u);  // tree_instr nodes stay 0
    // A second run finds every number set and hands out none, so the counter stays four above its
    // start.
    p->block()->number_instrs();
    EXPECT_EQ(pst->instr_num(), first + 4);  // nothing new to number

    // Clearing reaches sub-expressions and nested lists as well, and it also drops numbers that
    // were set by hand, here the 50.
    body->clear_numbers();
    EXPECT_EQ(add->number(), 0u);
    EXPECT_EQ(mul->number(), 0u);
    EXPECT_EQ(loop->number(), 0u);
    EXPECT_EQ(kept->number(), 0u);
}

// A list destroyed with its nodes forgets the links among their roots, and
// undoes those that reach outside it or into a sub-expression.
TEST_F(trees, DestroyingAListDetachesTheLinksThatLeaveIt)
{
    instruction *out_prod = ldc(1);
    tree_instr *out_prod_node = node(out_prod);
    instruction *p1 = ldc(2), *p2 = ldc(3), *p3 = ldc(4);
    tree_node_list *l = new tree_node_list;
    l->append(node(p1));
    l->append(node(p2));
    l->append(node(p3));
    // A sub-expression naming two roots of the list, under a root that
    // also names a root outside it.
    instruction *sum = rrr(io_add, operand(), operand(p1), operand(p2));
    // This root ties both kinds together: `sum` has no node and becomes its sub-expression, while
    // `out_prod` sits in a node outside the list and is only referred to.
    l->append(node(rrr(io_add, operand(a), operand(sum), operand(out_prod))));
    ASSERT_TRUE(operand(sum).is_expr());
    instruction *out_user = rrr(io_neg, operand(b), operand(p3));
    tree_instr *out_user_node = node(out_user);
    // Naming p3 as a source has set its destination to the user, so the link exists on both sides
    // and has to be undone on the side that survives.
    ASSERT_EQ(p3->dst_op(), operand(out_user));

    // The two survivors are checked in both directions: the outside user loses its source, and the
    // outside producer loses its destination. Left in place, either link would point at freed
    // memory when the survivors are deleted below.
    delete l;
    EXPECT_TRUE(out_user->src_op(0).is_null());
    EXPECT_TRUE(out_prod->dst_op().is_null());
    delete out_user_node;
    delete out_prod_node;
}

TEST_F(trees, FlattenMovesSubExpressionsIntoNodesBeforeTheirUser)
{
    instruction *x = rrr(io_sub, operand(), operand(b), operand(c));
    instruction *mul = rrr(io_mul, operand(), operand(a), operand(x));
    instruction *add = rrr(io_add, operand(c), operand(mul), operand(b));
    body->append(node(add));
    // The tree add(mul(a, sub(b, c)), b) becomes the list [sub, mul, add]: operands must be
    // computed before their user, so the deepest one comes first.
    body->flatten();
    ASSERT_EQ(body->count(), 3);
    EXPECT_EQ(instr_of((*body)[0]), x);
    EXPECT_EQ(instr_of((*body)[1]), mul);
    EXPECT_EQ(instr_of((*body)[2]), add);
    for (int n = 0; n < 3; n++)
        EXPECT_EQ(instr_of((*body)[n])->parent(), (*body)[n]);
    // The link between user and producer survives flattening. What changes is its kind: the
    // multiplication now has its own node, so the operand is a reference and no longer a
    // sub-expression.
    EXPECT_EQ(add->src_op(0), operand(mul));
    EXPECT_FALSE(add->src_op(0).is_expr());
    EXPECT_EQ(mul->dst_op(), operand(add));
    EXPECT_EQ(mul->src_op(1), operand(x));
}

TEST_F(trees, ConvertingToTreesBuildsOneTreePerExpression)
{
    // [mul, add, str]: the store takes the add, which takes the mul.
    tree_instr *tmul = node(rrr(io_mul, operand(), operand(a), operand(b)));
    body->append(tmul);
    // Each producer is put in a node before its user names it, so the operand is a plain reference
    // and the list stays flat until cvt_to_trees() folds it.
    tree_instr *tadd = node(rrr(io_add, operand(), operand(instr_of(tmul)), operand(c)));
    body->append(tadd);
    instruction *mul = instr_of(tmul), *add = instr_of(tadd);
    tree_instr *tstr = node(new in_rrr(io_str, type_void, operand(), operand(a), operand(add)));
    body->append(tstr);
    body->cvt_to_trees();
    ASSERT_EQ(body->count(), 1);
    EXPECT_EQ(body->head()->contents, tstr);
    EXPECT_TRUE(instr_of(tstr)->src_op(1).is_expr());
    EXPECT_EQ(instr_of(tstr)->src_op(1).instr(), add);
    EXPECT_EQ(add->src_op(0).instr(), mul);
    // All instructions of a tree share one parent, the node that holds the root, however deep they
    // sit. The nodes that held the mul and the add separately are gone, so tmul and tadd must not
    // be used any more.
    EXPECT_EQ(mul->parent(), tstr);
    EXPECT_EQ(add->parent(), tstr);

    // and back
    body->flatten();
    EXPECT_EQ(body->count(), 3);
}

// A flat chain ret(neg(neg(...(ldc)))) makes one tree of `levels` levels.
static void append_chain(tree_node_list *body, int levels)
{
    // One load, levels - 2 negations and one return add up to `levels` instructions; for 50,000
    // that is 1 + 49,998 + 1. The return carries a number from the start, which numbering later
    // keeps.
    instruction *last = new in_ldc(type_signed, operand(), immed(1));
    body->append(new tree_instr(last));
    for (int n = 2; n < levels; n++) {
        last = new in_rrr(io_neg, type_signed, operand(), operand(last));
        body->append(new tree_instr(last));
    }
    instruction *ret = new in_rrr(io_ret, type_void, operand(), operand(last));
    ret->set_number(77);
    body->append(new tree_instr(ret));
}

// Runs f on a thread whose stack is far smaller than an operation that
// recursed once per level of a deep tree would need.
template <typename F> static void on_small_stack(size_t bytes, F f)
{
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, bytes);
    pthread_t th;
    // pthread_create needs a plain function pointer, so the lambda captures nothing and gets `f`
    // through the argument. Passing its address is sound because the join below waits before this
    // function returns. An ASSERT that fails inside `f` ends `f` alone, not the test that called.
    auto run = [](void *fp) -> void * {
        (*(F *)fp)();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&th, &attr, run, &f), 0);
    pthread_join(th, nullptr);
    pthread_attr_destroy(&attr);
}

// Follows the first source down and counts with a loop, as a recursive count would itself need a
// deep stack. ret(neg(ldc)) gives 3. A source that is a variable or a mere reference ends the
// count.
static int tree_levels(instruction *in)
{
    int levels = 1;
    for (; in->num_srcs() > 0 && in->src_op(0).is_expr(); in = in->src_op(0).instr())
        levels++;
    return levels;
}

// A chain of 50,000 levels on a 512 KiB stack: built into one tree,
// numbered, cloned, written and read back, flattened and destroyed.
TEST_F(trees, DeepExpressionTreesNeedNoDeepStack)
{
    const int levels = 50000;
    append_chain(body, levels);
    // 512 KiB over 50,000 levels leaves about 10 bytes per level, less than any call frame, so an
    // operation that recursed per level could not finish here.
    on_small_stack(512 * 1024, [&] {
        body->cvt_to_trees();
        ASSERT_EQ(body->count(), 1);
        instruction *top = instr_of(body->head()->contents);
        EXPECT_EQ(tree_levels(top), levels);

        p->block()->number_instrs();
        unsigned numbered = 0;
        ((tree_instr *)body->head()->contents)->instr_map(
            [](instruction *in, void *x) { *(unsigned *)x += in->number() != 0; }, &numbered,
            FALSE);
        EXPECT_EQ(numbered, (unsigned)levels);

        instruction *copy = top->clone();
        EXPECT_EQ(tree_levels(copy), levels);
        // The copy's links must stay within the copy: its first operand names the copied root as
        // its user, not the original one.
        EXPECT_EQ(copy->src_op(0).instr()->dst_op(), operand(copy));
        delete copy;

        tree_node_list *back = write_and_read(body, p->block());
        // Records are read back as a flat list with one node per instruction, so the tree has to
        // be built again before its depth can be compared. Writing leaves the original body a
        // tree, as the flattening below shows.
        EXPECT_EQ(back->count(), levels);
        back->cvt_to_trees();
        ASSERT_EQ(back->count(), 1);
        EXPECT_EQ(tree_levels(instr_of(back->head()->contents)), levels);
        delete back;

        top->clear_numbers();
        EXPECT_EQ(top->src_op(0).instr()->number(), 0u);
        body->flatten();
        EXPECT_EQ(body->count(), levels);
        EXPECT_EQ(instr_of(body->head()->contents)->opcode(), io_ldc);
        // The list is folded again so that the delete meets a tree of full depth; destroying the
        // flat form would not test it.
        body->cvt_to_trees();
        delete body->pop();
        EXPECT_TRUE(body->is_empty());
    });
}

// Printing a deep tree gives the lines of a recursive print, and needs no
// deep stack either (the lines indent with depth, so fewer levels here).
TEST_F(trees, DeepExpressionTreesPrintWithoutADeepStack)
{
    append_chain(body, 4000);
    body->cvt_to_trees();
    std::string text;
    // 128 KiB for 4000 levels is about 32 bytes per level, again too little for one call each.
    on_small_stack(128 * 1024, [&] {
        text = printed([&](FILE *fp) { body->print(fp, 0); });
    });
    // After the loop `last` is the position of the final newline. The search for the start of the
    // last line therefore begins one character before it.
    size_t lines = 0, last = 0;
    for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1)) {
        lines++;
        last = at;
    }
    EXPECT_EQ(lines, 4000u);
    // The innermost line: the load, labelled by the last reference above it.
    std::string final_line = text.substr(text.rfind('\n', last - 1) + 1);
    // The root has no label, and the instructions below it count from e1: 3998 negations take e1
    // to e3998, and the load gets e3999. The neg on e3997 correspondingly refers to e3998.
    EXPECT_NE(final_line.find("e3999: ldc"), std::string::npos);
    EXPECT_NE(text.find("e3997: neg t:g4 (i.32) e3998\n"), std::string::npos);
}

TEST_F(trees, ValuesUsedAcrossExpressionsArePromotedToVariables)
{
    // [ldc 1, str, add, str]: the add uses the ldc across the first store.
    instruction *one = ldc(1);
    // Folding the load into the second store's tree would move it past the first store. It is kept
    // in place instead and its value carried over in a new variable.
    body->append(node(one));
    body->append(node(new in_rrr(io_str, type_void, operand(), operand(a), operand(b))));
    instruction *add = rrr(io_add, operand(), operand(one), operand(c));
    body->append(node(add));
    body->append(node(new in_rrr(io_str, type_void, operand(), operand(b), operand(add))));
    p->block()->number_instrs();
    unsigned add_num = add->number();

    // The numbers are given beforehand because the warning prints one, and it is the number of the
    // using add, not of the load. The capture covers the conversion alone.
    testing::internal::CaptureStderr();
    body->cvt_to_trees();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "Warning: cvt_to_trees - node " + std::to_string(add_num) +
                       " used across expressions (promoted)\n");
    // What remains is [node0 = ldc 1, str, str with the add inside]: the add is used by the store
    // right after it and folds in as usual, now reading the variable in place of the load.
    ASSERT_EQ(body->count(), 3);
    var_sym *v = pst->lookup_var("node0", FALSE);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(instr_of((*body)[0]), one);
    EXPECT_EQ(one->dst_op(), operand(v));
    EXPECT_EQ(add->src_op(0), operand(v));
    EXPECT_EQ(instr_of((*body)[2])->src_op(1).instr(), add);
    EXPECT_EQ(add->number(), add_num);  // numbers are left alone

    // The same list outside any procedure has nowhere to put the variable.
    EXPECT_DEATH(
        {
            tree_node_list free_list;
            instruction *k = ldc(1);
            free_list.append(node(k));
            free_list.append(node(new in_rrr(io_str, type_void, operand(), operand(a),
                                             operand(b))));
            instruction *u = rrr(io_add, operand(), operand(k), operand(c));
            free_list.append(node(u));
            free_list.append(node(new in_rrr(io_str, type_void, operand(), operand(b),
                                             operand(u))));
            free_list.cvt_to_trees();
        },
        lit("cvt_to_trees - node used across expressions but no parent symtab"));
}

TEST_F(trees, OperandFormOfLists)
{
    tree_node_list l(p->block());
    EXPECT_FALSE(l.is_op());
    // An empty list is not in operand form but can be put into it. A variable is held through an
    // instruction that yields it, which is why the list then has a node with a result type.
    l.set_op(operand(a));
    ASSERT_TRUE(l.is_op());
    EXPECT_EQ(l.op(), operand(a));
    EXPECT_EQ(instr_of(l.head()->contents)->result_type(), type_signed);
    EXPECT_FALSE(l.op_is_intconst(nullptr));

    tree_node_list with_dst(p->block());
    // A destination rules out the operand form, even for a single copy instruction. The two death
    // checks at the end use this list, as it can neither be read as an operand nor be set to one.
    with_dst.append(node(rrr(io_cpy, operand(b), operand(a))));
    EXPECT_FALSE(with_dst.is_op());

    // A flat [ldc 7, cpy] is converted on demand; the constant shows.
    tree_node_list flat(p->block());
    instruction *seven = ldc(7);
    flat.append(node(seven));
    flat.append(node(rrr(io_cpy, operand(), operand(seven))));
    // Two nodes are not yet the operand form, and the constant test looks at the last node without
    // converting. Asking for op() folds the load into the copy, after which the list has one node
    // and the same question succeeds.
    EXPECT_FALSE(flat.is_op());
    int k = 0;
    EXPECT_FALSE(flat.op_is_intconst(&k));  // the last node is the cpy
    EXPECT_EQ(flat.op(), operand(seven));
    EXPECT_TRUE(flat.is_op());
    EXPECT_EQ(flat.count(), 1);
    EXPECT_TRUE(flat.op_is_intconst(&k));
    EXPECT_EQ(k, 7);

    tree_node_list last_ldc(p->block());
    // The constant test reads the last instruction, so a load that stores into a variable still
    // counts as a constant, although such a list has no operand form.
    last_ldc.append(node(ldc(3, operand(a))));
    k = 0;
    EXPECT_TRUE(last_ldc.op_is_intconst(&k));
    EXPECT_EQ(k, 3);

    tree_for *f = new tree_for(i, FOR_SLT, L1, L2, nullptr, operand(ldc(0)), operand(b),
                               operand(ldc(2)), nullptr);
    body->append(f);
    // `k` still holds 3 from the check above, so the 0 shows that the call stored the bound.
    EXPECT_TRUE(f->lb_is_constant(&k));
    EXPECT_EQ(k, 0);
    EXPECT_FALSE(f->ub_is_constant(&k));
    EXPECT_EQ(f->ub_op(), operand(b));
    // The step's instruction lies in a child list of the loop, and owner() must lead from there to
    // the loop itself.
    EXPECT_EQ(f->step_op().instr()->owner(), f);
    f->set_ub_op(operand(c));
    EXPECT_EQ(f->ub_op(), operand(c));

    EXPECT_DEATH(
        {
            tree_node_list e(p->block());
            e.append(new tree_instr(nullptr));
            e.is_op();
        },
        lit("tree_node_list::is_op - empty tree_instr"));
    EXPECT_DEATH(with_dst.op(), lit("tree_node_list::op - cannot convert to operand"));
    EXPECT_DEATH(with_dst.set_op(operand(a)), lit("tree_node_list::set_op - cannot cvt to op"));
}

TEST_F(trees, InstructionOwnershipAndSetters)
{
    instruction *x = ldc(1);
    tree_instr *t = node(x);
    EXPECT_EQ(x->parent(), t);
    // A node holds one instruction at a time. A new one is refused until the old one is taken off,
    // so that it cannot be lost without notice.
    EXPECT_DEATH(t->set_instr(ldc(2)), lit("tree_instr::set_instr - already have an instruction"));
    // Taking the instruction off clears the link on both sides and destroys nothing, so the same
    // instruction can be put back.
    t->remove_instr(x);
    EXPECT_EQ(t->instr(), nullptr);
    EXPECT_EQ(x->parent(), nullptr);
    t->set_instr(x);
    EXPECT_EQ(t->instr(), x);

    instruction *mul = rrr(io_mul, operand(), operand(a), operand(b));
    instruction *add = rrr(io_add, operand(c), operand(mul), operand(ldc(4)));
    tree_instr *ta = node(add);
    std::vector<instruction *> pre, post;
    auto collect = [](instruction *in, void *v) {
        ((std::vector<instruction *> *)v)->push_back(in);
    };
    // Preorder gives add, mul, load and postorder mul, load, add: operands keep their
    // left-to-right order, and only the place of the user changes.
    ta->instr_map(collect, &pre, TRUE);
    ta->instr_map(collect, &post, FALSE);
    ASSERT_EQ(pre.size(), 3u);
    EXPECT_EQ(pre[0], add);
    EXPECT_EQ(pre[1], mul);
    ASSERT_EQ(post.size(), 3u);
    EXPECT_EQ(post[0], mul);
    EXPECT_EQ(post[2], add);
    delete ta;
    delete t;
}

TEST_F(trees, RecordsOfListsAndStructuredNodes)
{
    // An empty list is a single end mark.
    std::string bytes;
    tree_node_list empty;
    tree_node_list *back = write_and_read(&empty, nullptr, &bytes);
    EXPECT_TRUE(back->is_empty());
    // The end mark takes 40 bytes, so even an empty list leaves something in the file by which the
    // reader knows where it stops.
    EXPECT_EQ(bytes.size(), 40u);
    EXPECT_NE(bytes.find("!list_end!"), std::string::npos);
    delete back;

    // A loop with an empty test, a mark carrying "!for!" and "!loop!", and
    // an ordinary mark with a line annotation.
    tree_node_list l;
    tree_node_list *lb = new tree_node_list;
    lb->append(node(ldc(1, operand(a))));
    tree_loop *loop = new tree_loop(lb, nullptr, L1, L2, L3);
    loop->set_number(7);
    l.append(loop);
    tree_for *f = new tree_for(i, FOR_UGTE, L1, L2, nullptr, operand(a), operand(b),
                               operand(c), nullptr);
    // With this data a tree_for also carries the annotation that marks a loop. The reader has to
    // recognise the node as a for and give the loop annotation back as an ordinary one, while the
    // for annotation is used up in building the node.
    immed_list *loop_data = new immed_list(immed(L1, 0), immed(L2, 0), immed(L3, 0));
    loop_data->append(immed(1));
    f->append_annote(k_loop, loop_data);
    l.append(f);
    in_rrr *mrk = new in_rrr(io_mrk, type_void);
    mrk->append_annote(k_line, new immed_list(immed(3), immed("x.c")));
    l.append(node(mrk));
    p->block()->number_instrs();
    back = write_and_read(&l, p->block());
    ASSERT_EQ(back->count(), 3);
    tree_node *n0 = (*back)[0], *n1 = (*back)[1], *n2 = (*back)[2];
    // The loop returns with its number and each label in its own role. The missing test list comes
    // back as an empty list, not as null, and the parent links are set anew.
    ASSERT_TRUE(n0->is_loop());
    tree_loop *rl = (tree_loop *)n0;
    EXPECT_EQ(rl->number(), 7u);
    EXPECT_EQ(rl->contlab(), L1);
    EXPECT_EQ(rl->brklab(), L2);
    EXPECT_EQ(rl->toplab(), L3);
    EXPECT_EQ(rl->body()->count(), 1);
    EXPECT_TRUE(rl->test()->is_empty());
    EXPECT_EQ(rl->body()->parent(), rl);
    EXPECT_EQ(rl->parent(), back);
    ASSERT_TRUE(n1->is_for());
    tree_for *rf = (tree_for *)n1;
    EXPECT_EQ(rf->index(), i);
    EXPECT_EQ(rf->test(), FOR_UGTE);
    EXPECT_EQ(rf->lb_op(), operand(a));
    EXPECT_EQ(rf->step_op(), operand(c));
    EXPECT_NE(rf->peek_annote(k_loop), nullptr);
    EXPECT_EQ(rf->peek_annote(k_for), nullptr);
    ASSERT_TRUE(n2->is_instr());
    EXPECT_EQ(instr_of(n2)->opcode(), io_mrk);
    EXPECT_NE(instr_of(n2)->peek_annote(k_line), nullptr);
    delete back;
}

TEST_F(trees, AnnotationsOnATreeInstrAreNotWritten)
{
    tree_node_list l;
    tree_instr *t = node(ldc(1, operand(a)));
    // The annotation is put on the node and not on the instruction inside it. Records are written
    // for instructions, so this one is dropped with a warning that names it. The second is of a
    // kind that is not output, so it goes without a word.
    t->append_annote(k_line, new immed_list(immed(4), immed("y.c")));
    t->append_annote(k_orig_type, new immed_list(immed(type_signed)));  // not output
    l.append(t);
    p->block()->number_instrs();
    testing::internal::CaptureStderr();
    tree_node_list *back = write_and_read(&l, nullptr);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("cannot write \"line\" annotation on tree_instr"), std::string::npos)
        << err;
    EXPECT_EQ(err.find("orig_type"), std::string::npos);
    ASSERT_EQ(back->count(), 1);
    EXPECT_FALSE(back->head()->contents->are_annotations());
    EXPECT_EQ(instr_of(back->head()->contents)->peek_annote(k_line), nullptr);
    delete back;
}

TEST_F(trees, BlocksWriteInTheirOwnScope)
{
    block_symtab *inner = new block_symtab("inner");
    pst->add_child(inner);
    var_sym *t = inner->new_var(type_signed, "t");
    // The variable was added after SetUp had numbered the locals, so they are numbered again
    // before anything is written.
    pst->number_locals();
    tree_node_list *bb = new tree_node_list;
    bb->append(node(ldc(1, operand(t))));
    tree_block *blk = new tree_block(bb, inner);
    body->append(blk);
    p->block()->number_instrs();
    tree_node_list *back = write_and_read(body, p->block());
    ASSERT_EQ(back->count(), 1);
    ASSERT_TRUE(back->head()->contents->is_block());
    tree_block *rb = (tree_block *)back->head()->contents;
    // Reading builds a new table beside the original, even under the same name, and hangs it below
    // the same parent. Symbols in the records then have to resolve in the new table, as the check
    // on the variable's parent shows.
    EXPECT_NE(rb->symtab(), inner);
    EXPECT_STREQ(rb->symtab()->name(), "inner");
    EXPECT_EQ(rb->symtab()->parent(), pst);
    EXPECT_EQ(rb->symtab()->block(), rb);
    ASSERT_EQ(rb->body()->count(), 1);
    var_sym *rt = (var_sym *)instr_of(rb->body()->head()->contents)->dst_op().symbol();
    EXPECT_EQ(rt->parent(), rb->symtab());
    EXPECT_STREQ(rt->name(), "t");
    delete back;
    EXPECT_EQ(pst->lookup_child("inner"), inner);  // the copy detached its table

    // Writing from the wrong scope is refused.
    std::string scope_path = test_path("_scope.rec");
    // The stream is opened outside the death test, but the wrong scope is set inside it, in the
    // child process, so the global stays as it was for the rest of the test.
    out_stream os(scope_path.c_str());
    os.open();
    EXPECT_DEATH(
        {
            write_scope = fs;
            blk->write(&os);
        },
        lit("write_scope == old_scope"));
}

TEST_F(trees, BlockTableNamesComeBackAsTheyWere)
{
    // A table without a name reads back without one (the record holds "",
    // as files written before did), a named one keeps its name.
    for (const char *nm : {(const char *)nullptr, "inner"}) {
        block_symtab *inner = new block_symtab(nm);
        pst->add_child(inner);
        tree_node_list *l = new tree_node_list;
        l->append(new tree_block(new tree_node_list, inner));
        body->append(new tree_loop(l, nullptr, L1, L2, L3));
        p->block()->number_instrs();
        tree_node_list *back = write_and_read(body, p->block());
        tree_loop *loop = (tree_loop *)back->head()->contents;
        tree_block *rb = (tree_block *)loop->body()->head()->contents;
        if (nm == nullptr)
            EXPECT_EQ(rb->symtab()->name(), nullptr);
        else
            EXPECT_STREQ(rb->symtab()->name(), nm);
        delete back;
        // The original is destroyed with the copy, so the second round starts with an empty body
        // and its loop is the head of the list again.
        delete body->pop();
    }
}

TEST_F(trees, PrintedForms)
{
    tree_for *f = new tree_for(i, FOR_SLT, L1, L2, nullptr, operand(a), operand(b),
                               operand(c), nullptr);
    tree_if *tif = new tree_if(L3, nullptr, nullptr, nullptr);
    tree_loop *loop = new tree_loop(nullptr, nullptr, L1, L2, L3);
    body->append(f);
    body->append(tif);
    body->append(loop);
    EXPECT_EQ(printed([&](FILE *fp) { f->print(fp, 0); }),
              "FOR (Index=p.i Test=SLT Cont=L:p.L1 Brk=L:p.L2)\n"
              "FOR LB\n  p.a\nFOR UB\n  p.b\nFOR STEP\n  p.c\n"
              "FOR LANDING PAD\nFOR BODY\nFOR END\n");
    EXPECT_EQ(printed([&](FILE *fp) { tif->print(fp, 1); }),
              "  IF (Jumpto=L:p.L3)\n  IF HEADER\n  IF THEN\n  IF ELSE\n  IF END\n");
    // A node's number goes into the indentation and does not widen it: depth 5 means ten columns,
    // and "  12:" with five blanks fills exactly those, so the header lines up with the lines
    // below it.
    loop->set_number(12);
    EXPECT_EQ(printed([&](FILE *fp) { loop->print(fp, 5); }),
              "  12:     LOOP (Top=L:p.L3 Cont=L:p.L1 Brk=L:p.L2)\n"
              "          LOOP BODY\n          LOOP TEST\n          LOOP END\n");
    // A value outside the listed tests prints as an empty name and the line goes on. Just the
    // first line is compared, since the others do not depend on the test.
    f->set_test((tree_for_test)99);
    std::string odd = printed([&](FILE *fp) { f->print(fp, 0); });
    EXPECT_EQ(odd.substr(0, odd.find('\n')), "FOR (Index=p.i Test= Cont=L:p.L1 Brk=L:p.L2)");

    // A bound that is an instruction prints as the instruction's lines.
    f->lb_list()->op().remove();
    instruction *zero = ldc(0);
    // The bound's expected lines come from printing the instruction itself one level deep, so the
    // check follows any change in how instructions print.
    f->set_lb_op(operand(zero));
    std::string with_ldc = printed([&](FILE *fp) { f->print(fp, 0); });
    std::string ldc_lines = printed([&](FILE *fp) { zero->print(fp, 1, 0, nullptr); });
    EXPECT_NE(with_ldc.find("FOR LB\n" + ldc_lines + "FOR UB\n"), std::string::npos)
        << with_ldc;
}

TEST_F(trees, CloningGivesStructuredNodesNewLabels)
{
    tree_node_list *lb = new tree_node_list;
    // The jump targets the loop's own label, so a correct copy must redirect it to the new label
    // and not leave it jumping into the original.
    lb->append(node(new in_bj(io_jmp, L1)));
    tree_loop *loop = new tree_loop(lb, nullptr, L1, L2, L3);
    body->append(loop);
    int syms_before = pst->symbols()->count();
    tree_loop *copy = loop->clone();
    ASSERT_NE(copy, nullptr);
    body->append(copy);
    // The new labels are different objects in the same table. They keep the old names, so they can
    // be told apart by address and not by name.
    for (label_sym *l : {copy->contlab(), copy->brklab(), copy->toplab()}) {
        EXPECT_NE(l, L1);
        EXPECT_NE(l, L2);
        EXPECT_NE(l, L3);
        EXPECT_EQ(l->parent(), pst);
    }
    EXPECT_STREQ(copy->contlab()->name(), "L1");
    EXPECT_EQ(pst->symbols()->count(), syms_before + 3);
    // The jump in the copied body goes to the copied label.
    EXPECT_EQ(((in_bj *)instr_of(copy->body()->head()->contents))->target(),
              copy->contlab());

    // clone() got through above because it replaced the labels first. clone_helper() relies on a
    // record that already holds them, so an empty record makes it die instead of sharing labels
    // between two loops.
    replacements none;
    EXPECT_DEATH(loop->clone_helper(&none, FALSE),
                 lit("tree_loop::clone_helper - label(s) have not been replaced"));
    tree_for *f = new tree_for(i, FOR_EQ, L1, L2, nullptr, operand(a), operand(b),
                               operand(c), nullptr);
    body->append(f);
    EXPECT_DEATH(f->clone_helper(&none, FALSE),
                 lit("tree_for::clone_helper - label(s) have not been replaced"));
    tree_if *tif = new tree_if(L3, nullptr, nullptr, nullptr);
    body->append(tif);
    EXPECT_DEATH(tif->clone_helper(&none, FALSE),
                 lit("tree_if::clone_helper - label has not been replaced"));
}

TEST_F(trees, ResolvingWithoutAScopeCopiesOnlyUnresolvedSymbols)
{
    replacements r;
    r.add_sym_ref(a, nullptr, TRUE);
    r.add_sym_ref(b, nullptr, TRUE);
    r.add_sym_ref(c, nullptr, TRUE);
    r.add_sym_ref(c, nullptr, TRUE);  // listed once
    r.add_sym_ref(i, nullptr, FALSE); // no scope, not forced: nothing
    // The three variables are forced in despite the missing scope, the repeated `c` adds nothing,
    // and `i` without force is left out.
    EXPECT_EQ(r.oldsyms.count(), 3);
    r.newsyms.append(b);
    r.newsyms.append(a);
    // New symbols pair with old ones by position. The first two are given, a to b and b to a, so
    // they are left alone, and just the third, `c`, gets a copy: same name, same table, another
    // object.
    r.resolve_exposed_refs(nullptr);
    ASSERT_EQ(r.newsyms.count(), 3);
    EXPECT_EQ(r.newsyms[0], b);
    EXPECT_EQ(r.newsyms[1], a);
    sym_node *copy = r.newsyms[2];
    EXPECT_NE(copy, c);
    EXPECT_STREQ(copy->name(), "c");
    EXPECT_EQ(copy->parent(), pst);

    // More new symbols than old ones cannot be paired. For instructions nothing is created on
    // demand: one old reference without its replacement fails the count check.
    replacements bad;
    bad.newsyms.append(a);
    EXPECT_DEATH(bad.resolve_exposed_refs(nullptr),
                 lit("resolve_exposed_refs - invalid symbol lists"));
    replacements instrs;
    instrs.add_instr_ref(nullptr);
    EXPECT_DEATH(instrs.resolve_exposed_refs(nullptr),
                 lit("oldinstrs.count() == newinstrs.count()"));
}

TEST_F(trees, CloningAFlatListRedirectsItsReferences)
{
    tree_node_list l(p->block());
    instruction *k = ldc(3);
    l.append(node(k));
    // The load already has a node, so the add refers to it across nodes instead of containing it.
    // Cloning must then redirect the reference in the copied list, while operands that are
    // variables stay the same symbols.
    instruction *add = rrr(io_add, operand(a), operand(k), operand(b));
    l.append(node(add));
    tree_node_list *copy = l.clone();
    ASSERT_EQ(copy->count(), 2);
    instruction *k2 = instr_of((*copy)[0]), *add2 = instr_of((*copy)[1]);
    EXPECT_NE(k2, k);
    EXPECT_EQ(add2->src_op(0), operand(k2));
    EXPECT_EQ(k2->dst_op(), operand(add2));
    EXPECT_EQ(add2->dst_op(), operand(a));
    EXPECT_EQ(k->dst_op(), operand(add));  // the original is untouched
    delete copy;
}

namespace {

// Whether the object's annotations are held in the compact form: only then
// does write_compact_annotes write anything.
bool held_compact(vorl_object *o)
{
    std::string path = test_path(".compact");
    out_stream os(path.c_str());
    os.open();
    // Works as a probe that leaves the object's form alone, so the tests can call it before and
    // after other operations. It also answers false for an object without annotations.
    bool compact = o->write_compact_annotes(&os);
    os.close();
    remove(path.c_str());
    return compact;
}

std::string printed_instr(instruction *in)
{
    return printed([&](FILE *fp) { in->print(fp, 1, 0, nullptr); });
}

}  // namespace

// Marks read from a file keep a lone "line" annotation of an int and a
// string in the object's own word; every other shape stays a list. Either
// way the reader sees what was written: the printed form, the records
// written again, the data handed out and changed through the annotation
// operations, and the copies.
TEST_F(trees, LoneLineAnnotationsReadCompactAndAnswerAsTheList)
{
    struct shape {
        immed_list *data;
        bool extra;      // a second annotation beside the line
        bool compact;    // expected form after reading
    };
    char *other = k_history;
    // Compact are a lone int with a string and a lone int, up to both ends of the int range. The
    // order reversed, two ints, three items, an integer too large for an int or a second
    // annotation keep the list. The lowest int is written as -2147483647 - 1 because 2147483648
    // does not fit an int.
    std::vector<shape> shapes = {
        {new immed_list(immed(3), immed("x.c")), false, true},
        {new immed_list(immed(-1), immed("y.h")), false, true},
        {new immed_list(immed(-2147483647 - 1), immed("x.c")), false, true},
        {new immed_list(immed(2147483647), immed("")), false, true},
        {new immed_list(immed(3)), false, true},  // a lone one-int annotation
        {new immed_list(immed("x.c"), immed(3)), false, false},
        {new immed_list(immed(3), immed(4)), false, false},
        {new immed_list(immed(3), immed("x.c"), immed(4)), false, false},
        {new immed_list(immed(im_extended_int, "99999999999"), immed("x.c")), false, false},
        {new immed_list(immed(5), immed("x.c")), true, false},
    };
    tree_node_list l;
    std::vector<std::string> written_forms;
    for (shape &s : shapes) {
        in_rrr *mrk = new in_rrr(io_mrk, type_void);
        mrk->append_annote(k_line, s.data);
        if (s.extra) mrk->append_annote(other, new immed_list(immed("h")));
        l.append(node(mrk));
        // The printed form is taken before writing, and the instructions read back must match it
        // whichever form holds their annotation.
        written_forms.push_back(printed_instr(mrk));
    }
    // An instruction other than a mark is held the same way.
    instruction *load = ldc(7, operand(a));
    load->append_annote(k_line, new immed_list(immed(8), immed("x.c")));
    l.append(node(load));
    written_forms.push_back(printed_instr(load));
    p->block()->number_instrs();

    std::string first, second;
    tree_node_list *back = write_and_read(&l, p->block(), &first);
    ASSERT_EQ(back->count(), (int)shapes.size() + 1);
    // Index shapes.size() is the load added after the marks, so it gets the expectations of a lone
    // line annotation.
    for (size_t k = 0; k < shapes.size() + 1; k++) {
        instruction *in = instr_of((*back)[k]);
        bool want = k < shapes.size() ? shapes[k].compact : true;
        EXPECT_EQ(held_compact(in), want) << k;
        EXPECT_TRUE(in->are_annotations()) << k;
        EXPECT_EQ(in->num_output_annotes(), k < shapes.size() && shapes[k].extra ? 2 : 1);
        EXPECT_EQ(printed_instr(in), written_forms[k]) << k;
        // Looking for another name neither finds anything nor expands.
        EXPECT_EQ(in->peek_annote(other) != nullptr, k < shapes.size() && shapes[k].extra);
        EXPECT_EQ(in->get_annote(k_block), nullptr);
        // Printing, counting and asking for other names have all run by now, and none of them may
        // have turned the word into a list.
        EXPECT_EQ(held_compact(in), want) << k;
    }
    // Written again from the compact form: the same records.
    tree_node_list *again = write_and_read(back, p->block(), &second);
    // `first` was written from annotations made as lists and `second` from what was read, so equal
    // bytes mean that the form does not show in the file.
    EXPECT_EQ(second, first);
    delete again;

    // The data handed out is the list that was read, the file name the
    // interned text itself; changed through it, the change is seen.
    instruction *m0 = instr_of((*back)[0]);
    // Asking for the held name has to hand out a real list that the caller may change. The object
    // therefore switches to the list form, and the change made below shows up when it is printed.
    immed_list *data = (immed_list *)m0->peek_annote(k_line);
    ASSERT_NE(data, nullptr);
    EXPECT_FALSE(held_compact(m0));
    ASSERT_EQ(data->count(), 2);
    EXPECT_EQ((*data)[0], immed(3));
    EXPECT_EQ((*data)[1].string(), lexicon->enter("x.c")->sp);
    data->append(immed(4));
    EXPECT_EQ(printed_instr(m0), "  mrk \n    [\"line\": 3 \"x.c\" 4]\n");

    // Copies of a compact instruction carry the same annotation.
    instruction *m1 = instr_of((*back)[1]);
    ASSERT_TRUE(held_compact(m1));
    instruction *copy = m1->clone(pst);
    EXPECT_EQ(printed_instr(copy), printed_instr(m1));
    immed_list *copied = (immed_list *)copy->peek_annote(k_line);
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ((*copied)[0], immed(-1));
    EXPECT_EQ((*copied)[1], immed("y.h"));
    delete copy;

    // Taken off, replaced, moved to a mark: as with the list.
    instruction *m2 = instr_of((*back)[2]);
    ASSERT_TRUE(held_compact(m2));
    // get_annote() removes the annotation and passes the list to the caller, who deletes it. The
    // object is left with neither a list nor a word.
    immed_list *taken = (immed_list *)m2->get_annote(k_line);
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ((*taken)[0], immed(-2147483647 - 1));
    EXPECT_FALSE(m2->are_annotations());
    EXPECT_EQ(m2->num_output_annotes(), 0);
    delete taken;
    instruction *m3 = instr_of((*back)[3]);
    ASSERT_TRUE(held_compact(m3));
    m3->set_annote(k_line, new immed_list(immed(9), immed("z.c")));
    EXPECT_EQ(printed_instr(m3), "  mrk \n    [\"line\": 9 \"z.c\"]\n");
    instruction *load_back = instr_of((*back)[shapes.size()]);
    in_rrr *mrk = new in_rrr(io_mrk, type_void);
    // The annotation moves and is not copied: the load ends without any, and deleting the mark
    // disposes of it.
    load_back->annotes_to_mrk(mrk);
    EXPECT_FALSE(load_back->are_annotations());
    immed_list *moved = (immed_list *)mrk->peek_annote(k_line);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ((*moved)[0], immed(8));
    delete mrk;
    delete back;
}

// A line made through append_line_annote is held in the object's word when
// the object has no other annotation, and is then in every way the line
// append_annote makes: printed, counted, written, read back and handed out.
TEST_F(trees, LinesMadeCompactAnswerAsTheList)
{
    // File names are passed as interned text, and the checks below compare the pointers, so the
    // name must not be copied on the way through the word.
    char *xc = lexicon->enter("x.c")->sp, *empty = lexicon->enter("")->sp;
    struct shape {
        int line;
        char *file;
        bool before;  // another annotation is there first: the list
    };
    std::vector<shape> shapes = {
        {3, xc, false},
        {-2147483647 - 1, xc, false},
        {2147483647, empty, false},
        {0, xc, true},
    };
    tree_node_list listed, made;
    // Two instructions differ just in how their line was made, by list or by append_line_annote().
    // Each check sets one against the other, so the list form serves as the reference.
    for (const shape &s : shapes) {
        instruction *as_list = ldc(1, operand(a));
        instruction *as_line = ldc(1, operand(a));
        // The other annotation has to come first: with one already present the new line cannot use
        // the word, and held_compact() is expected to say no.
        if (s.before) {
            as_list->append_annote(k_history, new immed_list(immed("h")));
            as_line->append_annote(k_history, new immed_list(immed("h")));
        }
        as_list->append_annote(k_line, new immed_list(immed(s.line), immed(s.file)));
        as_line->append_line_annote(s.line, s.file);
        EXPECT_EQ(held_compact(as_line), !s.before) << s.line;
        EXPECT_EQ(printed_instr(as_line), printed_instr(as_list)) << s.line;
        EXPECT_EQ(as_line->num_output_annotes(), as_list->num_output_annotes());
        listed.append(node(as_list));
        made.append(node(as_line));
    }
    p->block()->number_instrs();
    std::string from_lists, from_made;
    delete write_and_read(&listed, p->block(), &from_lists);
    tree_node_list *back = write_and_read(&made, p->block(), &from_made);
    // Both lists must yield the same records. The list read back from the first is deleted at
    // once, as its bytes are all that matters.
    EXPECT_EQ(from_made, from_lists);
    ASSERT_EQ(back->count(), (int)shapes.size());
    for (size_t k = 0; k < shapes.size(); k++) {
        immed_list *data = (immed_list *)instr_of((*back)[k])->peek_annote(k_line);
        ASSERT_NE(data, nullptr) << k;
        ASSERT_EQ(data->count(), 2) << k;
        EXPECT_EQ((*data)[0], immed(shapes[k].line)) << k;
        EXPECT_EQ((*data)[1].string(), shapes[k].file) << k;
    }
    delete back;
    // Handed out from the word: the list, with the interned name itself.
    instruction *m = ldc(1, operand(a));
    m->append_line_annote(12, xc);
    immed_list *data = (immed_list *)m->peek_annote(k_line);
    ASSERT_NE(data, nullptr);
    EXPECT_FALSE(held_compact(m));
    EXPECT_EQ((*data)[0], immed(12));
    EXPECT_EQ((*data)[1].string(), xc);
    delete m;
}

// A lone annotation of one int under a name registered flat (the raising's
// register numbers) is held in the object's word, made through
// append_int_annote or read from a file; every other shape stays a list.
// Either way readers see what the list form gives: printing, the records
// written, the data handed out and changed, the copies, and the accessors
// that look without building anything.
TEST_F(trees, LoneIntAnnotationsHeldCompactAnswerAsTheList)
{
    static char *reg = nullptr, *quiet = nullptr;
    // The names are registered once per process, so running the test repeatedly does not register
    // them again. The first is written to files and the second is not.
    if (reg == nullptr) {
        reg = lexicon->enter("test_reg_number")->sp;
        register_annote(new annote_def(reg, TRUE));
        quiet = lexicon->enter("test_reg_unwritten")->sp;
        register_annote(new annote_def(quiet, FALSE));
    }
    char *other = k_history;
    struct shape {
        char *name;
        immed_list *data;  // the list form's data
        bool extra;        // a second annotation after it
        bool made_compact; // through append_int_annote
        bool read_compact; // after writing and reading
    };
    // made_compact and read_compact differ in two cases. The unwritten name is compact in memory
    // but absent after reading. The value 4 goes into the word first, but the second annotation
    // turns it into a list before anything is written.
    std::vector<shape> shapes = {
        {reg, new immed_list(immed(7)), false, true, true},
        {reg, new immed_list(immed(0)), false, true, true},
        {reg, new immed_list(immed(-1)), false, true, true},
        {reg, new immed_list(immed(-2147483647 - 1)), false, true, true},
        {reg, new immed_list(immed(2147483647)), false, true, true},
        {quiet, new immed_list(immed(5)), false, true, false},  // written as none
        {reg, new immed_list(immed(4)), true, true, false},
        {reg, new immed_list(immed("x")), false, false, false},
        {reg, new immed_list(immed(im_extended_int, "99999999999")), false, false, false},
        {reg, new immed_list(immed(1), immed(2)), false, false, false},
    };
    // The annotation lines of an instruction's printed form.
    auto annotations = [](instruction *in) {
        std::string t = printed_instr(in);
        return t.substr(t.find('\n') + 1);
    };
    tree_node_list made, listed;
    std::vector<std::string> list_forms;
    for (shape &s : shapes) {
        instruction *as_list = ldc(1, operand(a));
        as_list->append_annote(s.name, s.data);
        instruction *as_int = ldc(1, operand(a));
        // append_int_annote() fits data of exactly one int. Other data, the oversized integer
        // included, goes in as a list, and as a clone, because the original already belongs to the
        // instruction made as a list.
        if (s.data->count() == 1 && s.data->head()->contents.is_integer())
            as_int->append_int_annote(s.name, s.data->head()->contents.integer());
        else
            as_int->append_annote(s.name, s.data->clone());
        if (s.extra) {
            as_list->append_annote(other, new immed_list(immed("h")));
            as_int->append_annote(other, new immed_list(immed("h")));
        }
        EXPECT_EQ(held_compact(as_int), s.made_compact && !s.extra) << list_forms.size();
        list_forms.push_back(printed_instr(as_list));
        EXPECT_EQ(printed_instr(as_int), list_forms.back());
        EXPECT_EQ(as_int->num_output_annotes(), as_list->num_output_annotes());
        listed.append(node(as_list));
        made.append(node(as_int));
    }
    p->block()->number_instrs();

    // The compact objects write the very records the lists do, and read
    // back as they were written.
    std::string from_lists, from_made, again;
    delete write_and_read(&listed, p->block(), &from_lists);
    tree_node_list *back = write_and_read(&made, p->block(), &from_made);
    EXPECT_EQ(from_made, from_lists);
    ASSERT_EQ(back->count(), (int)shapes.size());
    for (size_t k = 0; k < shapes.size(); k++) {
        instruction *in = instr_of((*back)[k]);
        EXPECT_EQ(held_compact(in), shapes[k].read_compact) << k;
        if (shapes[k].name != quiet) {  // written as none
            EXPECT_EQ(printed_instr(in), list_forms[k]) << k;
        }
        immed held[2];
        // The return value is the number of items copied out: 1 for a held int, 0 when the
        // annotation is a list, missing or of another name. The expected data can still be read
        // here because `listed` keeps the lists alive.
        EXPECT_EQ(in->peek_compact_immeds(shapes[k].name, held),
                  shapes[k].read_compact ? 1 : 0) << k;
        if (shapes[k].read_compact) {
            EXPECT_EQ(held[0], shapes[k].data->head()->contents) << k;
        }
        // has_annote() also answers for list forms, so it is false just for the name that was not
        // written.
        EXPECT_EQ(in->has_annote(shapes[k].name), shapes[k].name != quiet) << k;
        // Looking at or for other names neither finds anything nor expands.
        EXPECT_EQ(in->peek_annote(other) != nullptr, shapes[k].extra) << k;
        EXPECT_EQ(in->peek_compact_immeds(k_line, held), 0) << k;
        EXPECT_FALSE(in->has_annote(k_line)) << k;
        EXPECT_EQ(in->get_annote(k_block), nullptr);
        EXPECT_EQ(held_compact(in), shapes[k].read_compact) << k;
    }
    delete write_and_read(back, p->block(), &again);
    EXPECT_EQ(again, from_made);

    // The data handed out is the list; a change through it is seen.
    instruction *r0 = instr_of((*back)[0]);
    immed_list *data = (immed_list *)r0->peek_annote(reg);
    ASSERT_NE(data, nullptr);
    EXPECT_FALSE(held_compact(r0));
    ASSERT_EQ(data->count(), 1);
    EXPECT_EQ((*data)[0], immed(7));
    // The list is changed in place, with no call on the instruction, so the print shows that the
    // instruction now uses this very list.
    data->head()->contents = immed(8);
    EXPECT_EQ(annotations(r0), "    [\"test_reg_number\": 8]\n");

    // Copies carry the same annotation.
    instruction *r1 = instr_of((*back)[1]);
    ASSERT_TRUE(held_compact(r1));
    instruction *copy = r1->clone(pst);
    EXPECT_EQ(printed_instr(copy), printed_instr(r1));
    immed_list *copied = (immed_list *)copy->peek_annote(reg);
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->count(), 1);
    EXPECT_EQ((*copied)[0], immed(0));
    delete copy;

    // Taken off, replaced, added to, moved to a mark: as with the list.
    instruction *r2 = instr_of((*back)[2]);
    immed_list *taken = (immed_list *)r2->get_annote(reg);
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ((*taken)[0], immed(-1));
    EXPECT_FALSE(r2->are_annotations());
    EXPECT_FALSE(r2->has_annote(reg));
    delete taken;
    instruction *r3 = instr_of((*back)[3]);
    ASSERT_TRUE(held_compact(r3));
    r3->set_annote(reg, new immed_list(immed(9)));
    EXPECT_EQ(annotations(r3), "    [\"test_reg_number\": 9]\n");
    instruction *r4 = instr_of((*back)[4]);
    ASSERT_TRUE(held_compact(r4));
    // The word has room for a single annotation, so a second one moves both into the list, in the
    // order they were added and with the repeated name kept.
    r4->append_int_annote(reg, 3);  // a second one: the list
    EXPECT_FALSE(held_compact(r4));
    EXPECT_EQ(annotations(r4),
              "    [\"test_reg_number\": 2147483647]\n    [\"test_reg_number\": 3]\n");
    in_rrr *mrk = new in_rrr(io_mrk, type_void);
    // The same instruction as before: the copy's list was handed out and deleted, which must not
    // have touched the original's annotation.
    instruction *r1_again = instr_of((*back)[1]);
    r1_again->annotes_to_mrk(mrk);
    EXPECT_FALSE(r1_again->are_annotations());
    immed_list *moved = (immed_list *)mrk->peek_annote(reg);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ((*moved)[0], immed(0));
    delete mrk;
    delete back;
}

// A line read from a file is answered without building its list.
TEST_F(trees, ACompactLineIsPeekedWithoutItsList)
{
    tree_node_list l;
    in_rrr *mrk = new in_rrr(io_mrk, type_void);
    mrk->append_annote(k_line, new immed_list(immed(12), immed("q.c")));
    l.append(node(mrk));
    p->block()->number_instrs();
    tree_node_list *back = write_and_read(&l, p->block(), nullptr);
    instruction *in = instr_of((*back)[0]);
    ASSERT_TRUE(held_compact(in));
    immed held[2];
    // The result 2 stands for the line and the file name, which fill `held` in that order. Unlike
    // peek_annote(), this leaves the word as it is, as the last check confirms.
    ASSERT_EQ(in->peek_compact_immeds(k_line, held), 2);
    EXPECT_EQ(held[0], immed(12));
    EXPECT_EQ(held[1].string(), lexicon->enter("q.c")->sp);
    EXPECT_TRUE(in->has_annote(k_line));
    EXPECT_TRUE(held_compact(in));
    delete back;
}
