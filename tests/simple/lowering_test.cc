// Lowering procedures built with the library: the listing of shapes that C
// programs do not produce (negative symbol offsets, 32-bit boundaries of
// constants, two annotated marks) and every lowering error on a minimal
// body. Each test builds its own program, so death tests run in a fresh
// child with their own state.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

#include "simple/list_edit.h"
#include "simple/ops.h"
#include "simple/regmap.h"
#include "simple/simple_internal.h"
#include "simple/simplify.h"
#include "simple/source_lines.h"
#include "vorl/fileset_fixture.h"
#include "vorl/pool.h"

namespace {

using namespace vorl_files;

// Checks the lowering of a procedure body by comparing text: a test appends VORL instructions to
// "p", lower() turns them into a linked list of simple instructions, and this function joins the
// printed form of that list into one string. The fixture holds what a lowering shares, namely the
// opcode map, the register numbering and the line annotation handed back. Refusals are table
// driven: a row's builder receives the fixture, spoils the body or the symbol table, and lower()
// must then end a child process with the expected message. One table expects exit code 255 and the
// other exit code 1, so a new row belongs where its code fits.
std::string listing(simple_instr *list)
{
    return printed([&](FILE *fp) {
        for (simple_instr *s = list; s != nullptr; s = s->next)
            fprint_instr(fp, s);
    });
}

// A program with one procedure "p" whose body the test fills; lower()
// converts the tables and lowers the body as the pass loop does.
class Lowering : public ::testing::Test {
public:
    // Owned by the fixture: made in SetUp and deleted in TearDown. The procedure, its body and its
    // symbol tables are reached through it.
    program_writer *w = nullptr;
    proc_sym *p = nullptr;
    op_map ops;
    // Nothing here empties the map after a lowering, so a test can still ask it for the next free
    // number once lower() has returned.
    reg_map regs{100};
    // Filled in by simplify_proc through its address. It stays null when the body has no line
    // mark; a test that gets one deletes it.
    annote *line = nullptr;

