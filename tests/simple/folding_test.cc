// Folding a raised body back into compact form: the cases that must fold
// and those that must not (a type pun, a field of a structure, a copy cut
// off by a write to a variable, an address that is an integer constant).
#include <gtest/gtest.h>

#include <vector>

#include "simple/optimize.h"
#include "vorl/fileset_fixture.h"

namespace {

using namespace vorl_files;

class Folding : public ::testing::Test {
public:
    program_writer *w = nullptr;
    proc_sym *p = nullptr;
    var_sym *v = nullptr, *x = nullptr, *y = nullptr, *s = nullptr;

    void SetUp() override
    {
        w = new program_writer(test_path(".vorl"));
        p = w->proc("p", true);
        proc_symtab *t = program_writer::locals(p);
        v = t->new_var(type_signed, "v");
        v->set_addr_taken();
        x = t->new_var(type_signed, "x");
        y = t->new_var(type_signed, "y");
        struct_type *st = new struct_type(TYPE_STRUCT, 64, "pair", 2);
        st->set_field_name(0, "a");
        st->set_field_type(0, type_signed);
        st->set_offset(0, 0);
        st->set_field_name(1, "b");
        st->set_field_type(1, type_signed);
        st->set_offset(1, 32);
        s = t->new_var(t->install_type(st), "s");
    }
    void TearDown() override { delete w; }
    tree_node_list *body() { return program_writer::body(p); }
    instruction *add(instruction *i)
    {
        body()->append(new tree_instr(i));
        return i;
    }
    in_ldc *addr(var_sym *var, int offset = 0)
    {
        return (in_ldc *)add(new in_ldc(var->type()->ptr_to(), operand(), immed(var, offset)));
    }
    // "op dst" per node, the destination as a variable name, "->" for a
    // value used by a later instruction, "-" for none.
    std::string shape()
    {
        body()->map(optimize_tree, nullptr, FALSE, TRUE);
        std::string out;
        tree_node_list_iter it(body());
        while (!it.is_empty()) {
            instruction *i = ((tree_instr *)it.step())->instr();
            operand d = i->dst_op();
            out += std::string(if_ops_name(i->opcode())) + " " +
                   (d.is_symbol() ? d.symbol()->name() : d.is_instr() ? "->" : "-") + "; ";
        }
        return out;
    }
};

TEST_F(Folding, LoadThroughAddressOfTheVariableBecomesACopy)
{
    in_ldc *a = addr(v);
    add(new in_rrr(io_lod, type_signed, operand(x), operand(a)));
    EXPECT_EQ(shape(), "cpy x; ");
}

TEST_F(Folding, StoreOfAValueComputedJustBeforeMergesIntoIt)
{
    instruction *sum = add(new in_rrr(io_add, type_signed, operand(), operand(x), operand(y)));
    in_ldc *a = addr(v);
    add(new in_rrr(io_str, type_void, operand(), operand(a), operand(sum)));
    EXPECT_EQ(shape(), "add v; ");
}

TEST_F(Folding, CopyOfAJustComputedValueMerges)
{
    instruction *c = add(new in_ldc(type_signed, operand(), immed(5)));
    add(new in_rrr(io_cpy, type_signed, operand(x), operand(c)));
    EXPECT_EQ(shape(), "ldc x; ");
}

// Block copies as the flattening writes them for whole memory variables:
// both ends whole variables give a copy, a whole source a store through
// the destination address, a whole destination a load from the source
// address. The operands say which variable went where.
TEST_F(Folding, BlockCopiesOfWholeVariablesFold)
{
    proc_symtab *t = program_writer::locals(p);
    var_sym *s2 = t->new_var(s->type(), "s2");
    var_sym *q = t->new_var(s->type()->ptr_to(), "q");
    auto mcpy = [&](operand dst, operand src) {
        add(new in_rrr(io_memcpy, type_void, operand(), dst, src));
    };
    mcpy(operand(addr(s2)), operand(addr(s)));
    mcpy(operand(q), operand(addr(s)));
    mcpy(operand(addr(s)), operand(q));
    EXPECT_EQ(shape(), "cpy s2; str -; lod s; ");
    std::vector<instruction *> is;
    tree_node_list_iter it(body());
    while (!it.is_empty())
        is.push_back(((tree_instr *)it.step())->instr());
    ASSERT_EQ(is.size(), 3u);
    auto sym = [](operand o) { return o.is_symbol() ? o.symbol()->name() : "?"; };
    EXPECT_STREQ(sym(((in_rrr *)is[0])->src1_op()), "s");
    EXPECT_EQ(is[0]->result_type(), s->type());
    EXPECT_STREQ(sym(((in_rrr *)is[1])->src1_op()), "q");
    EXPECT_STREQ(sym(((in_rrr *)is[1])->src2_op()), "s");
    EXPECT_STREQ(sym(((in_rrr *)is[2])->src1_op()), "q");
    EXPECT_EQ(is[2]->result_type(), s->type());
}

TEST_F(Folding, ShapesThatStay)
{
    // A load of another type through the address of v: a pun stays a load.
    in_ldc *a = addr(v);
    add(new in_rrr(io_lod, type_float, operand(x), operand(a)));
    // The second field of s: an address with an offset is never folded.
    in_ldc *f = addr(s, 32);
    add(new in_rrr(io_lod, type_signed, operand(y), operand(f)));
    // An integer constant used as an address.
    instruction *k = add(new in_ldc(type_ptr, operand(), immed(4096)));
    add(new in_rrr(io_lod, type_signed, operand(x), operand(k)));
    // A copy cut off from its value by a write to a variable.
    instruction *sum = add(new in_rrr(io_add, type_signed, operand(), operand(x), operand(y)));
    add(new in_ldc(type_signed, operand(y), immed(1)));
    add(new in_rrr(io_cpy, type_signed, operand(x), operand(sum)));
    EXPECT_EQ(shape(), "ldc ->; lod x; ldc ->; lod y; ldc ->; lod x; add ->; ldc y; cpy x; ");
}

} // namespace
