// The listing printer against hand-built instructions: one row per line
// format, each against its exact expected line (tabs included).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "simple/simple.h"

namespace {

// Types print as a letter for the base and the size in bits: t_s32 gives "s.32", t_rec "r.96" and
// t_void "v.0". The last field stays null, as these lines need only the base and the size.
simple_type t_s32 = {SIGNED_TYPE, 32, nullptr};
simple_type t_void = {VOID_TYPE, 0, nullptr};
simple_type t_u8 = {UNSIGNED_TYPE, 8, nullptr};
simple_type t_f64 = {FLOAT_TYPE, 64, nullptr};
simple_type t_addr = {ADDRESS_TYPE, 64, nullptr};
simple_type t_rec = {RECORD_TYPE, 96, nullptr};

// Symbols and labels print by name alone. The casts are there because the name field is a plain
// char pointer, while string literals are const.
simple_sym s_x = {VAR_SYM, (char *)"x", &t_s32, nullptr};
simple_sym s_buf = {VAR_SYM, (char *)"buf", &t_rec, nullptr};
simple_sym l3 = {LABEL_SYM, (char *)"L3", &t_void, nullptr};
simple_sym l4 = {LABEL_SYM, (char *)"L4", &t_void, nullptr};
simple_sym l5 = {LABEL_SYM, (char *)"L5", &t_void, nullptr};
simple_sym l9 = {LABEL_SYM, (char *)"L9", &t_void, nullptr};
simple_sym l12 = {LABEL_SYM, (char *)"L12", &t_void, nullptr};

// A register prints as a letter for its kind followed by its number. r2 and t2 share the number 2,
// as r3 and t3 share 3, so a printer that ignored the kind would fail the rows below.
simple_reg r1 = {PSEUDO_REG, 1, nullptr};
simple_reg r2 = {PSEUDO_REG, 2, nullptr};
simple_reg r3 = {PSEUDO_REG, 3, nullptr};
simple_reg r7 = {PSEUDO_REG, 7, nullptr};
simple_reg t2 = {TEMP_REG, 2, nullptr};
simple_reg t3 = {TEMP_REG, 3, nullptr};
simple_reg t4 = {TEMP_REG, 4, nullptr};
simple_reg t5 = {TEMP_REG, 5, nullptr};
simple_reg t6 = {TEMP_REG, 6, nullptr};
simple_reg m4 = {MACHINE_REG, 4, nullptr};

// Runs fprint_instr on an in-memory stream and returns the bytes it wrote, so that tabs and
// newlines can be compared exactly.
std::string print(simple_instr *s)
{
    char *buf = nullptr;
    size_t len = 0;
    FILE *f = open_memstream(&buf, &len);
    fprint_instr(f, s);
    // The stream has to be closed before buf and len are read, since they are only guaranteed to
    // be up to date after a flush or close. The buffer then belongs to the caller, hence the free
    // below.
    fclose(f);
    std::string out(buf, len);
    free(buf);
    return out;
}

// Builds the instruction by value, with its links and unused fields zeroed. A null d stands for a
// result nobody uses, and stores, returns and nop also leave it null. For STR_OP and MCPY_OP, a is
// the address written and b is the source.
simple_instr base(simple_op op, simple_type *t, simple_reg *d, simple_reg *a, simple_reg *b)
{
    simple_instr s = {};
    s.opcode = op;
    s.type = t;
    s.u.base.dst = d;
    s.u.base.src1 = a;
    s.u.base.src2 = b;
    return s;
}

// v is a long while the type stays s.32, so the table can show that the whole value is printed
// even when 32 bits could not hold it, as with 4294967296.
simple_instr ldc_int(simple_reg *d, long v)
{
    simple_instr s = {};
    s.opcode = LDC_OP;
    s.type = &t_s32;
    s.u.ldc.dst = d;
    s.u.ldc.value.format = IMMED_INT;
    s.u.ldc.value.u.ival = v;
    return s;
}

// The destination is fixed at t2. The offset's sign becomes the operator in the listing: 0 prints
// as "+ 0" and -8 as "- 8".
simple_instr ldc_sym(simple_sym *sym, int offset)
{
    simple_instr s = {};
    s.opcode = LDC_OP;
    s.type = &t_addr;
    s.u.ldc.dst = &t2;
    s.u.ldc.value.format = IMMED_SYMBOL;
    s.u.ldc.value.u.s.symbol = sym;
    s.u.ldc.value.u.s.offset = offset;
    return s;
}

// The destination is fixed at t3. The value comes out with six decimals, so 2.5 reads "2.500000".
simple_instr ldc_float(double v)
{
    simple_instr s = {};
    s.opcode = LDC_OP;
    s.type = &t_f64;
    s.u.ldc.dst = &t3;
    s.u.ldc.value.format = IMMED_FLOAT;
    s.u.ldc.value.u.fval = v;
    return s;
}

// Serves jumps and both conditional branches; a jump passes a null src and prints its target
// alone.
simple_instr bj(simple_op op, simple_reg *src, simple_sym *target)
{
    simple_instr s = {};
    s.opcode = op;
    s.type = &t_void;
    s.u.bj.src = src;
    s.u.bj.target = target;
    return s;
}

// The instruction borrows the vector's storage through args->data(), so the vector must outlive it
// and must not grow in the meantime. The callee is r7 in every call, printed as "*r7".
simple_instr call(simple_reg *dst, simple_type *t, std::vector<simple_reg *> *args)
{
    simple_instr s = {};
    s.opcode = CALL_OP;
    s.type = t;
    s.u.call.dst = dst;
    s.u.call.proc = &r7;
    s.u.call.nargs = args->size();
    s.u.call.args = args->data();
    return s;
}

// Borrows the targets vector in the same way as call does its arguments. The listing shows the
// range of selector values covered, from offset to offset plus the number of targets less one:
// offset 3 with three targets reads "3 to 5". The selector is t2 and the default label L9.
simple_instr mbr(int offset, std::vector<simple_sym *> *targets)
{
    simple_instr s = {};
    s.opcode = MBR_OP;
    s.type = &t_void;
    s.u.mbr.src = &t2;
    s.u.mbr.offset = offset;
    s.u.mbr.deflab = &l9;
    s.u.mbr.ntargets = targets->size();
    s.u.mbr.targets = targets->data();
    return s;
}

simple_instr label(simple_sym *l)
{
    simple_instr s = {};
    s.opcode = LABEL_OP;
    s.type = &t_void;
    s.u.label.lab = l;
    return s;
}

// instr is held by value, but the registers, types, symbols and arrays it points to are not copied
// with it.
struct print_case {
    const char *what;
    simple_instr instr;
    const char *expected;
};

TEST(Printer, EveryLineFormat)
{
    // These vectors are declared ahead of the table because its call and multiway rows point into
    // their storage.
    std::vector<simple_reg *> no_args, two_args = {&r1, &t4};
    std::vector<simple_sym *> three = {&l3, &l4, &l5}, one = {&l4}, none;
    // Two rows guard against int overflow. Offset -2147483648 has to print as "- 2147483648", a
    // magnitude that no int can hold. A multiway from 2147483645 with three targets ends at
    // 2147483647, yet adding the 3 before taking off the 1 would pass the largest int.
    const print_case cases[] = {
        {"binary op", base(ADD_OP, &t_s32, &t3, &r1, &r2), "\tadd  (s.32)\tt3 = r1, r2\n"},
        {"two-letter name pads", base(SL_OP, &t_u8, &t3, &r1, &m4), "\tsl   (u.8)\tt3 = r1, m4\n"},
        {"set-less-equal", base(SLE_OP, &t_s32, &t3, &r1, &r2), "\tsle  (s.32)\tt3 = r1, r2\n"},
        {"load", base(LOAD_OP, &t_s32, &t4, &r2, nullptr), "\tload (s.32)\tt4 = *r2\n"},
        {"copy", base(CPY_OP, &t_s32, &r3, &t4, nullptr), "\tcpy  (s.32)\tr3 = t4\n"},
        {"convert", base(CVT_OP, &t_f64, &t3, &r1, nullptr), "\tcvt  (f.64)\tt3 = r1\n"},
        {"negate", base(NEG_OP, &t_s32, &t3, &r1, nullptr), "\tneg  (s.32)\tt3 = r1\n"},
        {"not", base(NOT_OP, &t_u8, &t3, &r1, nullptr), "\tnot  (u.8)\tt3 = r1\n"},
        {"store", base(STR_OP, &t_void, nullptr, &t5, &r3), "\tstr \t\t*t5 = r3\n"},
        {"block copy", base(MCPY_OP, &t_rec, nullptr, &r1, &r2), "\tmcpy\t\t*r1 = *r2\n"},
        {"return value", base(RET_OP, &t_void, nullptr, &r1, nullptr), "\tret \t\tr1\n"},
        {"return nothing", base(RET_OP, &t_void, nullptr, nullptr, nullptr), "\tret \t\t\n"},
        {"nop", base(NOP_OP, &t_void, nullptr, nullptr, nullptr), "\tnop \n"},
        {"jump", bj(JMP_OP, nullptr, &l12), "\tjmp \t\tL12\n"},
        {"branch true", bj(BTRUE_OP, &t6, &l12), "\tbtru\t\tt6, L12\n"},
        {"branch false", bj(BFALSE_OP, &r1, &l3), "\tbfls\t\tr1, L3\n"},
        {"constant", ldc_int(&t3, 42), "\tldc  (s.32)\tt3 = 42\n"},
        {"negative constant", ldc_int(&r1, -7), "\tldc  (s.32)\tr1 = -7\n"},
        {"address", ldc_sym(&s_x, 0), "\tldc  (a.64)\tt2 = &x + 0\n"},
        {"address minus", ldc_sym(&s_buf, -8), "\tldc  (a.64)\tt2 = &buf - 8\n"},
        {"address minus the most", ldc_sym(&s_buf, -2147483647 - 1),
         "\tldc  (a.64)\tt2 = &buf - 2147483648\n"},
        {"float", ldc_float(2.5), "\tldc  (f.64)\tt3 = 2.500000\n"},
        {"call, no result, no args", call(nullptr, &t_void, &no_args), "\tcall (v.0)\t*r7 ()\n"},
        {"call with result", call(&t3, &t_s32, &two_args), "\tcall (s.32)\tt3 = *r7 (r1, t4)\n"},
        {"multiway", mbr(0, &three), "\tmbr \t\tt2 (0 to 2), L9, (L3, L4, L5)\n"},
        {"multiway one target", mbr(-1, &one), "\tmbr \t\tt2 (-1 to -1), L9, (L4)\n"},
        {"multiway no target", mbr(0, &none), "\tmbr \t\tt2 ( ), L9\n"},
        {"multiway up to the largest int", mbr(2147483645, &three),
         "\tmbr \t\tt2 (2147483645 to 2147483647), L9, (L3, L4, L5)\n"},
        {"label", label(&l3), "L3:\n"},
        {"record type", base(CPY_OP, &t_rec, &r1, &r2, nullptr), "\tcpy  (r.96)\tr1 = r2\n"},
        // A value nobody uses has no destination register.
        {"unused binary", base(SL_OP, &t_s32, nullptr, &r1, &r2), "\tsl   (s.32)\tr1, r2\n"},
        {"unused load", base(LOAD_OP, &t_s32, nullptr, &r2, nullptr), "\tload (s.32)\t*r2\n"},
        {"unused copy", base(CPY_OP, &t_s32, nullptr, &r2, nullptr), "\tcpy  (s.32)\tr2\n"},
        {"unused constant", ldc_int(nullptr, 3), "\tldc  (s.32)\t3\n"},
        {"most negative int", ldc_int(&t3, -2147483647 - 1),
         "\tldc  (s.32)\tt3 = -2147483648\n"},
        {"most negative long", ldc_int(&t3, -9223372036854775807L - 1),
         "\tldc  (s.32)\tt3 = -9223372036854775808\n"},
        {"wide constant", ldc_int(&t3, 4294967296L), "\tldc  (s.32)\tt3 = 4294967296\n"},
    };
    for (const print_case &c : cases) {
        // The table is const and print takes a non-const pointer, so each row is copied first.
        simple_instr s = c.instr;
        EXPECT_EQ(print(&s), c.expected) << c.what;
    }
}

TEST(Printer, LinesLongerThanAnyBufferComeOutWhole)
{
    // Symbol and label names have no length limit; a line built in pieces
    // must still be the whole line, in order.
    for (size_t length : {100, 511, 512, 513, 5000}) {
        // The lengths 511, 512 and 513 straddle a likely buffer size, and 5000 is far beyond it.
        // Ending the name in Z makes a lost last character show up as a mismatch.
        std::string name(length, 'n');
        name.back() = 'Z';
        // The symbol only points at name's characters, so name must stay unchanged until the last
        // print of this round.
        simple_sym sym = {VAR_SYM, (char *)name.c_str(), &t_s32, nullptr};
        simple_sym lab = {LABEL_SYM, (char *)name.c_str(), &t_void, nullptr};
        simple_instr a = ldc_sym(&sym, 12);
        EXPECT_EQ(print(&a), "\tldc  (a.64)\tt2 = &" + name + " + 12\n") << length;
        // The long name comes both before and after L4, so a piece that is dropped, cut or written
        // out of order changes the line.
        std::vector<simple_sym *> targets = {&lab, &l4, &lab};
        simple_instr m = mbr(3, &targets);
        EXPECT_EQ(print(&m), "\tmbr \t\tt2 (3 to 5), L9, (" + name + ", L4, " + name + ")\n")
            << length;
    }
}

TEST(Printer, OpcodeNamesAreFourWide)
{
    // LAST_OP comes after the last real opcode, so this covers every one. Short names are padded
    // with spaces to four characters, which keeps the listing's columns aligned.
    for (int op = 0; op < LAST_OP; op++)
        EXPECT_EQ(std::string(simple_op_name((simple_op)op)).size(), 4u) << op;
    EXPECT_STREQ(simple_op_name(BTRUE_OP), "btru");
    EXPECT_STREQ(simple_op_name(BFALSE_OP), "bfls");
    EXPECT_EQ(simple_op_format(MBR_OP), MBR_FORM);
}

// message is a regular expression, not literal text. run is a std::function so that unrelated
// lambdas can share one table.
struct bad_case {
    const char *what;
    std::function<void()> run;
    const char *message;
};

// Each bad record must end the process with status 255 and the given error. EXPECT_EXIT runs the
// call in a child process, so the test itself survives and goes on to the next row.
TEST(PrinterDeathTest, BadRecordsAreSimpleErrors)
{
    // The casts make values outside each enumeration, and LAST_OP is the first opcode value that
    // is not an operation. The patterns name the source file but accept any line number, so edits
    // that shift lines in print.cc or ops.cc do not break them.
    const bad_case cases[] = {
        {"register kind", [] { simple_reg r = {(reg_kind)3, 1, nullptr}; fprint_reg(stdout, &r); },
         "Error: unknown register kind \\(.*print.cc:[0-9]+\\)"},
        {"type base", [] { simple_type t = {(simple_type_base)6, 8, nullptr}; fprint_type(stdout, &t); },
         "Error: unknown simple_type_base \\(.*print.cc:[0-9]+\\)"},
        {"immed format", [] { simple_immed v = {}; v.format = (immed_type)3; fprint_immed(stdout, &v); },
         "Error: unknown immed_type \\(.*print.cc:[0-9]+\\)"},
        {"opcode", [] { simple_op_name((simple_op)33); }, "Error: unknown opcode \\(.*ops.cc:[0-9]+\\)"},
        {"format", [] { simple_op_format(LAST_OP); }, "Error: unknown opcode \\(.*ops.cc:[0-9]+\\)"},
    };
    for (const bad_case &c : cases)
        EXPECT_EXIT(c.run(), ::testing::ExitedWithCode(255), c.message) << c.what;
}

} // namespace
