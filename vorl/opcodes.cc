/* opcodes.cc: the opcode name and format tables. The rows are in opcode
 * order; the static_asserts keep the two tables the length of the
 * enumeration. */
#include "vorl/opcodes.h"

const char *const if_op_names[] = {
    "eos",   "mrk",   "unused", "cpy",    "nop",   "add",      "sub",
    "neg",   "mul",   "div",    "rem",    "mod",   "min",      "max",
    "not",   "and",   "ior",    "xor",    "abs",   "asr",      "lsl",
    "lsr",   "rot",   "cvt",    "ldc",    "lod",   "str",      "seq",
    "sne",   "sl",    "sle",    "btrue",  "bfalse", "jmp",     "cal",
    "ret",   "lab",   "array",  "mbr",    "divfloor", "divceil", "memcpy",
    "gen"};

const inst_format if_op_format[] = {
    inf_none,  /* eos */
    inf_rrr,   /* mrk */
    inf_none,  /* data */
    inf_rrr,   /* cpy */
    inf_rrr,   /* nop */
    inf_rrr,   /* add */
    inf_rrr,   /* sub */
    inf_rrr,   /* neg */
    inf_rrr,   /* mul */
    inf_rrr,   /* div */
    inf_rrr,   /* rem */
    inf_rrr,   /* mod */
    inf_rrr,   /* min */
    inf_rrr,   /* max */
    inf_rrr,   /* not */
    inf_rrr,   /* and */
    inf_rrr,   /* ior */
    inf_rrr,   /* xor */
    inf_rrr,   /* abs */
    inf_rrr,   /* asr */
    inf_rrr,   /* lsl */
    inf_rrr,   /* lsr */
    inf_rrr,   /* rot */
    inf_rrr,   /* cvt */
    inf_ldc,   /* ldc */
    inf_rrr,   /* lod */
    inf_rrr,   /* str */
    inf_rrr,   /* seq */
    inf_rrr,   /* sne */
    inf_rrr,   /* sl */
    inf_rrr,   /* sle */
    inf_bj,    /* btrue */
    inf_bj,    /* bfalse */
    inf_bj,    /* jmp */
    inf_cal,   /* cal */
    inf_rrr,   /* ret */
    inf_lab,   /* lab */
    inf_array, /* array */
    inf_mbr,   /* mbr */
    inf_rrr,   /* divfloor */
    inf_rrr,   /* divceil */
    inf_rrr,   /* memcpy */
    inf_gen,   /* gen */
};

static_assert(sizeof(if_op_names) / sizeof(if_op_names[0]) == io_last,
              "one name per opcode");
static_assert(sizeof(if_op_format) / sizeof(if_op_format[0]) == io_last,
              "one format per opcode");

const char *if_ops_name(if_ops o)
{
    if (o >= io_last) return "error";
    return if_op_names[o];
}

inst_format which_format(if_ops o)
{
    if (o >= io_last) return inf_none;
    return if_op_format[o];
}
