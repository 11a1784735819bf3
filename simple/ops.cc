/* ops.cc: the simple opcode tables, generated from simple_ops.h, and the
 * reverse translation from VORL opcodes. */
#include "simple/ops.h"

const char *const simple_op_names[LAST_OP] = {
#define SIMPLE_OP(op, name, format, vorl_op) name,
#include "simple/simple_ops.h"
#undef SIMPLE_OP
};

const simple_format simple_op_formats[LAST_OP] = {
#define SIMPLE_OP(op, name, format, vorl_op) format,
#include "simple/simple_ops.h"
#undef SIMPLE_OP
};

const if_ops vorl_op_map[LAST_OP] = {
#define SIMPLE_OP(op, name, format, vorl_op) vorl_op,
#include "simple/simple_ops.h"
#undef SIMPLE_OP
};

simple_op simple_op_map[io_last];

extern "C" const char *simple_op_name(simple_op o)
{
    if ((unsigned)o >= LAST_OP)
        simple_error("unknown opcode");
    return simple_op_names[o];
}

extern "C" simple_format_enum simple_op_format(simple_op o)
{
    if ((unsigned)o >= LAST_OP)
        simple_error("unknown opcode");
    return simple_op_formats[o];
}

/* The first simple opcode that names a VORL opcode wins; VORL opcodes that
 * no simple opcode names stay LAST_OP. */
op_map::op_map()
{
    for (unsigned v = 0; v < (unsigned)io_last; v++) {
        simple_op_map[v] = LAST_OP;
        for (int s = 0; s < LAST_OP; s++) {
            if ((unsigned)vorl_op_map[s] == v) {
                simple_op_map[v] = (simple_op)s;
                break;
            }
        }
    }
}