    void SetUp() override
    {
        w = new program_writer(test_path(".vorl"));
        if (k_simple_reg == nullptr)
            init_simple_annotes();
        p = w->proc("p", true);
    }
    void TearDown() override { delete w; }
    tree_node_list *body() { return program_writer::body(p); }
    proc_symtab *locals() { return program_writer::locals(p); }
    void add(instruction *i) { body()->append(new tree_instr(i)); }
    simple_instr *lower()
    {
        simplify_globals(fileset->globals(), w->file);
        return simplify_proc(p, &regs, &ops, &line);
    }
    /* lower(), and in *taken the slabs it took from the system: those other
     * tests left empty are held aside meanwhile, so that every slab the
     * lowering needs beyond what the body gives back is a new one. */
    simple_instr *lower_counting_slabs(size_t *taken)
    {
        std::vector<void *> held;
        while (pool_usage_now().empty_slabs > 0)
            held.push_back(pool_take_slab());
        size_t before = pool_usage_now().slabs;
        simple_instr *list = lower();
        *taken = pool_usage_now().slabs - before;
        for (void *slab : held)
            pool_give_slab(slab);
        return list;
    }
};

TEST_F(Lowering, ConstantsAtTheirLimits)
{
    var_sym *buf = w->file_var(new array_type(type_signed, 0, 3), "buf", true);
    buf->parent()->install_type(buf->type());
    // The offset is in the listing's own unit and its sign becomes the operator: -64 is shown as
    // "&buf - 64", not as "+ -64".
    add(new in_ldc(type_ptr, operand(), immed(buf, -64)));
    // 4294967295 is 2^32 - 1, all 32 bits set. It fits the unsigned type, yet the listing shows
    // the same bits as a signed number, hence u.32 with -1.
    add(new in_ldc(type_unsigned, operand(), immed(4294967295UL)));
    // Written as a subtraction because 2147483648 does not fit an int: negating that literal would
    // give a long instead of the smallest int.
    add(new in_ldc(type_signed, operand(), immed(-2147483647 - 1)));
    add(new in_ldc(type_double, operand(), immed(0.125)));
    EXPECT_EQ(listing(lower()),
              "\tldc  (a.32)\t&buf - 64\n"
              "\tldc  (u.32)\t-1\n"
              "\tldc  (s.32)\t-2147483648\n"
              "\tldc  (f.64)\t0.125000\n");
}

// Integer constants of types wider than 32 bits keep their whole value;
// 64-bit unsigned values above the largest long keep their bits. Each case
// is lowered as the only constant of a fresh program.
struct wide_case {
    int bits;
    boolean is_signed;
    // Decimal text, since some cases lie outside the range of long; listed is the decimal number
    // expected in the listing.
    const char *text;
    const char *listed;
};

class WideConstants : public Lowering, public ::testing::WithParamInterface<wide_case> {};

TEST_P(WideConstants, KeepTheirValue)
{
    const wide_case &c = GetParam();
    type_node *t = w->file->install_type(new base_type(TYPE_INT, c.bits, c.is_signed));
    add(new in_ldc(t, operand(), immed(im_extended_int, c.text)));
    // Only the type and the number vary. The first case gives "(s.64)", a tab and 4886718345.
    EXPECT_EQ(listing(lower()), std::string("\tldc  (") + (c.is_signed ? "s." : "u.") +
                                    std::to_string(c.bits) + ")\t" + c.listed + "\n");
}

// The values sit at the edges of their types. 4886718345 needs 33 bits, so cutting it to 32 would
// show. 18446744073709551615 is 2^64 - 1 and reads as -1 once its bits are held in a long, while
// 281474976710655, or 2^48 - 1, still fits a long and stays positive. The 32-bit row turns
// 4294967295 into -1 where the 64-bit unsigned row keeps it.
const wide_case wide_cases[] = {
    {64, TRUE, "4886718345", "4886718345"},
    {64, TRUE, "-9223372036854775808", "-9223372036854775808"},
    {64, FALSE, "4294967295", "4294967295"},
    {64, FALSE, "18446744073709551615", "-1"},
    {48, FALSE, "281474976710655", "281474976710655"},
    {48, TRUE, "-140737488355328", "-140737488355328"},
    {32, FALSE, "4294967295", "-1"},
};

INSTANTIATE_TEST_SUITE_P(Cases, WideConstants, ::testing::ValuesIn(wide_cases));

TEST_F(Lowering, OnlyTheFirstLineAnnotationIsTaken)
{
    for (int n : {12, 13}) {
        in_rrr *mrk = new in_rrr(io_mrk, type_void);
        mrk->append_annote(k_line, new immed_list(immed(n), immed("a.c")));
        add(mrk);
    }
    lower();
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(printed([&](FILE *fp) { line->print(fp); }), "[\"line\": 12 \"a.c\"]");
    delete line;
}

// Each instruction keeps the position of the last line mark before it;
// instructions before the first mark have none, and freeing forgets.
TEST_F(Lowering, InstructionsKeepTheirSourceLines)
{
    add(new in_ldc(type_signed, operand(), immed(0)));
    for (int n : {12, 13}) {
        in_rrr *mrk = new in_rrr(io_mrk, type_void);
        mrk->append_annote(k_line, new immed_list(immed(n), immed("a.c")));
        add(mrk);
        add(new in_ldc(type_signed, operand(), immed(n)));
        add(new in_ldc(type_signed, operand(), immed(n)));
    }
    simple_instr *list = lower();
    std::vector<unsigned> lines;
    for (simple_instr *s = list; s != nullptr; s = s->next) {
        simple_source_line l = instr_source_line(s);
        lines.push_back(l.line);
        if (l.file != nullptr) {
            EXPECT_STREQ(l.file, "a.c");
        }
    }
    EXPECT_EQ(lines, (std::vector<unsigned>{0, 12, 12, 13, 13}));
    simple_instr *second = list->next;
    list->next = second->next;
    free_instr(second);
    EXPECT_EQ(instr_source_line(second).file, nullptr);
    delete line;
    list_free(list);
}

// Positions live beside records made with new (new_instr's and a hook's
// alike) and in a table for any other record. A record made after one is
// freed (it takes the freed one's place) starts with none, and lowering the
// next procedure forgets those of records the last one left alive.
TEST_F(Lowering, PositionsBelongToOneRecordAndOneProcedure)
{
    in_rrr *mrk = new in_rrr(io_mrk, type_void);
    mrk->append_annote(k_line, new immed_list(immed(7), immed("a.c")));
    add(mrk);
    add(new in_ldc(type_signed, operand(), immed(1)));
    simple_instr *kept = lower();
    ASSERT_NE(kept, nullptr);
    ASSERT_EQ(kept->next, nullptr);
    EXPECT_EQ(instr_source_line(kept).line, 7u);

    simple_instr *gone = new_instr(NOP_OP, simple_type_void);
    set_instr_source_line(gone, "b.c", 9);
    free_instr(gone);
    simple_instr *fresh = new simple_instr();
    EXPECT_EQ(instr_source_line(fresh).file, nullptr);
    set_instr_source_line(fresh, "b.c", 10);
    simple_instr on_stack = {};
    set_instr_source_line(&on_stack, "c.c", 11);
    EXPECT_EQ(instr_source_line(fresh).line, 10u);
    EXPECT_EQ(instr_source_line(&on_stack).line, 11u);
    EXPECT_STREQ(instr_source_line(&on_stack).file, "c.c");
    EXPECT_EQ(instr_source_line(kept).line, 7u);

    while (!body()->is_empty())
        delete body()->pop();
    regs.empty();
    add(new in_ldc(type_signed, operand(), immed(2)));
    simple_instr *next = lower();
    EXPECT_EQ(instr_source_line(kept).file, nullptr);
    EXPECT_EQ(instr_source_line(fresh).file, nullptr);
    EXPECT_EQ(instr_source_line(&on_stack).file, nullptr);
    delete fresh;
    free_instr(kept);
    list_free(next);
    delete line;
}

// A value reaches its user however far apart the two are, and a user may
// name one value twice.
TEST_F(Lowering, ValuesReachTheirUsers)
{
    var_sym *x = locals()->new_var(type_signed, "x");
    in_ldc *c = new in_ldc(type_signed, operand(), immed(2));
    in_ldc *d = new in_ldc(type_signed, operand(), immed(3));
    add(c);
    add(d);
    for (int k = 0; k < 3; k++)
        add(new in_ldc(type_signed, operand(x), immed(k)));
    add(new in_rrr(io_mul, type_signed, operand(x), operand(c), operand(c)));
    add(new in_rrr(io_add, type_signed, operand(x), operand(d), operand(x)));
    EXPECT_EQ(listing(lower()), "\tldc  (s.32)\tt2 = 2\n"
                                "\tldc  (s.32)\tt3 = 3\n"
                                "\tldc  (s.32)\tt4 = 0\n"
                                "\tcpy  (s.32)\tr1 = t4\n"
                                "\tldc  (s.32)\tt5 = 1\n"
                                "\tcpy  (s.32)\tr1 = t5\n"
                                "\tldc  (s.32)\tt6 = 2\n"
                                "\tcpy  (s.32)\tr1 = t6\n"
                                "\tmul  (s.32)\tt7 = t2, t2\n"
                                "\tcpy  (s.32)\tr1 = t7\n"
                                "\tadd  (s.32)\tt8 = t3, r1\n"
                                "\tcpy  (s.32)\tr1 = t8\n");
}

TEST_F(Lowering, NumbersFromAnnotationsAreKept)
{
    var_sym *x = locals()->new_var(type_signed, "x");
    x->append_annote(k_simple_reg, new immed_list(immed(7)));
    in_ldc *c = new in_ldc(type_signed, operand(), immed(1));
    c->append_annote(k_simple_reg, new immed_list(immed(20)));
    add(c);
    // The operands are destination, first source, second source: x = x + c, with the constant's
    // result as the second source.
    add(new in_rrr(io_add, type_signed, operand(x), operand(x), operand(c)));
    var_sym *y = locals()->new_var(type_signed, "y");
    // New numbers continue above the highest entered so far: y after x's
    // 7, the add's temporary after the constant's 20.
    EXPECT_EQ(listing(lower()),
              "\tldc  (s.32)\tt20 = 1\n\tadd  (s.32)\tt21 = r7, t20\n\tcpy  (s.32)\tr7 = t21\n");
    // No instruction uses y, yet it gets a number. That number is 8 and not one above 20, so
    // variables are numbered before the constant's annotation is entered.
    immed_list *yn = (immed_list *)y->peek_annote(k_simple_reg);
    ASSERT_NE(yn, nullptr);
    EXPECT_EQ(yn->head()->contents.integer(), 8);
    // 20 was entered for the constant and 21 went to the add's temporary, so 22 comes next.
    EXPECT_EQ(regs.next_num(), 22);
}

struct error_case {
    const char *what;
    // A plain function pointer, so only lambdas without captures fit; whatever a row needs it gets
    // through the fixture.
    void (*build)(Lowering *t);
    // Placed unescaped into a regular expression by the tests, so a message with parentheses or
    // other special characters would need escaping here.
    const char *message;
};

// googletest runs suites whose names end in DeathTest before the others, so the suffix matters.
class LoweringDeathTest : public Lowering,
                          public ::testing::WithParamInterface<error_case> {};

// Each message names the procedure, as the raising's do.
TEST_P(LoweringDeathTest, RefusesWithItsMessage)
{
    GetParam().build(this);
    EXPECT_EXIT(lower(), ::testing::ExitedWithCode(255),
                std::string("Error: ") + GetParam().message +
                    ", in procedure p \\(.*simple/.*\\.cc:[0-9]+\\)");
}

// The integer overflow rows lie one step outside their types. 4294967296 is 2^32 and
// 18446744073709551616 is 2^64, each one above the unsigned maximum; -140737488355329 is one below
// -2^47, and -9223372036854775809 one below -2^63. Their neighbours inside the range are accepted
// in wide_cases.
const error_case error_cases[] = {
    {"min", [](Lowering *t) { t->add(new in_rrr(io_min, type_signed)); }, "unexpected opcode"},
    {"array", [](Lowering *t) { t->add(new in_array(type_ptr, operand(), operand(), 32, 0)); },
     "unexpected opcode"},
    {"gen", [](Lowering *t) { t->add(new in_gen(lexicon->enter("g")->sp, type_signed, operand(), 0u)); },
     "unexpected instruction format"},
    {"overflow", [](Lowering *t) { t->add(new in_ldc(type_unsigned_long, operand(), immed(4294967296UL))); },
     "overflow in integer immed"},
    {"overflow of a 64-bit type", [](Lowering *t) {
         type_node *u64 = t->w->file->install_type(new base_type(TYPE_INT, 64, FALSE));
         t->add(new in_ldc(u64, operand(), immed(im_extended_int, "18446744073709551616")));
     }, "overflow in integer immed"},
    {"overflow of a 48-bit type", [](Lowering *t) {
         type_node *s48 = t->w->file->install_type(new base_type(TYPE_INT, 48, TRUE));
         t->add(new in_ldc(s48, operand(), immed(im_extended_int, "-140737488355329")));
     }, "overflow in integer immed"},
    {"overflow below a 64-bit type", [](Lowering *t) {
         type_node *s64 = t->w->file->install_type(new base_type(TYPE_INT, 64, TRUE));
         t->add(new in_ldc(s64, operand(), immed(im_extended_int, "-9223372036854775809")));
     }, "overflow in integer immed"},
    {"float beyond a double", [](Lowering *t) {
         // The type is wide enough for 1e4000, but a double ends near 1.8e308, so the value is
         // refused instead of becoming infinity.
         type_node *f128 = t->w->file->install_type(new base_type(TYPE_FLOAT, 128));
         t->add(new in_ldc(f128, operand(), immed(im_extended_float, "1e4000")));
     }, "floating immed 1e4000 does not fit a double"},
    {"string", [](Lowering *t) { t->add(new in_ldc(type_ptr, operand(), immed("text"))); },
     "unexpected immed kind"},
    {"loop", [](Lowering *t) {
         label_sym *l = t->locals()->new_unique_label();
         t->body()->append(new tree_loop(new tree_node_list, new tree_node_list, l, l, l));
     }, "invalid tree_node -- not an instruction"},
    {"nested block", [](Lowering *t) {
         // The inner table is attached to the procedure's own table as well as to the block node,
         // so the tree and the symbol tables agree and only the nesting is at issue.
         block_symtab *inner = new block_symtab("inner");
         t->locals()->add_child(inner);
         t->body()->append(new tree_block(new tree_node_list, inner));
     }, "procedure contains nested blocks"},
    {"machine register", [](Lowering *t) {
         // The body stays empty in this row and the next: a register variable in the symbol table
         // is enough to stop the lowering.
         var_sym *v = t->locals()->new_var(type_signed, "hard");
         v->set_reg();
         v->append_annote(k_reg_num, new immed_list(immed(3)));
     }, "machine register does not exist"},
    {"machine register without number", [](Lowering *t) {
         t->locals()->new_var(type_signed, "hard")->set_reg();
     }, "missing machine register number"},
};

INSTANTIATE_TEST_SUITE_P(Cases, LoweringDeathTest, ::testing::ValuesIn(error_cases),
                         [](const ::testing::TestParamInfo<error_case> &i) {
                             // googletest accepts only letters, digits and underscores in these
                             // names, so "overflow of a 64-bit type" becomes
                             // overflow_of_a_64_bit_type. Two rows whose texts differ only in
                             // punctuation would collide.
                             std::string n = i.param.what;
                             for (char &c : n)
                                 if (!isalnum((unsigned char)c)) c = '_';
                             return n;
                         });

// Corrupt bodies that the library reads without complaint but the simple
// form cannot hold: a source the opcode needs is missing, or a register
// number from an earlier run is not one the numbering hands out.
class LoweringFileDeathTest : public Lowering,
                              public ::testing::WithParamInterface<error_case> {};

TEST_P(LoweringFileDeathTest, RefusesWithItsMessage)
{
    GetParam().build(this);
    // Unlike the suite above, these refusals exit with 1, and the pattern asks for neither the
    // "Error: " prefix nor a source position.
    EXPECT_EXIT(lower(), ::testing::ExitedWithCode(1), GetParam().message);
}

// Makes a new variable named "x" on every call, so a row calls it once and keeps the result if it
// needs it again.
static var_sym *local(Lowering *t) { return t->locals()->new_var(type_signed, "x"); }

// An empty operand() stands for the missing source. In the add row the first source is present, so
// the message must name the second; in the store row the value is present and the address is
// missing.
const error_case file_error_cases[] = {
    {"add without second source", [](Lowering *t) {
         t->add(new in_rrr(io_add, type_signed, operand(), operand(local(t)), operand()));
     }, "add instruction 0 has no second source operand"},
    {"store without address", [](Lowering *t) {
         t->add(new in_rrr(io_str, type_void, operand(), operand(), operand(local(t))));
     }, "str instruction 0 has no first source operand"},
    {"copy without source", [](Lowering *t) {
         t->add(new in_rrr(io_cpy, type_signed, operand(local(t)), operand()));
     }, "cpy instruction 0 has no source operand"},
    {"branch without condition", [](Lowering *t) {
         t->add(new in_bj(io_btrue, t->locals()->new_unique_label()));
     }, "btrue instruction 0 has no condition operand"},
    {"call without procedure", [](Lowering *t) {
         t->add(new in_cal(type_signed, operand(), operand(), 0u));
     }, "cal instruction 0 has no procedure address operand"},
    {"call without argument", [](Lowering *t) {
         // The address is given and room for one argument is reserved, but the argument is never
         // set.
         t->add(new in_cal(type_signed, operand(), operand(local(t)), 1u));
     }, "cal instruction 0 has no argument operand"},
    {"multiway without selector", [](Lowering *t) {
         t->add(new in_mbr(operand(), 0, 0u, t->locals()->new_unique_label()));
     }, "mbr instruction 0 has no selector operand"},
    {"register number not an integer", [](Lowering *t) {
         local(t)->append_annote(k_simple_reg, new immed_list(immed("r1")));
     }, "malformed \"simple_reg\" annotation"},
    {"register number missing", [](Lowering *t) {
         local(t)->append_annote(k_simple_reg, new immed_list);
     }, "malformed \"simple_reg\" annotation"},
    {"register number zero", [](Lowering *t) {
         // Numbering starts at 1, so 0 is refused. Here the number sits on an instruction, where
         // the neighbouring rows put theirs on a variable.
         in_ldc *c = new in_ldc(type_signed, operand(local(t)), immed(1));
         c->append_annote(k_simple_reg, new immed_list(immed(0)));
         t->add(c);
     }, "malformed \"simple_reg\" annotation"},
    {"register number no run hands out", [](Lowering *t) {
         // The register map itself takes numbers as large as 2000000000 (see regmap_test.cc), so
         // this refusal concerns the annotation and not the map's capacity.
         local(t)->append_annote(k_simple_reg, new immed_list(immed(1 << 30)));
     }, "malformed \"simple_reg\" annotation"},
};

INSTANTIATE_TEST_SUITE_P(Cases, LoweringFileDeathTest, ::testing::ValuesIn(file_error_cases),
                         [](const ::testing::TestParamInfo<error_case> &i) {
                             std::string n = i.param.what;
                             for (char &c : n)
                                 if (!isalnum((unsigned char)c)) c = '_';
                             return n;
                         });

// The lowering frees what it has lowered, but an error further on still
// names the line of the last mark before it: that mark outlives the nodes
// after it. (The first mark gives its line to the raising, so it is the
// second one that counts.)
TEST_F(Lowering, AnErrorNamesTheLineOfTheLastMarkBeforeIt)
{
    var_sym *x = local(this);
    for (unsigned line : {3u, 7u}) {
        in_rrr *mrk = new in_rrr(io_mrk, type_void);
        mrk->append_annote(k_line, new immed_list(immed(line), immed("a.c")));
        add(mrk);
        for (int k = 0; k < 3; k++)
            add(new in_ldc(type_signed, operand(x), immed(k)));
    }
    in_ldc *c = new in_ldc(type_signed, operand(), immed(5));
    add(c);
    add(new in_rrr(io_add, type_signed, operand(x), operand(c), operand()));
    EXPECT_EXIT(lower(), ::testing::ExitedWithCode(1),
                "a\\.c:7:Error.*add instruction 0 has no second source operand");
}

// A pass may ask for any integer width: an existing type is reused, a new
// one is installed once in the global table.
TEST_F(Lowering, IntegerTypesOfAnyWidth)
{
    // The body is empty; the lowering runs so that the type tables are converted before simple
    // types are asked for.
    lower();
    EXPECT_EQ(get_int_type(type_signed->size(), 1), simple_type_signed);
    simple_type *u24 = get_int_type(24, 0);
    ASSERT_NE(u24, nullptr);
    EXPECT_EQ(u24->base, UNSIGNED_TYPE);
    EXPECT_EQ(u24->len, 24);
    type_node *t = (type_node *)u24->vorl_type;
    EXPECT_EQ(t->parent(), fileset->globals());
    EXPECT_FALSE(((base_type *)t)->is_signed());
    // Types are compared by address: the same width and sign must give the same object, and a
    // different sign another one.
    EXPECT_EQ(get_int_type(24, 0), u24);
    EXPECT_NE(get_int_type(24, 1), u24);
    // The nearest widths outside the accepted range of 1 to 64, one at each end.
    for (int bad : {0, 65})
        EXPECT_EXIT(get_int_type(bad, 1), ::testing::ExitedWithCode(255),
                    "Error: integer types are 1 to 64 bits wide");
}

// The file's globals belong to no procedure, even after one was lowered.
TEST_F(Lowering, GlobalErrorsNameNoProcedure)
{
    lower();
    w->globs->new_var(type_signed, "hard")->set_reg();
    EXPECT_EXIT(simplify_globals(fileset->globals(), w->file), ::testing::ExitedWithCode(255),
                "Error: missing machine register number \\(");
}

// A variable of another procedure's table has no register here: the
// assertion names the procedure being lowered.
TEST_F(Lowering, MissingRegisterNamesTheProcedure)
{
    var_sym *alien = program_writer::locals(w->proc("q", true))->new_var(type_signed, "alien");
    add(new in_ldc(type_signed, operand(alien), immed(1)));
    EXPECT_DEATH(lower(), "simplify_operand - cannot find register annotation, in procedure p\n");
}

TEST_F(Lowering, NoNewMachineRegisters)
{
    add(new in_rrr(io_ret, type_void));
    lower();
    EXPECT_EXIT(new_register(simple_type_signed, MACHINE_REG), ::testing::ExitedWithCode(255),
                "Error: cannot create new MACHINE_REGs, in procedure p \\(");
}

// The body shrinks as the list grows: each node goes once lowered, and the
// pools hand its memory to the list, which then takes hardly a slab more
// than the body had.
TEST_F(Lowering, TheBodyMakesRoomForTheList)
{
#ifdef VORL_POOL_OFF
    GTEST_SKIP() << "every record is an allocation of its own";
#else
    const int count = 20000;
    for (int k = 0; k < count; k++)
        add(new in_ldc(type_signed, operand(), immed(k)));
    size_t taken;
    simple_instr *list = lower_counting_slabs(&taken);
    size_t list_slabs = count * sizeof(simple_instr) / pool_slab_size;
    EXPECT_LT(taken, list_slabs / 4);
    EXPECT_TRUE(body()->is_empty());
    size_t n = 0;
    while (list != nullptr) {
        simple_instr *next = list->next;
        EXPECT_EQ(list->opcode, LDC_OP);
        EXPECT_EQ(list->u.ldc.value.u.ival, (long)n);
        free_instr(list);
        list = next;
        n++;
    }
    EXPECT_EQ(n, (size_t)count);
#endif
}

// A value computed into a register variable becomes the value and a copy
// into the variable (ldc t = k; cpy v = t). Each copy is made as the
// lowering reaches its instruction, so that those of a whole body, nearly
// a node for every statement, are never alive together.
TEST_F(Lowering, CopiesIntoVariablesAreMadeAsTheLoweringReachesThem)
{
#ifdef VORL_POOL_OFF
    GTEST_SKIP() << "every record is an allocation of its own";
#else
    var_sym *v = locals()->new_var(type_signed, "v");
    const int count = 20000;
    for (int k = 0; k < count; k++)
        add(new in_ldc(type_signed, operand(v), immed(k)));
    size_t taken;
    simple_instr *list = lower_counting_slabs(&taken);
    // The list and its registers outgrow what the body gives back by about
    // the slabs the copies' nodes and instructions fill (34 here); made all
    // at once, the copies added their own on top (49).
    size_t copy_slabs = count * (sizeof(tree_instr) + sizeof(in_rrr)) / pool_slab_size;
    EXPECT_LE(taken, copy_slabs + copy_slabs / 4);
    int n = 0;
    while (list != nullptr) {
        simple_instr *value = list, *copy = list->next;
        ASSERT_NE(copy, nullptr);
        list = copy->next;
        EXPECT_EQ(value->opcode, LDC_OP);
        EXPECT_EQ(value->u.ldc.value.u.ival, (long)n);
        EXPECT_EQ(value->u.ldc.dst->kind, TEMP_REG);
        EXPECT_EQ(copy->opcode, CPY_OP);
        EXPECT_EQ(copy->u.base.src1, value->u.ldc.dst);
        EXPECT_EQ(copy->u.base.dst->var->vorl_sym, v);
        free_instr(value);
        free_instr(copy);
        n++;
    }
    EXPECT_EQ(n, count);
#endif
}

// Instruction records freed by the raising empty their slabs one after
// another; an emptied slab goes back to the pools, where the records of
// the tree being built take it.
TEST(RecordStore, EmptiedInstructionSlabsServeThePools)
{
#ifdef VORL_POOL_OFF
    GTEST_SKIP() << "every record is an allocation of its own";
#else
    std::vector<simple_instr *> records;
    for (int k = 0; k < 5000; k++)
        records.push_back(new_instr(NOP_OP, nullptr));
    std::set<uintptr_t> record_slabs;
    for (simple_instr *s : records)
        record_slabs.insert(reinterpret_cast<uintptr_t>(pool_slab_of(s)));
    ASSERT_GE(record_slabs.size(), 5u);
    for (simple_instr *s : records)
        free_instr(s);

    std::vector<void *> blocks;
    size_t in_record_slabs = 0;
    for (size_t k = 0; k < 3 * (pool_slab_size / 64); k++) {
        blocks.push_back(pool_alloc(64));
        in_record_slabs += record_slabs.count(reinterpret_cast<uintptr_t>(pool_slab_of(blocks.back())));
    }
    // All but the slab the store keeps were given back; the 64-byte blocks
    // that a fresh slab of their own would have held are there.
    EXPECT_GE(in_record_slabs, 2 * (pool_slab_size / 64) - 64);
    for (void *b : blocks)
        pool_free(b);
#endif
}

} // namespace
