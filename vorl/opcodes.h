/* opcodes.h: the instruction opcodes and their formats.
 *
 * Every instruction carries one `if_ops` opcode; each opcode belongs to one
 * of eight formats (`inst_format`), and the format decides which instruction
 * class holds it. Two parallel tables indexed by opcode give the printed
 * name and the format. Relies only on misc.h. The tables have exactly one
 * row per opcode from `io_eos` to `io_gen`; `io_last` is the count and is
 * never stored in an instruction. Lookups of larger values answer "error"
 * and `inf_none` instead of reading past the tables.
 */
#ifndef VORL_OPCODES_H
#define VORL_OPCODES_H

#include <cstdint>

#include "vorl/misc.h"

enum if_ops : uint32_t {
    io_eos = 0,       /* end of a sequence of records; never in memory */
    io_mrk = 1,       /* a mark that carries only annotations */
    io_data = 2,      /* unused */
    io_cpy = 3,
    io_nop = 4,
    io_add = 5,
    io_sub = 6,
    io_neg = 7,
    io_mul = 8,
    io_div = 9,
    io_rem = 10,
    io_mod = 11,
    io_min = 12,
    io_max = 13,
    io_not = 14,
    io_and = 15,
    io_ior = 16,
    io_xor = 17,
    io_abs = 18,
    io_asr = 19,
    io_lsl = 20,
    io_lsr = 21,
    io_rot = 22,
    io_cvt = 23,
    io_ldc = 24,
    io_lod = 25,
    io_str = 26,
    io_seq = 27,
    io_sne = 28,
    io_sl = 29,
    io_sle = 30,
    io_btrue = 31,
    io_bfalse = 32,
    io_jmp = 33,
    io_cal = 34,
    io_ret = 35,
    io_lab = 36,
    io_array = 37,
    io_mbr = 38,
    io_divfloor = 39,
    io_divceil = 40,
    io_memcpy = 41,
    io_gen = 42,
    io_last = 43      /* the number of opcodes */
};

enum inst_format : uint32_t {
    inf_none = 0,
    inf_rrr = 1,
    inf_bj = 2,
    inf_ldc = 3,
    inf_cal = 4,
    inf_array = 5,
    inf_mbr = 6,
    inf_lab = 7,
    inf_gen = 8
};

/* The two tables, io_last rows each. */
extern const char *const if_op_names[];
extern const inst_format if_op_format[];

/* The printed name of o, or "error" for a value past the table. */
const char *if_ops_name(if_ops o);
/* The format of o, or inf_none for a value past the table. */
inst_format which_format(if_ops o);

#endif /* VORL_OPCODES_H */
