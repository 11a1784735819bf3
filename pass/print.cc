/* print.cc: the listing printer of the simple form.
 *
 * One line per instruction, in a fixed format that people and test scripts
 * read: tabs are single tabs, opcode names the four-character names of the
 * opcode table. NOP_OP, which uses no operand, prints as its name alone
 * ("\tnop \n"), like a RET_OP without a value but with no register slots.
 *
 * An instruction whose value nobody uses has no destination register. Such
 * a line leaves out the destination and its " = ", as a call without a
 * result does: "\tsl   (s.32)\tr1, r2".
 *
 * A line is built in a buffer and written with one call: a listing has a
 * line per instruction, and a printf call per field cost more than the rest
 * of the pass. Registers and integers are spelled by hand; floating
 * constants still go through "%f".
 */
#include "simple/simple.h"
#include "vorl/misc.h"

#include <cstring>

namespace {

/* The text of one line on its way to `fd`; written out when full, at the
 * end of the line, and before an error is reported (so what was printed
 * before the fault still appears). */
class line_out {
    FILE *fd;
    size_t n = 0;
    char buf[512];

public:
    explicit line_out(FILE *f) : fd(f) {}
    ~line_out() { flush(); }
    line_out(const line_out &) = delete;
    line_out &operator=(const line_out &) = delete;

