// Instructions: the opcode tables; the link rules between users, their
// sub-expressions and flat-list producers under builds, removes and
// destruction for every format with sources; resizing; the role and range
// accessors; ownership queries; cloning; the file records of every format
// (byte for byte, round trips, annotations, malformed input); and the
// printed lines with their expression labels.
#include "code_fixture.h"

#include <csetjmp>
#include <functional>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// GCC defines __SANITIZE_ADDRESS__ in an address sanitizer build, while Clang answers through
// __has_feature, so both routes lead to the same macro.
#define VORL_TEST_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The feature query sits in an #if of its own because a preprocessor without __has_feature could
// not parse it, even behind a defined() test on the same line.
#define VORL_TEST_LEAK_CHECK 1
#endif
#endif
#ifdef VORL_TEST_LEAK_CHECK
#include <sanitizer/lsan_interface.h>
#endif

using namespace code_test;

namespace {

// ---------------------------------------------------------------------
// Opcode tables
// ---------------------------------------------------------------------

TEST(OpcodeTable, NamesAndFormats)
{
    // Each row gives an opcode value with the name and format expected for it. The last three rows
    // lie outside the table: 43 is the first value past it, and 1000 and 0xffffffff are far
    // beyond. They must give "error" and inf_none instead of reading past the end. io_data is
    // inside the table, so its name is "unused" although it too has no format.
    struct row {
        unsigned op;
        const char *name;
        inst_format f;
    } rows[] = {
        {io_eos, "eos", inf_none},      {io_mrk, "mrk", inf_rrr},
        {io_data, "unused", inf_none},  {io_cpy, "cpy", inf_rrr},
        {io_ldc, "ldc", inf_ldc},       {io_sle, "sle", inf_rrr},
        {io_btrue, "btrue", inf_bj},    {io_jmp, "jmp", inf_bj},
        {io_cal, "cal", inf_cal},       {io_ret, "ret", inf_rrr},
        {io_lab, "lab", inf_lab},       {io_array, "array", inf_array},
        {io_mbr, "mbr", inf_mbr},       {io_divfloor, "divfloor", inf_rrr},
        {io_memcpy, "memcpy", inf_rrr}, {io_gen, "gen", inf_gen},
        {43, "error", inf_none},        {1000, "error", inf_none},
        {0xffffffffu, "error", inf_none},
    };
    for (const row &r : rows) {
        EXPECT_STREQ(if_ops_name((if_ops)r.op), r.name) << r.op;
        EXPECT_EQ(which_format((if_ops)r.op), r.f) << r.op;
    }
    // Pins the table size. The row for 43 above and the bad opcodes fed to instruction::read
    // further down rely on 43 being the first invalid value, so adding an opcode means changing
    // those places too.
    EXPECT_EQ(io_last, 43u);
}

// ---------------------------------------------------------------------
// Links, removal and destruction
// ---------------------------------------------------------------------

int destroyed = 0;

// A constant load that counts its own destruction. Tests plant it as a source operand and read the
// counter to learn who freed it and when. The instructions around it are plain ones and do not
// count, so the expected totals cover these objects alone.
struct counted_ldc : public in_ldc {
    // The destination stays null because naming the object as a source of another instruction is
    // what fills it in.
    explicit counted_ldc(int value)
        : in_ldc(type_signed, operand(), immed(value))
    {
    }
    ~counted_ldc() override { destroyed++; }
};

class InstructionTest : public scope_fixture {
protected:
    // The counter is a global that outlives each test object, so it is cleared here. Otherwise the
    // totals would depend on which tests ran before.
    void SetUp() override
    {
        scope_fixture::SetUp();
        destroyed = 0;
    }
};

// Follows one tree through its life. Naming a and b as sources sets their destinations to add, and
// putting add into a node gives the whole tree that node as parent. The counter then reads 1 after
// b is deleted alone, still 1 after the emptied node goes, and 3 once the second node takes add, a
// and c with it.
TEST_F(InstructionTest, BuildingMakesAnExpressionTree)
{
    counted_ldc *a = new counted_ldc(1);
    counted_ldc *b = new counted_ldc(2);
    in_rrr *add = new in_rrr(io_add, int_t, operand(v), operand(a),
                             operand(b));
    // Both ends of the link are set by building the user: nobody called set_dst on a or b.
    EXPECT_EQ(a->dst_op(), operand(add));
    EXPECT_EQ(b->dst_op(), operand(add));
    EXPECT_EQ(add->dst_op(), operand(v));
    tree_instr *node = new tree_instr(add);
    EXPECT_EQ(add->parent(), node);
    EXPECT_EQ(a->parent(), node);
    EXPECT_EQ(b->parent(), node);
    EXPECT_EQ(a->owner(), nullptr);   // the node is in no list

    // A source set later on a parented user joins the tree.
    counted_ldc *c = new counted_ldc(3);
    // Removing works from the producer's side. It finds the user through its own destination,
    // empties the source slot there, and clears its own destination and parent. After that b
    // belongs to nobody and has to be deleted by hand.
    b->remove();
    EXPECT_EQ(add->src2_op(), operand());
    EXPECT_EQ(b->parent(), nullptr);
    EXPECT_EQ(b->dst_op(), operand());
    add->set_src2(operand(c));
    EXPECT_EQ(c->parent(), node);
    delete b;
    EXPECT_EQ(destroyed, 1);

    // Taking the tree out of the node clears every parent; putting it
    // into another node sets them all again.
    node->remove_instr(add);
    EXPECT_EQ(add->parent(), nullptr);
    EXPECT_EQ(a->parent(), nullptr);
    EXPECT_EQ(c->parent(), nullptr);
    tree_instr *other = new tree_instr(add);
    EXPECT_EQ(c->parent(), other);
    // A death test runs its statement in a child process, so the tree here is unchanged afterwards
    // and the test can go on using it. This holds for the other death checks as well.
    EXPECT_DEATH(add->set_parent(node),
                 lit("instruction::set_parent - already have a parent"));
    // The node was emptied by remove_instr, so destroying it must not reach the tree that now
    // hangs in the other node.
    delete node;
    EXPECT_EQ(destroyed, 1);
    delete other;
    EXPECT_EQ(destroyed, 3);
}

TEST_F(InstructionTest, RemoveDetachesFromTheUser)
{
    // A flat list: [ldc #1] [neg v = nd#1]. Removing the producer leaves it
    // in its own node.
    tree_node_list *l = new tree_node_list;
    counted_ldc *c = new counted_ldc(4);
    l->append(new tree_instr(c));
    in_rrr *neg = new in_rrr(io_neg, int_t, operand(v), operand(c));
    l->append(new tree_instr(neg));
    // is_expr is what tells the two kinds of instruction operand apart. Here c was already held by
    // a node when neg named it, so neg refers to it without owning it.
    EXPECT_FALSE(neg->src1_op().is_expr());
    EXPECT_EQ(c->parent(), l->head()->contents);   // not taken into neg's
    c->remove();
    EXPECT_EQ(neg->src1_op(), operand());
    EXPECT_EQ(c->dst_op(), operand());
    EXPECT_EQ(c->parent(), l->head()->contents);
    // remove needs a destination that is an instruction. The destination of neg is the variable v,
    // and that of c is null since its first removal, so both calls are refused.
    EXPECT_DEATH(neg->remove(),
                 lit("instruction::remove - dst must be an instruction"));
    EXPECT_DEATH(c->remove(),
                 lit("instruction::remove - dst must be an instruction"));
    // An instruction still held by its node may not be destroyed.
    EXPECT_DEATH(delete neg,
                 lit("instruction::~instruction - instruction not yet "
                     "removed"));
    // Destroying the list destroys its nodes and the instructions they hold. The count is 1
    // because neg is a plain instruction; c is freed once, through its own node, although neg used
    // to name it.
    delete l;
    EXPECT_EQ(destroyed, 1);
}

// Clearing a source unlinks the producer: a flat-list producer keeps its
// node but names no user, a sub-expression leaves the user's tree. Either
// can then be destroyed after the user without touching it.
TEST_F(InstructionTest, ClearingASourceUnlinksTheProducer)
{
    // The order of steps decides the roles: flat goes into a node before u names it and so stays a
    // flat-list producer, while sub has no node and joins the tree of u.
    counted_ldc *flat = new counted_ldc(1);
    tree_node_list *l = new tree_node_list;
    l->append(new tree_instr(flat));
    counted_ldc *sub = new counted_ldc(2);
    in_rrr *u = new in_rrr(io_add, int_t, operand(v), operand(flat), operand(sub));
    l->append(new tree_instr(u));
    // An assertion that stops the test, since the later checks on sub mean nothing unless it first
    // joined the tree.
    ASSERT_EQ(sub->parent(), l->tail()->contents);
    u->set_src1(operand());
    u->set_src2(operand());
    EXPECT_EQ(flat->dst_op(), operand());
    EXPECT_EQ(flat->parent(), l->head()->contents);
    EXPECT_EQ(sub->dst_op(), operand());
    EXPECT_EQ(sub->parent(), nullptr);
    // The list frees flat and u. The freed user no longer names sub, so sub survives and the count
    // is 1; deleting it by hand makes 2, and c below makes 3.
    delete l;
    EXPECT_EQ(destroyed, 1);
    delete sub;

    // The plain case: v = ldc 1; u = neg v; clear; destroy u, then v.
    counted_ldc *c = new counted_ldc(3);
    in_rrr *neg = new in_rrr(io_neg, int_t, operand(w), operand(c));
    neg->set_src1(operand());
    EXPECT_EQ(c->dst_op(), operand());
    delete neg;
    delete c;
    EXPECT_EQ(destroyed, 3);
}

TEST_F(InstructionTest, SourceAndDestinationRules)
{
    counted_ldc *a = new counted_ldc(1);
    counted_ldc *b = new counted_ldc(2);
    // Built without a destination and with one source, which leaves the second source null for the
    // steps below.
    in_rrr *add = new in_rrr(io_add, int_t, operand(), operand(a));
    add->set_src1(operand(a));                  // the same: fine
    EXPECT_EQ(add->src1_op(), operand(a));
    // A slot that names an instruction cannot be given another operand directly, be it a second
    // instruction, a variable, or through the numbered setter. The old producer would keep a
    // destination pointing at a user that had dropped it. Storing null, as the test above does, or
    // calling remove on the producer unlinks it first.
    EXPECT_DEATH(add->set_src1(operand(b)),
                 lit("check_new_src - instruction operand not yet removed"));
    EXPECT_DEATH(add->set_src1(operand(v)),
                 lit("check_new_src - instruction operand not yet removed"));
    EXPECT_DEATH(add->set_src_op(0, operand(b)),
                 lit("check_new_src - instruction operand not yet removed"));
    add->set_src2(operand(v));
    add->set_src2(operand(w));                  // symbols replace freely
    add->set_src2(operand(b));
    EXPECT_EQ(b->dst_op(), operand(add));

    // A destination that is an instruction is written only as the other half of a source link.
    // Callers must go through the user's source setter, which keeps both halves in step.
    EXPECT_DEATH(add->set_dst(operand(b)),
                 lit("check_new_dst - cannot set dst operand to an "
                     "instruction"));
    // The destination of a is add, which still names a as its source, so overwriting it would
    // leave a link with one end.
    EXPECT_DEATH(a->set_dst(operand(v)),
                 lit("check_new_dst - instruction operand not yet removed"));
    EXPECT_DEATH(in_rrr(io_cpy, int_t, operand(a)),
                 lit("check_new_dst - cannot set dst operand to an "
                     "instruction"));
    // Variables and null may replace one another as destination, since neither has a link back to
    // keep up to date.
    add->set_dst(operand(v));
    add->set_dst(operand());

    in_bj *j = new in_bj(io_jmp, L);
    in_mbr *m = new in_mbr(operand(v), 0, 0, L);
    in_lab *lb = new in_lab(L);
    // Reading the destination of a format without one is allowed and gives null. Setting it is an
    // error, even to null, as the mbr case below shows.
    EXPECT_EQ(j->dst_op(), operand());
    EXPECT_DEATH(j->set_dst(operand(v)),
                 lit("jmp instruction does not have a destination"));
    EXPECT_DEATH(m->set_dst(operand()),
                 lit("mbr instruction does not have a destination"));
    EXPECT_DEATH(lb->set_dst(operand(v)),
                 lit("lab instruction does not have a destination"));
    delete j;
    delete m;
    delete lb;
    delete add;
    // The two producers named by add are sub-expressions, so deleting add freed both.
    EXPECT_EQ(destroyed, 2);
}

// One case per format that has sources: how to build it with two given
// source operands (formats with one source take only the first).
struct format_case {
    const char *name;
    // How many of the two operands the builder uses, not how many source slots the instruction
    // has. The array case counts 2 here, though with one dimension it has four slots: base, offset
    // operand, one index and one bound.
    unsigned nsrc;
    std::function<instruction *(operand, operand)> make;
};

// The builders capture the symbol pointers by value, so they stay usable after this function has
// returned. The variable v serves as destination where the format has one, and L and M as branch
// targets.
std::vector<format_case> formats_with_sources(var_sym *v, label_sym *L,
                                              label_sym *M)
{
    return {
        {"rrr", 2,
         [=](operand x, operand y) {
             return new in_rrr(io_add, type_signed, operand(v), x, y);
         }},
        {"bj", 1,
         [=](operand x, operand) { return new in_bj(io_btrue, L, x); }},
        {"cal", 2,
         [=](operand x, operand y) {
             return new in_cal(type_signed, operand(v), x, y);
         }},
        {"array", 2,
         [=](operand x, operand y) {
             // The constructor takes the base but no bounds, so the second operand is stored
             // afterwards in bound 0. That way a slot in the per-dimension part of the array is
             // tested as well.
             in_array *a = new in_array(type_signed, operand(v), x, 32, 1);
             a->set_bound(0, y);
             return a;
         }},
        {"mbr", 1,
         [=](operand x, operand) {
             in_mbr *m = new in_mbr(x, 0, 1, L);
             m->set_label(0, M);
             return m;
         }},
        {"gen", 2,
         [=](operand x, operand y) {
             return new in_gen("g", type_signed, operand(v), x, y);
         }},
    };
}

TEST_F(InstructionTest, DestroyingAUserFreesSubexpressionsOnly)
{
    for (const format_case &fc : formats_with_sources(v, L, M)) {
        // Swaps which producer comes first. With two-source formats this tests both positions;
        // with bj and mbr it also decides which producer is used at all, since the second operand
        // is ignored there.
        for (int flat_first = 0; flat_first < 2; flat_first++) {
            SCOPED_TRACE(std::string(fc.name) + (flat_first ? " flat" : " sub"));
            destroyed = 0;
            tree_node_list *l = new tree_node_list;
            counted_ldc *flat = new counted_ldc(1);
            l->append(new tree_instr(flat));
            tree_node *flat_node = l->tail()->contents;
            counted_ldc *sub = new counted_ldc(2);
            instruction *u =
                flat_first ? fc.make(operand(flat), operand(sub))
                           : fc.make(operand(sub), operand(flat));
            // For bj with flat first, flat_used is true and sub_used is false, so sub stays
            // unlinked with a null destination. For rrr both are true in either order.
            bool flat_used = flat_first || fc.nsrc == 2;
            bool sub_used = !flat_first || fc.nsrc == 2;
            EXPECT_EQ(flat->dst_op(), flat_used ? operand(u) : operand());
            EXPECT_EQ(sub->dst_op(), sub_used ? operand(u) : operand());

            tree_instr *un = new tree_instr(u);
            l->append(un);
            EXPECT_EQ(u->owner(), nullptr);   // the list has no owner
            EXPECT_EQ(sub->parent(), sub_used ? un : nullptr);
            EXPECT_EQ(flat->parent(), flat_node);

            // The list entry and the node are separate objects. The entry is unlinked and freed
            // first, and freeing it leaves the node alone; deleting the node is what destroys u.
            tree_node_list_e *e = l->tail();
            l->remove(e);
            delete e;
            delete un;
            // The sub-expression dies with its user when it was used. The flat producer never
            // does: it keeps its own node and merely loses its destination.
            EXPECT_EQ(destroyed, sub_used ? 1 : 0);
            EXPECT_EQ(flat->dst_op(), operand());
            EXPECT_EQ(flat->parent(), flat_node);
            // When the format ignored sub, it was never linked to anything, so it has to be freed
            // here.
            if (!sub_used) delete sub;
            delete l;
            // The total is 2 on each path. With bj and sub first, sub goes with the user and flat
            // with the list; with flat first, sub is deleted by hand and flat again goes with the
            // list.
            EXPECT_EQ(destroyed, 2);
        }
    }
}

// Kept out of line so that the destruction runs in a stack frame of its own, which a jump
// abandons, and is not merged into the function that called setjmp.
__attribute__((noinline)) void destroy(instruction *i) { delete i; }

// While one lives, the leak checker (in the sanitizer build) passes over
// what is allocated: for objects whose destruction a test cuts off halfway
// on purpose, which can be neither used nor freed afterwards.
struct allocations_left_to_the_jump {
    // Disabling and enabling must balance, which the constructor and destructor pair ensures for
    // the enclosing scope. Without the sanitizer both bodies are empty. Tests end the scope before
    // they trigger the jump, because longjmp must not skip a destructor that has work to do.
    allocations_left_to_the_jump()
    {
#ifdef VORL_TEST_LEAK_CHECK
        __lsan_disable();
#endif
    }
    ~allocations_left_to_the_jump()
    {
#ifdef VORL_TEST_LEAK_CHECK
        __lsan_enable();
#endif
    }
};

// Destroys i under the library's error hook; true when an error jumped out.
bool destroyed_with_a_jump(instruction *i)
{
    // The buffer lives in this frame, so the library hook may point at it only until the function
    // returns.
    jmp_buf env;
    _vorl_longjmp_env = &env;
    // setjmp returns 0 when called directly and nonzero when the error jumps back. The flag is
    // assigned on both returns, so its value is well defined after the jump; a local changed
    // between setjmp and the jump would not be.
    bool jumped = setjmp(env) != 0;
    if (!jumped) destroy(i);
    // Cleared on both paths. A hook left set would send a later error into a frame that no longer
    // exists.
    _vorl_longjmp_env = nullptr;
    return jumped;
}

// An error that jumps to the library's hook out of the middle of a
// destruction (here: a sub-expression's annotation holds an instruction
// that a node still holds) leaves later destructions whole.
TEST_F(InstructionTest, ErrorJumpOutOfADestructionLeavesLaterOnesWhole)
{
    // Entering the name in the lexicon gives the shared string by which the annotation is looked
    // up, registered and attached.
    char *note = lexicon->enter("jump_note")->sp;
    // Two tests use this annotation name and may run in the same process, in either order or
    // alone, so it is registered only by the one that comes first.
    if (lookup_annote(note) == nullptr) register_annote(new annote_def(note, TRUE));
    in_rrr *user;
    {
        // Covers the objects that the jump strands: the holder with its instruction, the
        // sub-expression with its annotation, and the user. The pointer to the user is declared
        // outside because it is needed after this scope ends.
        allocations_left_to_the_jump cut_off;
        tree_instr *holder = new tree_instr(new in_ldc(int_t, operand(), immed(1)));
        in_ldc *sub = new in_ldc(int_t, operand(), immed(2));
        // The annotation refers to an instruction that the holder node still holds. Destroying the
        // annotation tries to destroy that instruction, which is refused because it has not been
        // removed from its node, and this refusal is the error that jumps.
        sub->append_annote(note, new immed_list(immed(holder->instr())));
        user = new in_rrr(io_neg, int_t, operand(v), operand(sub));
    }
    ASSERT_TRUE(destroyed_with_a_jump(user));
    /* The abandoned objects stay as the jump left them. */
    destroyed = 0;
    // A fresh, healthy tree goes through the same path. If the interrupted destruction had left
    // the library believing that one was still under way, the sub-expression might not be freed
    // and the count would stay 0.
    delete new in_rrr(io_neg, int_t, operand(v), operand(new counted_ldc(3)));
    EXPECT_EQ(destroyed, 1);
}

// Sub-expressions queued for destruction behind the one whose destruction
// the jump cuts off are whole, and are destroyed all the same.
TEST_F(InstructionTest, ErrorJumpOutOfADestructionDestroysWhatWasQueued)
{
    char *note = lexicon->enter("jump_note")->sp;
    if (lookup_annote(note) == nullptr) register_annote(new annote_def(note, TRUE));
    // Made outside the scope that silences the leak checker, because this object must really be
    // freed. In a sanitizer build a leak of it would be reported too.
    counted_ldc *queued = new counted_ldc(3);
    in_rrr *user;
    {
        allocations_left_to_the_jump cut_off;
        tree_instr *holder = new tree_instr(new in_ldc(int_t, operand(), immed(1)));
        in_ldc *jumper = new in_ldc(int_t, operand(), immed(2));
        jumper->append_annote(note, new immed_list(immed(holder->instr())));
        // The add's sources are queued in order and destroyed last first.
        in_rrr *add = new in_rrr(io_add, int_t, operand(), operand(queued), operand(jumper));
        // The tree has two levels: user names add, and add names queued and jumper. Since sources
        // are destroyed last first, jumper is reached while queued is still waiting, which is the
        // state the test needs at the moment of the jump.
        user = new in_rrr(io_neg, int_t, operand(v), operand(add));
    }
    destroyed = 0;
    ASSERT_TRUE(destroyed_with_a_jump(user));
    // The one counted object is queued, and it must be gone by the time the helper returns,
    // without another destruction to push it along.
    EXPECT_EQ(destroyed, 1);
}

// Writes i's record under the library's error hook into `path`; true when
// an error jumped out.
__attribute__((noinline)) void write_to(instruction *i, out_stream *os)
{
    // Opening happens inside the jump's reach as well, so an error there would also be caught by
    // the hook.
    os->open();
    i->write(os);
}

// Works like destroyed_with_a_jump, but around a write. The stream pointer is const and so cannot
// change between setjmp and the jump, which keeps it valid for the delete on both paths.
bool written_with_a_jump(instruction *i, const std::string &path)
{
    // Made outside the jump's reach so that it can be freed after it.
    out_stream *const os = new out_stream(path.c_str());
    jmp_buf env;
    _vorl_longjmp_env = &env;
    bool jumped = setjmp(env) != 0;
    if (!jumped) write_to(i, os);
    _vorl_longjmp_env = nullptr;
    delete os;
    return jumped;
}

// An error that jumps out of writing a tree (a source names an instruction
// without a number) leaves later writes whole: every sub-expression's
// record still comes first.
TEST_F(InstructionTest, ErrorJumpOutOfAWriteLeavesLaterWritesWhole)
{
    tree_node_list *l = new tree_node_list;
    in_ldc *flat = new in_ldc(int_t, operand(), immed(1));
    l->append(new tree_instr(flat));
    in_ldc *u = new in_ldc(int_t, operand(), immed(2));
    // A tree of three levels, in which top names t, and t names the sub-expression u and the flat
    // producer. The producer is the one instruction left without a number, so writing fails at the
    // record of t, in the middle of a nested write.
    in_rrr *t = new in_rrr(io_add, int_t, operand(), operand(u), operand(flat));
    in_rrr *top = new in_rrr(io_neg, int_t, operand(v), operand(t));
    l->append(new tree_instr(top));
    top->set_number(1);
    t->set_number(2);
    u->set_number(3);
    ASSERT_TRUE(written_with_a_jump(top, path));
    // With a number on the producer the same records can now be written. The first failure must
    // have been caused by the missing number alone.
    flat->set_number(4);
    std::string u_record = written([&](out_stream *os) { u->write(os); });
    std::string t_records = written([&](out_stream *os) { t->write(os); });
    // The output for t has to begin with the exact record of u. Had the interrupted write left its
    // nesting state behind, t could be taken for an inner instruction and its sub-expression
    // skipped.
    EXPECT_EQ(t_records.substr(0, u_record.size()), u_record);
    delete l;
}

TEST_F(InstructionTest, DestroyingAProducerClearsTheUsersSource)
{
    // [ldc #1] [cal v = pv(nd#1)]: destroying the producer first (as a list
    // destructor does) leaves the user with a null argument.
    tree_node_list *l = new tree_node_list;
    counted_ldc *c = new counted_ldc(1);
    l->append(new tree_instr(c));
    in_cal *cal = new in_cal(int_t, operand(v), operand(pv), operand(c));
    l->append(new tree_instr(cal));
    // The producer's node is unlinked and destroyed while its user is still alive, the reverse of
    // the usual order. The destructor has to reach forward through its destination and empty the
    // slot there, or the call would keep a dangling pointer.
    tree_node_list_e *e = l->head();
    l->remove(e);
    tree_node *cn = e->contents;
    delete e;
    delete cn;
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(cal->argument(0), operand());
    delete l;
}

// ---------------------------------------------------------------------
// Accessors
// ---------------------------------------------------------------------

TEST_F(InstructionTest, ArraySourceNumbering)
{
    // Two dimensions give 2 + 2 * 2 = 6 sources. The numbers run base 0, offset operand 1, indexes
    // 2 and 3, bounds 4 and 5.
    in_array *a = new in_array(ptr_t, operand(), operand(pv), 32, 2, 8,
                               operand(w));
    ASSERT_EQ(a->num_srcs(), 6u);
    var_sym *i0 = ps->new_var(int_t, "i0"), *i1 = ps->new_var(int_t, "i1");
    var_sym *b0 = ps->new_var(int_t, "b0"), *b1 = ps->new_var(int_t, "b1");
    a->set_index(0, operand(i0));
    a->set_index(1, operand(i1));
    a->set_bound(0, operand(b0));
    // Bound 1 is set through its source number to show that both routes reach the same slot: 2
    // fixed sources + 2 indexes + 1 = 5.
    a->set_src_op(5, operand(b1));
    operand expect[] = {operand(pv), operand(w), operand(i0),
                        operand(i1), operand(b0), operand(b1)};
    for (unsigned n = 0; n < 6; n++) EXPECT_EQ(a->src_op(n), expect[n]) << n;
    EXPECT_EQ(a->bound(1), operand(b1));
    EXPECT_EQ(a->offset(), 8u);
    EXPECT_EQ(a->elem_size(), 32u);
    EXPECT_DEATH(a->src_op(6), lit("instruction::src_op - operand number 6 "
                                   "out of range 0 to 5"));
    EXPECT_DEATH(a->set_src_op(9, operand()),
                 lit("instruction::set_src_op - operand number 9 out of "
                     "range 0 to 5"));
    // Dimensions have a range check of their own with its own message, apart from the check on
    // source numbers.
    EXPECT_DEATH(a->index(2),
                 lit("in_array: dimension 2 out of range 0 to 1"));
    EXPECT_DEATH(a->set_bound(2, operand()),
                 lit("in_array: dimension 2 out of range 0 to 1"));
    delete a;
}

TEST_F(InstructionTest, RangeChecksOfTheOtherFormats)
{
    // The unsigned literal picks the constructor that takes an argument count. Two empty arguments
    // and the address operand make three sources.
    in_cal *c = new in_cal(int_t, operand(v), operand(pv), 2u);
    EXPECT_EQ(c->num_srcs(), 3u);
    EXPECT_DEATH(c->argument(2),
                 lit("in_cal: argument number 2 out of range 0 to 1"));
    EXPECT_DEATH(c->set_argument(5, operand()),
                 lit("in_cal: argument number 5 out of range 0 to 1"));
    in_mbr *m = new in_mbr(operand(v), 0, 2, L);
    // The default label is separate from the numbered ones, so a count of 2 allows only labels 0
    // and 1.
    EXPECT_DEATH(m->label(2),
                 lit("in_mbr: label number 2 out of range 0 to 1"));
    // The count is 3 but one operand is given, so sources 1 and 2 exist and are null. Reading them
    // is valid, while source 3 is out of range.
    in_gen *g = new in_gen("g", int_t, operand(), 3u, operand(v));
    EXPECT_EQ(g->num_srcs(), 3u);
    EXPECT_EQ(g->src_op(0), operand(v));
    EXPECT_EQ(g->src_op(2), operand());
    EXPECT_DEATH(g->src_op(3), lit("instruction::src_op - operand number 3 "
                                   "out of range 0 to 2"));
    in_ldc *k = new in_ldc(int_t, operand(), immed(1));
    EXPECT_EQ(k->num_srcs(), 0u);
    // A constant load has no sources, so even number 0 is refused. The expected text stops before
    // the range, which has no sensible bounds here.
    EXPECT_DEATH(k->src_op(0), lit("instruction::src_op - operand number 0"));
    delete c;
    delete m;
    delete g;
    delete k;
}

TEST_F(InstructionTest, FiveArgumentCallTakesLeadingArguments)
{
    // The constructor counts the arguments up to the first null one, so v and w give two and the
    // unused trailing parameters add nothing.
    in_cal *c = new in_cal(int_t, operand(v), operand(pv), operand(v),
                           operand(w));
    EXPECT_EQ(c->num_args(), 2u);
    EXPECT_EQ(c->argument(1), operand(w));
    delete c;
    c = new in_cal(int_t, operand(v), operand(pv));
    EXPECT_EQ(c->num_args(), 0u);
    delete c;
    operand n, x(v);
    // A null argument ends the list, so an operand given after a gap would be lost silently. The
    // constructor refuses it instead, and the message lists the parameters that had to be null:
    // the earlier the gap, the longer the list.
    EXPECT_DEATH(in_cal(int_t, n, x, n, x),
                 lit("arg2.is_null() && arg3.is_null() && arg4.is_null() && "
                     "arg5.is_null()"));
    EXPECT_DEATH(in_cal(int_t, n, x, x, n, x),
                 lit("arg3.is_null() && arg4.is_null() && arg5.is_null()"));
    EXPECT_DEATH(in_cal(int_t, n, x, x, x, n, x),
                 lit("arg4.is_null() && arg5.is_null()"));
    EXPECT_DEATH(in_cal(int_t, n, x, x, x, x, n, x), lit("arg5.is_null()"));
}

TEST_F(InstructionTest, GenericSourceVariants)
{
    // The instruction stores the lexicon's shared string, so the check below compares pointers and
    // not text.
    char *nm = lexicon->enter("code_test_op")->sp;
    // One entry per constructor form, from one to five operands, then two with an explicit count.
    // A count of 7 with five operands leaves sources 5 and 6 null; a count of 1 with two operands
    // drops the second.
    std::vector<in_gen *> gens = {
        new in_gen("code_test_op", int_t, operand(), operand(v)),
        new in_gen("code_test_op", int_t, operand(), operand(v), operand(w)),
        new in_gen("code_test_op", int_t, operand(), operand(v), operand(w),
                   operand(v)),
        new in_gen("code_test_op", int_t, operand(), operand(v), operand(w),
                   operand(v), operand(w)),
        new in_gen("code_test_op", int_t, operand(), operand(v), operand(w),
                   operand(v), operand(w), operand(v)),
        new in_gen("code_test_op", int_t, operand(), 7u, operand(v),
                   operand(w), operand(v), operand(w), operand(v)),
        new in_gen("code_test_op", int_t, operand(), 1u, operand(v),
                   operand(w)),
    };
    unsigned counts[] = {1, 2, 3, 4, 5, 7, 1};
    for (size_t k = 0; k < gens.size(); k++) {
        in_gen *g = gens[k];
        EXPECT_EQ(g->name(), nm);
        ASSERT_EQ(g->num_srcs(), counts[k]) << k;
        // The operands alternate, so an even source must be v and an odd one w, up to source 4.
        // From 5 on only the count of 7 has slots, and they must be null.
        for (unsigned n = 0; n < g->num_srcs(); n++)
            EXPECT_EQ(g->src_op(n),
                      n >= 5 ? operand() : operand(n % 2 ? w : v))
                << k << " " << n;
        delete g;
    }
    // An instruction made without arguments has no name yet, and setting a null name must be
    // accepted rather than passed on as a string.
    in_gen *g = new in_gen();
    EXPECT_EQ(g->name(), nullptr);
    g->set_name(nullptr);
    EXPECT_EQ(g->name(), nullptr);
    delete g;
}

TEST_F(InstructionTest, ResizingKeepsOrCopiesEntries)
{
    in_cal *c = new in_cal(int_t, operand(v), operand(pv), operand(v),
                           operand(w), operand(v));
    // Shrinking from three to one drops w and the second v. Growing again must give null slots,
    // not the values that used to be there.
    c->set_num_args(1);
    EXPECT_EQ(c->num_args(), 1u);
    EXPECT_EQ(c->argument(0), operand(v));
    c->set_num_args(4);
    EXPECT_EQ(c->argument(0), operand(v));
    for (unsigned k = 1; k < 4; k++) EXPECT_EQ(c->argument(k), operand());

    // Growing keeps the links of instruction operands valid.
    counted_ldc *k1 = new counted_ldc(1);
    c->set_argument(3, operand(k1));
    // Growing from 4 to 9 must carry the link over with the entry: the slot still names k1, and k1
    // still names the call.
    c->set_num_args(9);
    EXPECT_EQ(c->argument(3), operand(k1));
    EXPECT_EQ(k1->dst_op(), operand(c));
    // Dropping a slot that still names an instruction would leave that
    // instruction linked to a user that no longer names it.
    EXPECT_DEATH(c->set_num_args(2),
                 lit("in_cal::set_num_args - entry 3 still names an "
                     "instruction"));
    delete c;
    EXPECT_EQ(destroyed, 1);

    in_array *a = new in_array(ptr_t, operand(), operand(pv), 32, 2);
    a->set_index(1, operand(v));
    a->set_bound(1, operand(w));
    // Going from two dimensions to one leaves 2 + 2 * 1 = 4 sources. Source number 3 changes its
    // meaning from index 1 to bound 0, so the resize must keep entries by dimension and not by
    // source number. After growing to three, index 1 and bound 1 are null again.
    a->set_dims(1);
    EXPECT_EQ(a->num_srcs(), 4u);
    a->set_dims(3);
    EXPECT_EQ(a->index(1), operand());
    EXPECT_EQ(a->bound(1), operand());
    EXPECT_EQ(a->bound(2), operand());
    delete a;

    in_gen *g = new in_gen("g", int_t, operand(), operand(v), operand(w));
    g->set_num_srcs(1);
    g->set_num_srcs(3);
    EXPECT_EQ(g->src_op(0), operand(v));
    EXPECT_EQ(g->src_op(1), operand());
    delete g;

    // The labels are symbols and not source operands, so shrinking may drop a filled label without
    // the check that guards instruction operands. The surviving label 0 is kept and the new slots
    // are null.
    in_mbr *m = new in_mbr(operand(v), 3, 2, L);
    EXPECT_EQ(m->label(0), nullptr);   // new slots start empty
    m->set_label(0, M);
    m->set_label(1, L);
    m->set_num_labs(1);
    m->set_num_labs(4);
    EXPECT_EQ(m->label(0), M);
    for (unsigned k = 1; k < 4; k++) EXPECT_EQ(m->label(k), nullptr);
    delete m;
}

TEST_F(InstructionTest, RoleAccessors)
{
    // Tells which source slot plays each role for an opcode. A store takes its value from src2 and
    // its address from src1; a memory copy has two addresses and no plain source; a load uses src1
    // both as source and as source address; add has none of these roles.
    struct row {
        if_ops op;
        int src;        // 1: src1, 2: src2, 0: fails
        int shift;      // 2: src2, 0: fails
        int dst_addr;   // 1: src1, 0: fails
        int src_addr;   // 1 or 2, 0: fails
    } rows[] = {
        {io_neg, 1, 0, 0, 0}, {io_cvt, 1, 0, 0, 0}, {io_lsl, 1, 2, 0, 0},
        {io_rot, 1, 2, 0, 0}, {io_lod, 1, 0, 0, 1}, {io_ret, 1, 0, 0, 0},
        {io_str, 2, 0, 1, 0}, {io_memcpy, 0, 0, 1, 2},
        {io_add, 0, 0, 0, 0},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(if_ops_name(r.op));
        in_rrr *i = new in_rrr(r.op, int_t, operand(), operand(v),
                               operand(w));
        std::string name = if_ops_name(r.op);
        // The instruction is built with v in src1 and w in src2, so the returned operand shows
        // which slot was read. It is called only with 1 or 2, because rows with 0 take the failing
        // branch.
        auto pick = [&](int s) { return s == 1 ? operand(v) : operand(w); };
        if (r.src) {
            EXPECT_EQ(i->src_op(), pick(r.src));
            // Writes through the role and reads through the raw slot, to prove that setter and
            // getter agree on the slot. The old operand is put back afterwards because the checks
            // below expect it.
            i->set_src(operand(pv));
            EXPECT_EQ(r.src == 1 ? i->src1_op() : i->src2_op(), operand(pv));
            i->set_src(pick(r.src));
        } else {
            EXPECT_DEATH(i->src_op(), lit("in_rrr::src_op - invalid opcode \"" +
                                          name + "\""));
            // The setter reports its error under the getter's name, src_op. The destination
            // address setter below does the same, so the expected texts are not misprints.
            EXPECT_DEATH(i->set_src(operand()),
                         lit("in_rrr::src_op - invalid opcode"));
        }
        if (r.shift) {
            EXPECT_EQ(i->shift_cnt_op(), operand(w));
        } else {
            EXPECT_DEATH(i->shift_cnt_op(),
                         lit("in_rrr::shift_cnt_op - invalid opcode \"" +
                             name + "\""));
        }
        if (r.dst_addr) {
            EXPECT_EQ(i->dst_addr_op(), operand(v));
        } else {
            EXPECT_DEATH(i->set_dst_addr_op(operand()),
                         lit("in_rrr::dst_addr_op - invalid opcode \"" +
                             name + "\""));
        }
        if (r.src_addr) {
            EXPECT_EQ(i->src_addr_op(), pick(r.src_addr));
        } else {
            EXPECT_DEATH(i->src_addr_op(),
                         lit("in_rrr::src_addr_op - invalid opcode \"" +
                             name + "\""));
        }
        delete i;
    }
}

TEST_F(InstructionTest, Classification)
{
    // Builds the same class for each opcode, even those that belong to other formats, since the
    // answers here depend on the opcode alone. The objects hold no operands and sit in no node, so
    // they can live on the stack and be destroyed at the end of each round.
    for (unsigned o = 0; o < io_last; o++) {
        if_ops op = (if_ops)o;
        in_rrr i(op, int_t);
        bool branch = op == io_btrue || op == io_bfalse || op == io_jmp ||
                      op == io_mbr;
        bool unary = op == io_cpy || op == io_neg || op == io_not ||
                     op == io_abs || op == io_cvt;
        // Equality and inequality compare the same either way round, so they count as commutative;
        // the order comparisons such as sle do not.
        bool comm = op == io_add || op == io_mul || op == io_min ||
                    op == io_max || op == io_and || op == io_ior ||
                    op == io_xor || op == io_seq || op == io_sne;
        EXPECT_EQ((bool)i.is_branch(), branch) << if_ops_name(op);
        EXPECT_EQ((bool)i.is_unary(), unary) << if_ops_name(op);
        EXPECT_EQ((bool)i.is_commutative(), comm) << if_ops_name(op);
    }
    in_bj j(io_jmp, L);
    EXPECT_TRUE(j.is_branch());
    EXPECT_EQ(j.format(), inf_bj);
}

// A callback for src_map that replaces a null source with the variable passed in x. The return
// value tells the map whether to store the changed operand. x must have been passed as a var_sym
// pointer, because the cast from void checks nothing.
boolean fill_nulls(instruction *, operand *r, void *x)
{
    if (!r->is_null()) return FALSE;
    *r = operand(static_cast<var_sym *>(x));
    return TRUE;
}

// Changes the operand it was handed but answers FALSE, so the change must not reach the
// instruction.
boolean scribble(instruction *, operand *r, void *)
{
    r->set_null();
    return FALSE;
}

TEST_F(InstructionTest, SourceMapStoresOnlyWhenAsked)
{
    // Source 0 is w and sources 1 and 2 are null. After scribble w must still be there, and after
    // fill_nulls only the two null sources have become v.
    in_gen *g = new in_gen("g", int_t, operand(), 3u, operand(w));
    g->src_map(scribble, nullptr);
    EXPECT_EQ(g->src_op(0), operand(w));
    g->src_map(fill_nulls, v);
    EXPECT_EQ(g->src_op(0), operand(w));
    EXPECT_EQ(g->src_op(1), operand(v));
    EXPECT_EQ(g->src_op(2), operand(v));
    delete g;
}

TEST_F(InstructionTest, ElementTypeOfAnArrayAccess)
{
    // The types nest: row is an array of ten ints, grid an array of five rows, and the base
    // variable points to a grid.
    type_node *row = ps->install_type(
        new array_type(int_t, array_bound(0), array_bound(9)));
    type_node *grid = ps->install_type(
        new array_type(row, array_bound(0), array_bound(4)));
    var_sym *pg = ps->new_var(grid->ptr_to(), "pg");
    in_array *a = new in_array(ptr_t, operand(), operand(pg), 32, 2);
    // Each dimension of the access peels one array level off the type the base points to: two
    // reach int, one reaches row, none leaves grid. A third would have to peel an int, which is
    // the error checked below.
    EXPECT_EQ(a->elem_type(), int_t);
    a->set_dims(1);
    EXPECT_EQ(a->elem_type(), row);
    a->set_dims(0);
    EXPECT_EQ(a->elem_type(), grid);
    a->set_dims(3);
    EXPECT_DEATH(a->elem_type(), lit("in_array::elem_type - not an array "
                                     "type"));
    delete a;
    a = new in_array(ptr_t, operand(), operand(v), 32, 1);
    EXPECT_DEATH(a->elem_type(), lit("in_array::elem_type - base operand "
                                     "not a pointer"));
    delete a;
}

TEST_F(InstructionTest, OwnerAndNumbers)
{
    // A bound of a for-loop in operand form belongs to the loop; a body
    // instruction belongs to its node.
    in_ldc *lb = new in_ldc(int_t, operand(), immed(0));
    tree_node_list *body = new tree_node_list;
    in_rrr *cp = new in_rrr(io_cpy, int_t, operand(w), operand(v));
    body->append(new tree_instr(cp));
    tree_for *f = new tree_for(v, FOR_SLT, L, M, body, operand(lb),
                               operand(w), operand(v), new tree_node_list);
    // The for-loop is placed in the body of an outer loop, so deleting that one loop at the end
    // frees the for-loop, its bound and its body.
    tree_loop *lp = new tree_loop(new tree_node_list, new tree_node_list,
                                  nullptr, nullptr, nullptr);
    lp->body()->append(f);
    EXPECT_EQ(lb->owner(), f);
    EXPECT_EQ(cp->owner(), body->head()->contents);

    // clear_numbers reaches sub-expressions, not flat-list producers.
    in_ldc *k = new in_ldc(int_t, operand(), immed(1));
    k->set_number(9);
    // k gets a node of its own before g names it, while s has none. Clearing the numbers from g
    // therefore reaches g and s, and k keeps its 9.
    body->push(new tree_instr(k));
    in_ldc *s = new in_ldc(int_t, operand(), immed(2));
    s->set_number(8);
    in_gen *g = new in_gen("g", int_t, operand(), operand(k), operand(s));
    g->set_number(7);
    g->clear_numbers();
    EXPECT_EQ(g->number(), 0u);
    EXPECT_EQ(s->number(), 0u);
    EXPECT_EQ(k->number(), 9u);
    // g was never put in a node, so it is freed by hand and takes s with it. k is only unlinked
    // and goes later with the loop body.
    delete g;
    delete lp;
}

// ---------------------------------------------------------------------
// Cloning
// ---------------------------------------------------------------------

TEST_F(InstructionTest, CloningAnExpressionTree)
{
    in_ldc *a = new in_ldc(int_t, operand(), immed(1));
    in_rrr *b = new in_rrr(io_neg, int_t, operand(), operand(w));
    in_rrr *add = new in_rrr(io_add, int_t, operand(v), operand(a),
                             operand(b));
    add->append_annote(k_line, new immed_list(immed(12), immed("a.c")));
    // The clone is deep where the tree owns something and shallow where it merely refers: a and b
    // get copies whose destination is the new add, while the variables v and w are shared.
    instruction *copy = add->clone(ps);
    ASSERT_EQ(copy->opcode(), io_add);
    in_rrr *c = static_cast<in_rrr *>(copy);
    EXPECT_EQ(c->dst_op(), operand(v));
    EXPECT_EQ(c->result_type(), int_t);
    ASSERT_TRUE(c->src1_op().is_instr());
    ASSERT_TRUE(c->src2_op().is_instr());
    EXPECT_NE(c->src1_op().instr(), a);
    EXPECT_NE(c->src2_op().instr(), b);
    EXPECT_EQ(c->src1_op().instr()->dst_op(), operand(c));
    EXPECT_EQ(static_cast<in_rrr *>(c->src2_op().instr())->src1_op(),
              operand(w));
    _vorl_no_types = TRUE;
    // Comparing the printed text covers the whole tree in one step, including the annotation on
    // add, which the checks above do not look at.
    EXPECT_EQ(printed([&](FILE *fp) { c->print(fp); }),
              printed([&](FILE *fp) { add->print(fp); }));
    // The two trees share no instructions, so each is freed by itself.
    delete copy;
    delete add;
}

TEST_F(InstructionTest, CloningAFlatListRedirectsReferences)
{
    tree_node_list *l = new tree_node_list;
    in_ldc *k = new in_ldc(int_t, operand(), immed(3));
    l->append(new tree_instr(k));
    in_rrr *cp = new in_rrr(io_cpy, int_t, operand(v), operand(k));
    l->append(new tree_instr(cp));
    // Cloning the list has to translate the reference from cp to k into one between the two
    // copies. A clone that kept the old pointer would link the new user to a producer in the other
    // list.
    tree_node_list *copy = l->clone(ps);
    ASSERT_EQ(copy->count(), 2);
    instruction *k2 = static_cast<tree_instr *>(copy->head()->contents)->instr();
    instruction *cp2 = static_cast<tree_instr *>(copy->tail()->contents)->instr();
    EXPECT_NE(k2, k);
    EXPECT_EQ(static_cast<in_rrr *>(cp2)->src1_op(), operand(k2));
    EXPECT_EQ(k2->dst_op(), operand(cp2));
    // The copy keeps its shape: the copied producer has a node of its own and is not pulled into
    // the tree of its user.
    EXPECT_FALSE(static_cast<in_rrr *>(cp2)->src1_op().is_expr());
    EXPECT_EQ(cp->src1_op(), operand(k));   // the original is untouched
    delete copy;
    delete l;
}

TEST_F(InstructionTest, CloningLabels)
{
    in_lab *d = new in_lab(L);
    // A label can be defined in only one place, so cloning its definition has to make a new label.
    in_lab *copy = static_cast<in_lab *>(d->clone(ps));
    ASSERT_NE(copy->label(), nullptr);
    EXPECT_NE(copy->label(), L);   // a defined label is always replaced
    replacements r;
    // With an empty replacement table there is no new label for L, and the helper stops rather
    // than define L twice.
    EXPECT_DEATH(d->clone_helper(&r, FALSE),
                 lit("in_lab::clone_helper -- label \"L\" has not been "
                     "replaced"));
    // References to visible labels stay.
    in_mbr *m = new in_mbr(operand(v), 1, 1, M);
    m->set_label(0, L);
    // Uses of a label are copied as they are when the label's definition is not among the things
    // cloned, so both the switch and the branch below still point to L and M.
    in_mbr *mc = static_cast<in_mbr *>(m->clone(ps));
    EXPECT_EQ(mc->default_lab(), M);
    EXPECT_EQ(mc->label(0), L);
    EXPECT_EQ(mc->lower(), 1);
    in_bj *j = new in_bj(io_bfalse, L, operand(w));
    in_bj *jc = static_cast<in_bj *>(j->clone(ps));
    EXPECT_EQ(jc->target(), L);
    EXPECT_EQ(jc->src_op(), operand(w));
    delete d;
    delete copy;
    delete m;
    delete mc;
    delete j;
    delete jc;
}

// ---------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------

bytes header(int op, type_node *t, int num)
{
    // The common start of a record: one byte for the opcode, then the type's id and the
    // instruction's number as integers. An instruction without a number is written with 0.
    return bytes().b(op).i((int)t->type_id()).i(num);
}

TEST_F(InstructionTest, SubexpressionsAreWrittenFirst)
{
    in_ldc *a = new in_ldc(int_t, operand(), immed(1));
    in_ldc *b = new in_ldc(int_t, operand(), immed(2));
    in_rrr *add = new in_rrr(io_add, int_t, operand(v), operand(a),
                             operand(b));
    tree_instr *node = new tree_instr(add);
    // The numbers deliberately differ from the writing order. The user is 1 and its operands 2 and
    // 3, so records sorted by number would not match the expected bytes.
    add->set_number(1);
    a->set_number(2);
    b->set_number(3);
    int vid = (int)v->sym_id();
    // In the operands a 0 byte stands for null, 1 is followed by a symbol id and 2 by an
    // instruction number. So the add record reads: destination v, source 2, source 3. The last
    // integer of a record is its count of annotations, here 0.
    std::string expect =
        header(io_ldc, int_t, 2).b(0).b('i').i(1).i(0).s +
        header(io_ldc, int_t, 3).b(0).b('i').i(2).i(0).s +
        header(io_add, int_t, 1).b(1).i(vid).b(2).i(2).b(2).i(3).i(0).s;
    std::string got = written([&](out_stream *os) { add->write(os); });
    EXPECT_EQ(got, expect);
    delete node;

    // Read back: three nodes, the last naming the first two by pointer.
    in_stream *is = reader_for(got);
    // The tree comes back as a flat list because each record becomes a node. Operands refer to
    // numbers already read, which is why the writer has to put sub-expressions before their user.
    tree_node_list *l = read_flat(is, 3);
    delete is;
    ASSERT_EQ(l->count(), 3);
    instruction *r1 = static_cast<tree_instr *>((*l)[0])->instr();
    instruction *r2 = static_cast<tree_instr *>((*l)[1])->instr();
    in_rrr *r3 = static_cast<in_rrr *>(
        static_cast<tree_instr *>((*l)[2])->instr());
    EXPECT_EQ(r3->src1_op(), operand(r1));
    EXPECT_EQ(r3->src2_op(), operand(r2));
    EXPECT_EQ(r1->dst_op(), operand(r3));
    EXPECT_EQ(r2->dst_op(), operand(r3));
    EXPECT_EQ(r3->dst_op(), operand(v));
    // Reading does not rebuild the tree: the operands are links to instructions held by their own
    // nodes.
    EXPECT_FALSE(r3->src1_op().is_expr());
    EXPECT_EQ(r3->number(), 1u);
    EXPECT_EQ(r1->result_type(), int_t);
    delete l;
}

TEST_F(InstructionTest, FormatBodies)
{
    // A flat list holding one of each format; the producers ldc #1 and
    // ldc #2 are named by later records.
    tree_node_list *l = new tree_node_list;
    in_ldc *k1 = new in_ldc(int_t, operand(), immed(5));
    in_ldc *k2 = new in_ldc(ptr_t, operand(), immed(6));
    k1->set_number(1);
    k2->set_number(2);
    l->append(new tree_instr(k1));
    l->append(new tree_instr(k2));
    // The address is k2 and the first argument k1, against their order in the list, so a mix-up
    // between the two would show in the record.
    in_cal *cal = new in_cal(int_t, operand(w), operand(k2), operand(k1),
                             operand(v));
    in_array *arr = new in_array(ptr_t, operand(), operand(pv), 32, 1, 8,
                                 operand(w));
    arr->set_index(0, operand(v));
    in_mbr *mbr = new in_mbr(operand(v), -3, 2, M);
    mbr->set_label(0, L);
    mbr->set_label(1, M);
    in_bj *bj = new in_bj(io_btrue, L, operand(w));
    in_lab *lab = new in_lab(M);
    in_gen *gen = new in_gen("code_test_gen", int_t, operand(v), operand(w),
                             operand());
    in_rrr *mrk = new in_rrr(io_mrk, type_void);
    // The numbers follow this order from 3 to 9, since the two constants took 1 and 2. The
    // expected records below carry the same numbers, so the order of the two lists must match.
    std::vector<instruction *> ins = {cal, arr, mbr, bj, lab, gen, mrk};
    unsigned n = 3;
    for (instruction *i : ins) {
        i->set_number(n++);
        l->append(new tree_instr(i));
    }
    int V = (int)v->sym_id(), W = (int)w->sym_id(), PV = (int)pv->sym_id();
    int Lid = (int)L->sym_id(), Mid = (int)M->sym_id();
    // The layouts are easiest to read off the operands used. An array has destination, base,
    // offset operand, offset 8, element size 32, dimension count 1, then index and bound. A switch
    // has its operand, the low value -3, the count 2, the default label, then the labels. A
    // conditional branch puts the target before its operand.
    std::vector<std::string> expect = {
        header(io_cal, int_t, 3).b(1).i(W).b(2).i(2).i(2).b(2).i(1).b(1)
            .i(V).i(0).s,
        header(io_array, ptr_t, 4).b(0).b(1).i(PV).b(1).i(W).i(8).i(32)
            .i(1).b(1).i(V).b(0).i(0).s,
        header(io_mbr, type_void, 5).b(1).i(V).i(-3).i(2).i(Mid).i(Lid)
            .i(Mid).i(0).s,
        header(io_btrue, type_void, 6).i(Lid).b(1).i(W).i(0).s,
        header(io_lab, type_void, 7).i(Mid).i(0).s,
        std::string(), // in_gen: its cached name is checked below
        header(io_mrk, type_void, 9).b(0).b(0).b(0).i(0).s,
    };
    for (size_t k = 0; k < ins.size(); k++) {
        if (expect[k].empty()) continue;
        EXPECT_EQ(written([&](out_stream *os) { ins[k]->write(os); }),
                  expect[k])
            << if_ops_name(ins[k]->opcode());
    }
    // The name is written as its hash slot, negated and lowered by one, followed by the text. The
    // extra one keeps slot 0 apart from a plain 0: slot 0 gives -1 and slot 5 gives -6.
    char *gname = gen->name();
    int slot = base_stream::hash(gname);
    EXPECT_EQ(written([&](out_stream *os) { gen->write(os); }),
              header(io_gen, int_t, 8).b(1).i(V).i(-slot - 1)
                      .str("code_test_gen").i(2).b(1).i(W).b(0).i(0).s);

    // The whole list reads back into the same records.
    std::string all = written([&](out_stream *os) {
        for (tree_node_list_e *e = l->head(); e; e = e->next())
            static_cast<tree_instr *>(e->contents)->instr()->write(os);
    });
    in_stream *is = reader_for(all);
    tree_node_list *back = read_flat(is, 9);
    delete is;
    ASSERT_EQ(back->count(), 9);
    std::string again = written([&](out_stream *os) {
        for (tree_node_list_e *e = back->head(); e; e = e->next())
            static_cast<tree_instr *>(e->contents)->instr()->write(os);
    });
    // Equal bytes after reading and writing again prove that numbers, types, operands and names
    // all survived, without comparing them field by field.
    EXPECT_EQ(again, all);
    in_cal *cal2 = static_cast<in_cal *>(
        static_cast<tree_instr *>((*back)[2])->instr());
    // Positions in the list are one less than the instruction numbers: the address was number 2
    // and is found at 1, the first argument was number 1 and is at 0.
    EXPECT_EQ(cal2->addr_op(),
              operand(static_cast<tree_instr *>((*back)[1])->instr()));
    EXPECT_EQ(cal2->argument(0),
              operand(static_cast<tree_instr *>((*back)[0])->instr()));
    in_gen *gen2 = static_cast<in_gen *>(
        static_cast<tree_instr *>((*back)[7])->instr());
    // A pointer comparison: the reader must return the shared lexicon string for the name and not
    // a private copy.
    EXPECT_EQ(gen2->name(), gname);
    delete back;
    delete l;
}

TEST_F(InstructionTest, OnlyOutputAnnotationsAreWritten)
{
    in_rrr *nop = new in_rrr(io_nop, type_void);
    // Of the three annotations only the line annotation is written. The original type annotation
    // and the one never registered stay in memory and are left out of the count, which has to
    // agree with what follows in the record.
    nop->append_annote(k_orig_type, new immed_list(immed(int_t)));
    nop->append_annote(k_line, new immed_list(immed(12)));
    nop->append_annote(lexicon->enter("code_test_unregistered")->sp,
                       nullptr);
    EXPECT_EQ(nop->num_output_annotes(), 1);
    int slot = base_stream::hash(k_line);
    // Three null operands, then one annotation: its name in the slot form used for generic names,
    // the number of values, and the integer 12.
    EXPECT_EQ(written([&](out_stream *os) { nop->write(os); }),
              header(io_nop, type_void, 0).b(0).b(0).b(0).i(1).i(-slot - 1)
                  .str("line").i(1).b('i').i(12).s);
    delete nop;
}

TEST_F(InstructionTest, WritingChecks)
{
    in_bj *j = new in_bj();
    EXPECT_DEATH(written([&](out_stream *os) { j->write(os); }),
                 lit("target field is empty"));
    // The default label and label 0 are filled and label 1 is left empty, so the check must look
    // at each label and not just the first.
    in_mbr *m = new in_mbr(operand(v), 0, 2, L);
    m->set_label(0, L);
    EXPECT_DEATH(written([&](out_stream *os) { m->write(os); }),
                 lit("mbr label field is empty"));
    in_lab *lb = new in_lab();
    EXPECT_DEATH(written([&](out_stream *os) { lb->write(os); }),
                 lit("label field is empty"));
    // Both instructions are complete and only the operand's number is missing. A record names its
    // operands by number, so one without a number could never be found again by the reader.
    in_rrr *u = new in_rrr(io_cpy, int_t, operand(v),
                           operand(new in_ldc(int_t, operand(), immed(1))));
    u->set_number(1);   // the sub-expression has no number
    EXPECT_DEATH(written([&](out_stream *os) { u->write(os); }),
                 lit("operand::write - instruction not numbered"));
    delete j;
    delete m;
    delete lb;
    delete u;
}

TEST_F(InstructionTest, EndOfSequenceAndBadOpcodes)
{
    // The end marker is a single byte with no type or number after it. The reader returns null for
    // it, which is how a caller knows the sequence is over.
    in_stream *is = reader_for(bytes().b(0).s);
    EXPECT_EQ(instruction::read(is, ps, nullptr), nullptr);
    delete is;
    // 43 is the first value past the opcode table and 255 the largest a byte can hold. The type
    // and number that follow are well formed, so the opcode alone causes the error.
    for (int op : {2, 43, 200, 255}) {
        is = reader_for(bytes().b(op).i(0).i(0).s);
        EXPECT_DEATH(instruction::read(is, ps, nullptr),
                     lit("next_op == io_eos"))
            << op;
        delete is;
    }
}

// Malformed records that must end the program with status 1 and a message.
TEST_F(InstructionTest, MalformedRecordsAreFatalErrors)
{
    int V = (int)v->sym_id();
    int Lid = (int)L->sym_id();
    // A valid constant load with number 1. The cases that need an earlier producer put it in front
    // of the faulty record.
    bytes ldc1 = header(io_ldc, int_t, 1).b(0).b('i').i(1).i(0);
    struct bad {
        std::string body;
        // The error must come within this many records. The case with two users of one value needs
        // three: the producer, the first user, which is accepted, and the second, which is not.
        int records;   // how many records to read
        std::string message;
    } cases[] = {
        {bytes().b(io_nop).i(0x7ffffff0).i(4).b(0).b(0).b(0).i(0).s, 1,
         "type (2147483632) for instruction 4 does not exist"},
        {header(io_jmp, type_void, 1).i(V).b(0).i(0).s, 1,
         "in_bj target is not a label"},
        {header(io_lab, type_void, 1).i(V).i(0).s, 1,
         "in_lab symbol is not a label"},
        {header(io_mbr, type_void, 1).b(0).i(0).i(1).i(V).i(Lid).i(0).s, 1,
         "mbr default symbol is not a label"},
        {header(io_mbr, type_void, 1).b(0).i(0).i(1).i(Lid).i(V).i(0).s, 1,
         "mbr symbol is not a label"},
        // Counts beyond the end of the file.
        {header(io_cal, int_t, 1).b(0).b(0).i(0x40000000).s, 1,
         "argument count 1073741824 is larger than the rest of file"},
        {header(io_array, int_t, 1).b(0).b(0).b(0).i(0).i(0).i(-1).s, 1,
         "dimension count 4294967295 is larger than the rest of file"},
        {header(io_mbr, type_void, 1).b(0).i(0).i(3).i(Lid).i(Lid).s, 1,
         "label count 3 is larger than the rest of file"},
        {header(io_gen, int_t, 1).b(0).i(-1).str("g").i(100).b(0).s, 1,
         "source count 100 is larger than the rest of file"},
        {header(io_nop, type_void, 1).b(0).b(0).b(0).i(1000).s, 1,
         "annotation count 1000 is larger than the rest of file"},
        // Two users of one value, and a user of an instruction without a
        // result.
        {ldc1.s + header(io_neg, int_t, 2).b(0).b(2).i(1).b(0).i(0).s +
             header(io_neg, int_t, 3).b(0).b(2).i(1).b(0).i(0).s,
         3, "instruction 1 in file"},
        {header(io_lab, type_void, 1).i(Lid).i(0).s +
             header(io_neg, int_t, 2).b(0).b(2).i(1).b(0).i(0).s,
         2, "names instruction 1, which has no result"},
        {ldc1.s + header(io_ldc, int_t, 2).b(2).i(1).b('i').i(5).i(0).s, 2,
         "the destination of an instruction names instruction 1"},
    };
    // The counts are read as unsigned, so the -1 in the array record is reported as 4294967295.
    // Comparing a count with the bytes left in the file stops it before it is used as a size: the
    // switch claims 3 labels but has room for only one after its default.
    for (const bad &c : cases) {
        in_stream *is = reader_for(c.body);
        // Unlike the death checks elsewhere, this one also fixes the exit status at 1, because bad
        // input is reported as an ordinary fatal error.
        EXPECT_EXIT(
            {
                tree_node_list *l = read_flat(is, c.records);
                delete l;
            },
            ::testing::ExitedWithCode(1), lit(c.message))
            << c.message;
        delete is;
    }
    // One user naming the same producer twice is fine.
    in_stream *is = reader_for(
        ldc1.s + header(io_add, int_t, 2).b(0).b(2).i(1).b(2).i(1).i(0).s);
    tree_node_list *l = read_flat(is, 2);
    delete is;
    in_rrr *add = static_cast<in_rrr *>(
        static_cast<tree_instr *>(l->tail()->contents)->instr());
    // Both slots name the same instruction, which is allowed because its single destination can
    // still name its one user.
    EXPECT_EQ(add->src1_op(), add->src2_op());
    delete l;
}

// In raw-symbol mode a reference is read as a placeholder that the user
// owns: it passes the reader's checks on producers, and destroying the
// user destroys it with its node.
TEST_F(InstructionTest, RawModePlaceholdersGoWithTheirUser)
{
    // Set just around the read and cleared at once, so that the rest of this test and later ones
    // run in normal mode.
    _vorl_raw_syms = TRUE;
    in_stream *is = reader_for(header(io_add, int_t, 2).b(1).i((int)v->sym_id())
                                   .b(2).i(9).b(2).i(8).i(0).s);
    tree_node_list *l = read_flat(is, 1);
    _vorl_raw_syms = FALSE;
    delete is;
    in_rrr *add = static_cast<in_rrr *>(
        static_cast<tree_instr *>(l->head()->contents)->instr());
    EXPECT_EQ(add->src1_op().instr()->number(), 9u);
    EXPECT_EQ(add->src2_op().instr()->number(), 8u);
    // Two operands, two placeholders. The count must return to 0 once the list is destroyed, since
    // nothing else would free them.
    EXPECT_EQ(raw_placeholder_count(), 2u);
    delete l;
    EXPECT_EQ(raw_placeholder_count(), 0u);
}

// ---------------------------------------------------------------------
// Printed form
// ---------------------------------------------------------------------

TEST_F(InstructionTest, PrintedLinesOfEachFormat)
{
    _vorl_no_types = TRUE;
    tree_node_list *l = new tree_node_list;
    in_ldc *k = new in_ldc(int_t, operand(), immed(7));
    l->append(new tree_instr(k));
    // The constant has its own node and a number, so the sub row refers to it as nd#3 instead of
    // printing it as an expression.
    k->set_number(3);
    // Some rows pass more operands than get printed: cvt and lod are given a second source that
    // must not appear. A store prints as address = value, a null operand as <nullop>, and a quote
    // inside a string constant is escaped.
    struct row {
        instruction *i;
        const char *line;
    } rows[] = {
        {new in_rrr(io_str, type_void, operand(), operand(pv), operand(v)),
         "str  p.pv = p.v\n"},
        {new in_rrr(io_memcpy, type_void, operand(), operand(pv),
                    operand(pv)),
         "memcpy  p.pv = p.pv\n"},
        {new in_rrr(io_ret, type_void, operand(), operand(v)), "ret  p.v\n"},
        {new in_rrr(io_nop, type_void), "nop \n"},
        {new in_rrr(io_sub, int_t, operand(v), operand(w), operand(k)),
         "sub  p.v = p.w, nd#3\n"},
        {new in_rrr(io_cvt, int_t, operand(v), operand(w), operand(v)),
         "cvt  p.v = p.w\n"},
        {new in_rrr(io_lod, int_t, operand(v), operand(pv), operand(w)),
         "lod  p.v = p.pv\n"},
        {new in_bj(io_jmp, L), "jmp L:p.L\n"},
        {new in_bj(io_bfalse, M, operand(w)), "bfalse  p.w, L:p.M\n"},
        {new in_ldc(int_t, operand(v), immed("a\"b")),
         "ldc  p.v = \"a\\\"b\"\n"},
        {new in_cal(int_t, operand(), operand(pv), operand(v), operand(w)),
         "cal  <nullop> = p.pv(p.v, p.w)\n"},
        {new in_cal(int_t, operand(v), operand(pv), 0u),
         "cal  p.v = p.pv()\n"},
        {new in_array(ptr_t, operand(v), operand(pv), 32, 1, 8, operand(w)),
         "array  p.v = p.pv+8-p.w, size(32), index(<nullop>), "
         "bound(<nullop>)\n"},
        {new in_array(ptr_t, operand(v), operand(pv), 16, 0),
         "array  p.v = p.pv+0, size(16), index(), bound()\n"},
        {new in_lab(L), "lab L:p.L\n"},
        {new in_gen("code_test_gen", int_t, operand(v), operand(w),
                    operand()),
         "gen  p.v = code_test_gen (p.w, <nullop>)\n"},
    };
    for (const row &r : rows) {
        EXPECT_EQ(printed([&](FILE *fp) { r.i->print(fp); }), r.line);
        // Each instruction stands outside any node, so it is freed here. Destroying the sub row
        // unlinks the constant, which stays in its list until the end.
        delete r.i;
    }
    in_mbr *m = new in_mbr(operand(v), 3, 2, M);
    m->set_label(0, L);
    m->set_label(1, M);
    // The number is right-aligned in four columns and followed by a colon and a space, giving a
    // prefix of six columns. The rows above have no number and therefore no prefix.
    m->set_number(12);
    EXPECT_EQ(printed([&](FILE *fp) { m->print(fp); }),
              "  12: mbr p.v, low 3, L:p.M, (L:p.L, L:p.M)\n");
    delete m;
    delete l;
}

TEST_F(InstructionTest, PrintedLineStartsAndAnnotations)
{
    _vorl_no_types = TRUE;
    in_rrr *mrk = new in_rrr(io_mrk, type_void);
    mrk->append_annote(k_line, new immed_list(immed(12), immed("a.c")));
    EXPECT_EQ(printed([&](FILE *fp) { mrk->print(fp); }),
              "mrk \n  [\"line\": 12 \"a.c\"]\n");
    // The second argument is the depth, at two columns a level. Depth 2 starts the line at column
    // 4, and the annotation goes two further, to column 6.
    EXPECT_EQ(printed([&](FILE *fp) { mrk->print(fp, 2); }),
              "    mrk \n      [\"line\": 12 \"a.c\"]\n");
    mrk->set_number(42);
    // The number prefix takes up part of the indentation instead of adding to it. At depth 5 the
    // opcode still starts at column 10, after six columns of prefix and four spaces, and the
    // annotation at 12.
    EXPECT_EQ(printed([&](FILE *fp) { mrk->print(fp, 5); }),
              "  42:     mrk \n            [\"line\": 12 \"a.c\"]\n");
    // The third argument is an expression label, printed between number and opcode. At depth 3 the
    // indentation is 6 columns, exactly the width of the prefix, so the label follows directly.
    EXPECT_EQ(printed([&](FILE *fp) { mrk->print(fp, 3, 4); }),
              "  42: e4: mrk \n        [\"line\": 12 \"a.c\"]\n");
    delete mrk;
}

TEST_F(InstructionTest, ExpressionLabels)
{
    // The printed example of expression labels: add #5 whose second source is a
    // sub-expression #6, with types shown.
    in_ldc *c = new in_ldc(int_t, operand(), immed(7));
    in_rrr *add = new in_rrr(io_add, int_t, operand(v), operand(w),
                             operand(c));
    tree_instr *node = new tree_instr(add);
    add->set_number(5);
    c->set_number(6);
    // The type's text is taken from the type itself, so the expected lines do not depend on how it
    // is spelled.
    std::string t = printed([&](FILE *fp) { int_t->print_abbrev(fp); });
    EXPECT_EQ(printed([&](FILE *fp) { add->print(fp); }),
              "   5: add " + t + " p.v = p.w, e1\n" + "   6: e1: ldc " + t +
                  " 7\n");
    delete node;

    // Nested: labels drawn in reference order match the lines below, and
    // a second top-level print starts again at 1.
    _vorl_no_types = TRUE;
    in_ldc *x = new in_ldc(int_t, operand(), immed(1));
    in_ldc *y = new in_ldc(int_t, operand(), immed(2));
    in_rrr *mul = new in_rrr(io_mul, int_t, operand(), operand(x),
                             operand(y));
    in_ldc *z = new in_ldc(int_t, operand(), immed(3));
    in_array *arr = new in_array(ptr_t, operand(v), operand(pv), 32, 1, 0,
                                 operand(z));
    arr->set_index(0, operand(mul));
    // The store's address is an array access whose offset operand is z and whose index is a
    // multiplication of x and y, which gives six instructions on four levels.
    in_rrr *str = new in_rrr(io_str, type_void, operand(), operand(arr),
                             operand(w));
    node = new tree_instr(str);
    // Labels are given out as a line mentions its operands, before the lines below it are printed.
    // The array line takes e2 for the offset and e3 for the index together, so the factors of the
    // multiplication get e4 and e5. Each level is indented by two more columns.
    std::string expect = "str  e1 = p.w\n"
                         "  e1: array  p.pv+0-e2, size(32), index(e3), "
                         "bound(<nullop>)\n"
                         "    e2: ldc  3\n"
                         "    e3: mul  e4, e5\n"
                         "      e4: ldc  1\n"
                         "      e5: ldc  2\n";
    EXPECT_EQ(printed([&](FILE *fp) { str->print(fp); }), expect);
    // The same text a second time shows that the label counter starts over with each top-level
    // print.
    EXPECT_EQ(printed([&](FILE *fp) { str->print(fp); }), expect);
    delete node;
}

}  // namespace
