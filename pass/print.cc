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
 */
#include "simple/simple.h"
#include "vorl/misc.h"

extern "C" void fprint_reg(FILE *fd, simple_reg *r)
{
    switch (r->kind) {
    case PSEUDO_REG:  fprintf(fd, "r%d", r->num); break;
    case TEMP_REG:    fprintf(fd, "t%d", r->num); break;
    case MACHINE_REG: fprintf(fd, "m%d", r->num); break;
    default:          simple_error("unknown register kind");
    }
}

extern "C" void fprint_type(FILE *fd, simple_type *t)
{
    static const char base_letter[] = {'v', 's', 'u', 'f', 'a', 'r'};
    if ((unsigned)t->base > RECORD_TYPE)
        simple_error("unknown simple_type_base");
    fprintf(fd, "(%c.%d)", base_letter[t->base], t->len);
}

extern "C" void fprint_immed(FILE *fd, simple_immed *v)
{
    switch (v->format) {
    case IMMED_INT:
        fprintf(fd, "%ld", v->u.ival);
        break;
    case IMMED_FLOAT:
        fprintf(fd, "%f", v->u.fval);
        break;
    case IMMED_SYMBOL:
        fprintf(fd, "&%s ", v->u.s.symbol->name);
        if (v->u.s.offset < 0) /* unsigned: the most negative offset has no positive int */
            fprintf(fd, "- %u", 0u - (unsigned)v->u.s.offset);
        else
            fprintf(fd, "+ %d", v->u.s.offset);
        break;
    default:
        simple_error("unknown immed_type");
    }
}

/* The destination and what follows it: "R = " (or "R = *" for a load), or
 * only the "*" of a load when the value goes nowhere. */
static void print_dst(FILE *fd, simple_reg *dst, boolean load)
{
    if (dst != nullptr) {
        fprint_reg(fd, dst);
        fputs(" = ", fd);
    }
    if (load)
        fputc('*', fd);
}

/* "\tNAME TYPE\t": the opening of every line whose instruction has a result. */
static void print_typed_head(FILE *fd, simple_instr *s)
{
    fprintf(fd, "\t%s ", simple_op_name(s->opcode));
    fprint_type(fd, s->type);
    fputc('\t', fd);
}

static void print_mbr(FILE *fd, simple_instr *s)
{
    fprintf(fd, "\t%s\t\t", simple_op_name(s->opcode));
    fprint_reg(fd, s->u.mbr.src);
    unsigned n = s->u.mbr.ntargets;
    if (n == 0) {
        fprintf(fd, " ( ), %s\n", s->u.mbr.deflab->name);
        return;
    }
    /* in wider arithmetic: the last case may be the largest int */
    fprintf(fd, " (%d to %lld), %s, (", s->u.mbr.offset,
            (long long)s->u.mbr.offset + (long long)n - 1, s->u.mbr.deflab->name);
    for (unsigned k = 0; k + 1 < n; k++)
        fprintf(fd, "%s, ", s->u.mbr.targets[k]->name);
    fprintf(fd, "%s)\n", s->u.mbr.targets[n - 1]->name);
}

static void print_call(FILE *fd, simple_instr *s)
{
    print_typed_head(fd, s);
    if (s->u.call.dst != nullptr) {
        fprint_reg(fd, s->u.call.dst);
        fputs(" = ", fd);
    }
    fputc('*', fd);
    fprint_reg(fd, s->u.call.proc);
    fputs(" (", fd);
    for (unsigned k = 0; k < s->u.call.nargs; k++) {
        if (k > 0)
            fputs(", ", fd);
        fprint_reg(fd, s->u.call.args[k]);
    }
    fputs(")\n", fd);
}

extern "C" void fprint_instr(FILE *fd, simple_instr *s)
{
    const char *name = simple_op_name(s->opcode);
    switch (s->opcode) {
    case LABEL_OP:
        fprintf(fd, "%s:\n", s->u.label.lab->name);
        return;
    case NOP_OP:
        fprintf(fd, "\t%s\n", name);
        return;
    case RET_OP:
        fprintf(fd, "\t%s\t\t", name);
        if (s->u.base.src1 != nullptr)
            fprint_reg(fd, s->u.base.src1);
        fputc('\n', fd);
        return;
    case STR_OP:
    case MCPY_OP:
        fprintf(fd, "\t%s\t\t*", name);
        fprint_reg(fd, s->u.base.src1);
        fputs(s->opcode == STR_OP ? " = " : " = *", fd);
        fprint_reg(fd, s->u.base.src2);
        fputc('\n', fd);
        return;
    case CPY_OP:
    case CVT_OP:
    case NEG_OP:
    case NOT_OP:
    case LOAD_OP:
        print_typed_head(fd, s);
        print_dst(fd, s->u.base.dst, s->opcode == LOAD_OP);
        fprint_reg(fd, s->u.base.src1);
        fputc('\n', fd);
        return;
    case JMP_OP:
        fprintf(fd, "\t%s\t\t%s\n", name, s->u.bj.target->name);
        return;
    case BTRUE_OP:
    case BFALSE_OP:
        fprintf(fd, "\t%s\t\t", name);
        fprint_reg(fd, s->u.bj.src);
        fprintf(fd, ", %s\n", s->u.bj.target->name);
        return;
    case LDC_OP:
        print_typed_head(fd, s);
        print_dst(fd, s->u.ldc.dst, FALSE);
        fprint_immed(fd, &s->u.ldc.value);
        fputc('\n', fd);
        return;
    case CALL_OP:
        print_call(fd, s);
        return;
    case MBR_OP:
        print_mbr(fd, s);
        return;
    default: /* ADD_OP to SLE_OP: dst = src1, src2 */
        print_typed_head(fd, s);
        print_dst(fd, s->u.base.dst, FALSE);
        fprint_reg(fd, s->u.base.src1);
        fputs(", ", fd);
        fprint_reg(fd, s->u.base.src2);
        fputc('\n', fd);
        return;
    }
}