    void flush()
    {
        /* the pass is single-threaded: the stream's lock is not needed */
        if (n != 0)
            fwrite_unlocked(buf, 1, n, fd);
        n = 0;
    }
    void put(const char *s, size_t len)
    {
        if (len > sizeof buf - n) {
            flush();
            if (len > sizeof buf) {
                fwrite_unlocked(s, 1, len, fd);
                return;
            }
        }
        memcpy(buf + n, s, len);
        n += len;
    }
    void put(const char *s) { put(s, strlen(s)); }
    void put(char c)
    {
        if (n == sizeof buf)
            flush();
        buf[n++] = c;
    }
    /* "%lu" and "%ld" (and so "%u" and "%d"). */
    void put_unsigned(unsigned long v)
    {
        char digits[20];
        int k = sizeof digits;
        do {
            digits[--k] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v != 0);
        put(digits + k, sizeof digits - k);
    }
    void put_int(long v)
    {
        if (v < 0) {
            put('-');
            put_unsigned(0ul - static_cast<unsigned long>(v));
        } else {
            put_unsigned(static_cast<unsigned long>(v));
        }
    }
    [[noreturn]] void fail(const char *msg, const char *file, int line)
    {
        flush();
        _simple_error(msg, file, line);
    }
};

#define print_error(out, msg) (out).fail((msg), __FILE__, __LINE__)

void put_reg(line_out &out, simple_reg *r)
{
    switch (r->kind) {
    case PSEUDO_REG:  out.put('r'); break;
    case TEMP_REG:    out.put('t'); break;
    case MACHINE_REG: out.put('m'); break;
    default:          print_error(out, "unknown register kind");
    }
    out.put_int(r->num);
}

void put_type(line_out &out, simple_type *t)
{
    static const char base_letter[] = {'v', 's', 'u', 'f', 'a', 'r'};
    if ((unsigned)t->base > RECORD_TYPE)
        print_error(out, "unknown simple_type_base");
    out.put('(');
    out.put(base_letter[t->base]);
    out.put('.');
    out.put_int(t->len);
    out.put(')');
}

void put_immed(line_out &out, simple_immed *v)
{
    switch (v->format) {
    case IMMED_INT:
        out.put_int(v->u.ival);
        break;
    case IMMED_FLOAT: {
        char text[400];   /* "%f" of the largest double: 309 digits and 7 */
        int len = snprintf(text, sizeof text, "%f", v->u.fval);
        out.put(text, static_cast<size_t>(len));
        break;
    }
    case IMMED_SYMBOL:
        out.put('&');
        out.put(v->u.s.symbol->name);
        out.put(' ');
        if (v->u.s.offset < 0) { /* unsigned: the most negative offset has no positive int */
            out.put("- ", 2);
            out.put_unsigned(0u - (unsigned)v->u.s.offset);   /* as "%u" */
        } else {
            out.put("+ ", 2);
            out.put_int(v->u.s.offset);
        }
        break;
    default:
        print_error(out, "unknown immed_type");
    }
}

/* The destination and what follows it: "R = " (or "R = *" for a load), or
 * only the "*" of a load when the value goes nowhere. */
void put_dst(line_out &out, simple_reg *dst, boolean load)
{
    if (dst != nullptr) {
        put_reg(out, dst);
        out.put(" = ", 3);
    }
    if (load)
        out.put('*');
}

/* "\tNAME TYPE\t": the opening of every line whose instruction has a result. */
void put_typed_head(line_out &out, simple_instr *s)
{
    out.put('\t');
    out.put(simple_op_name(s->opcode));
    out.put(' ');
    put_type(out, s->type);
    out.put('\t');
}

/* "\tNAME\t\t": the opening of the lines without a type. */
void put_untyped_head(line_out &out, const char *name)
{
    out.put('\t');
    out.put(name);
    out.put("\t\t", 2);
}

void put_mbr(line_out &out, simple_instr *s)
{
    put_untyped_head(out, simple_op_name(s->opcode));
    put_reg(out, s->u.mbr.src);
    unsigned n = s->u.mbr.ntargets;
    if (n == 0) {
        out.put(" ( ), ");
        out.put(s->u.mbr.deflab->name);
        out.put('\n');
        return;
    }
    out.put(" (", 2);
    out.put_int(s->u.mbr.offset);
    out.put(" to ", 4);
    /* in wider arithmetic: the last case may be the largest int */
    out.put_int((long)s->u.mbr.offset + (long)n - 1);
    out.put("), ", 3);
    out.put(s->u.mbr.deflab->name);
    out.put(", (", 3);
    for (unsigned k = 0; k + 1 < n; k++) {
        out.put(s->u.mbr.targets[k]->name);
        out.put(", ", 2);
    }
    out.put(s->u.mbr.targets[n - 1]->name);
    out.put(")\n", 2);
}

void put_call(line_out &out, simple_instr *s)
{
    put_typed_head(out, s);
    if (s->u.call.dst != nullptr) {
        put_reg(out, s->u.call.dst);
        out.put(" = ", 3);
    }
    out.put('*');
    put_reg(out, s->u.call.proc);
    out.put(" (", 2);
    for (unsigned k = 0; k < s->u.call.nargs; k++) {
        if (k > 0)
            out.put(", ", 2);
        put_reg(out, s->u.call.args[k]);
    }
    out.put(")\n", 2);
}

void put_instr(line_out &out, simple_instr *s)
{
    const char *name = simple_op_name(s->opcode);
    switch (s->opcode) {
    case LABEL_OP:
        out.put(s->u.label.lab->name);
        out.put(":\n", 2);
        return;
    case NOP_OP:
        out.put('\t');
        out.put(name);
        out.put('\n');
        return;
    case RET_OP:
        put_untyped_head(out, name);
        if (s->u.base.src1 != nullptr)
            put_reg(out, s->u.base.src1);
        out.put('\n');
        return;
    case STR_OP:
    case MCPY_OP:
        put_untyped_head(out, name);
        out.put('*');
        put_reg(out, s->u.base.src1);
        out.put(s->opcode == STR_OP ? " = " : " = *");
        put_reg(out, s->u.base.src2);
        out.put('\n');
        return;
    case CPY_OP:
    case CVT_OP:
    case NEG_OP:
    case NOT_OP:
    case LOAD_OP:
        put_typed_head(out, s);
        put_dst(out, s->u.base.dst, s->opcode == LOAD_OP);
        put_reg(out, s->u.base.src1);
        out.put('\n');
        return;
    case JMP_OP:
        put_untyped_head(out, name);
        out.put(s->u.bj.target->name);
        out.put('\n');
        return;
    case BTRUE_OP:
    case BFALSE_OP:
        put_untyped_head(out, name);
        put_reg(out, s->u.bj.src);
        out.put(", ", 2);
        out.put(s->u.bj.target->name);
        out.put('\n');
        return;
    case LDC_OP:
        put_typed_head(out, s);
        put_dst(out, s->u.ldc.dst, FALSE);
        put_immed(out, &s->u.ldc.value);
        out.put('\n');
        return;
    case CALL_OP:
        put_call(out, s);
        return;
    case MBR_OP:
        put_mbr(out, s);
        return;
    default: /* ADD_OP to SLE_OP: dst = src1, src2 */
        put_typed_head(out, s);
        put_dst(out, s->u.base.dst, FALSE);
        put_reg(out, s->u.base.src1);
        out.put(", ", 2);
        put_reg(out, s->u.base.src2);
        out.put('\n');
        return;
    }
}

}  // namespace

extern "C" void fprint_reg(FILE *fd, simple_reg *r)
{
    line_out out(fd);
    put_reg(out, r);
}

extern "C" void fprint_type(FILE *fd, simple_type *t)
{
    line_out out(fd);
    put_type(out, t);
}

extern "C" void fprint_immed(FILE *fd, simple_immed *v)
{
    line_out out(fd);
    put_immed(out, v);
}

extern "C" void fprint_instr(FILE *fd, simple_instr *s)
{
    line_out out(fd);
    put_instr(out, s);
}
