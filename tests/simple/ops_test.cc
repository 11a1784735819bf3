// The translation between VORL and simple opcodes.
#include <gtest/gtest.h>

#include "simple/ops.h"

TEST(OpMap, TranslatesBothWays)
{
    op_map m;
    EXPECT_EQ(m.translate_opcode(MCPY_OP), io_memcpy);
    EXPECT_EQ(m.simplify_opcode(io_memcpy), MCPY_OP);
    EXPECT_EQ(m.simplify_opcode(io_lod), LOAD_OP);
    // VORL opcodes with no simple equivalent.
    for (if_ops o : {io_eos, io_mrk, io_data, io_min, io_max, io_abs, io_array,
                     io_divfloor, io_divceil, io_gen})
        EXPECT_EQ(m.simplify_opcode(o), LAST_OP) << if_ops_name(o);
    // Every simple opcode survives the round trip.
    for (int s = 0; s < LAST_OP; s++)
        EXPECT_EQ(m.simplify_opcode(m.translate_opcode((simple_op)s)), s);
}
