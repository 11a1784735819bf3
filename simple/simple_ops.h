/* simple_ops.h: the table of the 33 simple opcodes, as data.
 *
 * Each row is SIMPLE_OP(enumerator, four-character name, format, VORL
 * opcode). The enumeration, the name and format tables and the translation
 * to VORL opcodes are all generated from this one table, so adding an opcode
 * is one line here. Names are padded to four characters: the listing prints
 * them as they stand. The row order fixes the enumerator values.
 */
SIMPLE_OP(NOP_OP,    "nop ", BASE_FORM,  io_nop)
SIMPLE_OP(RET_OP,    "ret ", BASE_FORM,  io_ret)
SIMPLE_OP(STR_OP,    "str ", BASE_FORM,  io_str)
SIMPLE_OP(MCPY_OP,   "mcpy", BASE_FORM,  io_memcpy)
SIMPLE_OP(CPY_OP,    "cpy ", BASE_FORM,  io_cpy)
SIMPLE_OP(CVT_OP,    "cvt ", BASE_FORM,  io_cvt)
SIMPLE_OP(NEG_OP,    "neg ", BASE_FORM,  io_neg)
SIMPLE_OP(NOT_OP,    "not ", BASE_FORM,  io_not)
SIMPLE_OP(LOAD_OP,   "load", BASE_FORM,  io_lod)
SIMPLE_OP(ADD_OP,    "add ", BASE_FORM,  io_add)
SIMPLE_OP(SUB_OP,    "sub ", BASE_FORM,  io_sub)
SIMPLE_OP(MUL_OP,    "mul ", BASE_FORM,  io_mul)
SIMPLE_OP(DIV_OP,    "div ", BASE_FORM,  io_div)
SIMPLE_OP(REM_OP,    "rem ", BASE_FORM,  io_rem)
SIMPLE_OP(MOD_OP,    "mod ", BASE_FORM,  io_mod)
SIMPLE_OP(AND_OP,    "and ", BASE_FORM,  io_and)
SIMPLE_OP(IOR_OP,    "ior ", BASE_FORM,  io_ior)
SIMPLE_OP(XOR_OP,    "xor ", BASE_FORM,  io_xor)
SIMPLE_OP(ASR_OP,    "asr ", BASE_FORM,  io_asr)
SIMPLE_OP(LSL_OP,    "lsl ", BASE_FORM,  io_lsl)
SIMPLE_OP(LSR_OP,    "lsr ", BASE_FORM,  io_lsr)
SIMPLE_OP(ROT_OP,    "rot ", BASE_FORM,  io_rot)
SIMPLE_OP(SEQ_OP,    "seq ", BASE_FORM,  io_seq)
SIMPLE_OP(SNE_OP,    "sne ", BASE_FORM,  io_sne)
SIMPLE_OP(SL_OP,     "sl  ", BASE_FORM,  io_sl)
SIMPLE_OP(SLE_OP,    "sle ", BASE_FORM,  io_sle)
SIMPLE_OP(JMP_OP,    "jmp ", BJ_FORM,    io_jmp)
SIMPLE_OP(BTRUE_OP,  "btru", BJ_FORM,    io_btrue)
SIMPLE_OP(BFALSE_OP, "bfls", BJ_FORM,    io_bfalse)
SIMPLE_OP(LDC_OP,    "ldc ", LDC_FORM,   io_ldc)
SIMPLE_OP(CALL_OP,   "call", CALL_FORM,  io_cal)
SIMPLE_OP(MBR_OP,    "mbr ", MBR_FORM,   io_mbr)
SIMPLE_OP(LABEL_OP,  "lab ", LABEL_FORM, io_lab)
