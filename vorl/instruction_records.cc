/* instruction_records.cc: how an instruction and its expression tree are
 * stored in a file and read back.
 *
 * An expression tree is stored flat: the records of the sub-expressions
 * come first (children before parents) and the user names them by number,
 * so the reader always gets back a flat list. A destination that names the
 * user is stored as a null operand; the link is restored from the user's
 * side when its sources are read.
 *
 * INSTRUCTION: [sub-expression records][opcode byte][type id][number]
 *              [format body][annotation count][annotation records]
 *
 * The reader refuses malformed input with an error naming the file before
 * it can do harm: counts larger than the rest of the file (no allocation
 * from a bad count), and sources naming an instruction that already has
 * another user or that produces no value (the links would otherwise be
 * left pointing at a destroyed instruction).
 */
#include "vorl/instruction.h"

#include <vector>

#include "vorl/annote.h"
#include "vorl/immed.h"
#include "vorl/read_progress.h"
#include "vorl/symbols.h"
#include "vorl/symtab.h"
#include "vorl/trees.h"
#include "vorl/types.h"
#include "vorl/vorlstreams.h"

/* ------------------------------------------------------------------ */
/* Shared pieces                                                        */
/* ------------------------------------------------------------------ */

/* HEADER (after the opcode byte): [type id][number]. Read by the derived
 * constructor, whose members are set by then: the instruction can be
 * destroyed from here on should an error jump out of the read. */
void instruction::read_head(in_stream *is, base_symtab *syms)
{
    begin_reading(this);
    unsigned type_id = (unsigned)is->read_int();
    inum = (unsigned)is->read_int();
    typ = syms->lookup_type_id(type_id);
    if (typ == nullptr)
        error_line(1, nullptr, "type (%u) for instruction %u does not exist",
                   type_id, inum);
}

/* A count read from the file, which must leave at least min_size bytes
 * per entry in the rest of the file. */
static unsigned read_count(in_stream *is, const char *what, long min_size)
{
    unsigned n = (unsigned)is->read_int();
    if ((long)n > is->remaining() / min_size)
        error_line(1, nullptr,
                   "%s count %u is larger than the rest of file \"%s\"", what,
                   n, is->name());
    return n;
}

static operand *new_operands_for_read(unsigned n)
{
    return (n == 0) ? nullptr : new operand[n];
}

/* The reading constructors store every operand first and link the sources
 * afterwards. A flat list names each instruction from one source at most;
 * a second user, or a user of an instruction without a result, is refused
 * here, because later removal and destruction rely on the single link. */
static void check_read_src(instruction *user, operand r, in_stream *is)
{
    if (!r.is_instr()) return;
    instruction *v = r.instr();
    /* A placeholder of raw-symbol mode stands for an instruction that was
     * not looked up: nothing is known of it to check. */
    if (is_raw_placeholder(v)) return;
    inst_format f = v->format();
    if_ops o = v->opcode();
    boolean no_result = (f == inf_bj) || (f == inf_mbr) || (f == inf_lab) ||
                        (o == io_mrk) || (o == io_nop) || (o == io_str) ||
                        (o == io_memcpy) || (o == io_ret);
    if (no_result)
        error_line(1, nullptr,
                   "instruction %u in file \"%s\" names instruction %u, "
                   "which has no result",
                   user->number(), is->name(), v->number());
    operand d = v->dst_op();
    if (d.is_instr() && (d.instr() != user))
        error_line(1, nullptr,
                   "instruction %u in file \"%s\" is used by more than one "
                   "instruction",
                   v->number(), is->name());
}

/* The destination field: a user is never recorded there (it is restored
 * from the user's side), so an instruction operand marks a corrupt file. */
static operand read_dst(in_stream *is, base_symtab *syms, tree_node *t)
{
    operand d(is, syms, t);
    if (d.is_instr())
        error_line(1, nullptr,
                   "file \"%s\": the destination of an instruction names "
                   "instruction %u",
                   is->name(), d.instr()->number());
    return d;
}

/* A label reference: a symbol id that must name a label. */
static label_sym *read_label(in_stream *is, base_symtab *syms,
                             const char *not_label_msg)
{
    sym_node *s = sym_node::read(is, syms);
    if (!s->is_label() && !_vorl_raw_syms) error_line(1, nullptr, "%s",
                                                      not_label_msg);
    return static_cast<label_sym *>(s);
}

void instruction::write(out_stream *os)
{
    os->write_byte((char)op);
    typ->write(os);
    os->write_int((int)inum);
}

void instruction::write_dst(out_stream *os)
{
    if (dst.is_instr()) {
        operand().write(os);
    } else {
        dst.write(os);
    }
}

/* The instruction whose own record the walk below is writing: its
 * sub-expressions are written already. */
static instruction *writing_own_record = nullptr;
/* An error's jump out of the walk must not leave an instruction marked. */
static const bool writing_forgotten_on_jump =
    (on_vorl_jump([] { writing_own_record = nullptr; }), true);

/* A sub-expression's record and those of its own sub-expressions come
 * first, in post-order. One walk writes them all, so that a tree of any
 * depth is written without recursing once per level; the records it asks
 * for in turn are already written. */
void instruction::write_src_expr(operand s, out_stream *os)
{
    if (!s.is_expr() || writing_own_record == this) return;
    walk_subexprs(
        s.instr(), [](instruction *, unsigned, instruction *) {},
        [os](instruction *i) {
            instruction *outer = writing_own_record;
            writing_own_record = i;
            i->write(os);
            writing_own_record = outer;
        });
}

/* ANNOTES: [count of output annotations][annotation record x count] */
void instruction::write_annotes(out_stream *os)
{
    /* Most instructions have none: one look settles them. */
    if (!are_annotations()) {
        os->write_int(0);
        return;
    }
    if (write_compact_annotes(os))
        return;
    os->write_int(num_output_annotes());
    annote_list_iter it(annotes());
    while (!it.is_empty()) it.step()->write(os);
}

void instruction::read_annotes(in_stream *is, base_symtab *syms)
{
    /* Each annotation record holds at least its name and its count. */
    unsigned n = read_count(is, "annotation", 8);
    /* Most marks carry one "line" annotation: held compact, it costs the
     * instruction nothing beyond its own word. */
    if (n == 1) {
        read_lone_annote(is, syms);
        return;
    }
    for (unsigned k = 0; k < n; k++) annotes()->append(new annote(is, syms));
}

instruction *instruction::read(in_stream *is, base_symtab *syms,
                               tree_node *t)
{
    if_ops next_op = (if_ops)(unsigned char)is->read_byte();
    instruction *result = nullptr;
    switch (which_format(next_op)) {
    case inf_none:
        if (next_op == io_eos) return nullptr;
        vorl_assert(next_op == io_eos);
        return nullptr;
    case inf_rrr: result = new in_rrr(next_op, is, syms, t); break;
    case inf_bj: result = new in_bj(next_op, is, syms, t); break;
    case inf_ldc: result = new in_ldc(next_op, is, syms, t); break;
    case inf_cal: result = new in_cal(next_op, is, syms, t); break;
    case inf_array: result = new in_array(next_op, is, syms, t); break;
    case inf_mbr: result = new in_mbr(next_op, is, syms, t); break;
    case inf_lab: result = new in_lab(next_op, is, syms); break;
    case inf_gen: result = new in_gen(next_op, is, syms, t); break;
    default:
        vorl_fail_message(("unknown instruction format"));
        return nullptr;
    }
    result->read_annotes(is, syms);
    end_reading(result);
    return result;
}

/* ------------------------------------------------------------------ */
/* in_rrr                                                               */
/* IN_RRR: [dst operand][src1 operand][src2 operand]                    */
/* ------------------------------------------------------------------ */

in_rrr::in_rrr(if_ops o, in_stream *is, base_symtab *syms, tree_node *t)
    : instruction(o, nullptr)
{
    read_head(is, syms);
    operand d = read_dst(is, syms, t);
    operand s1(is, syms, t);
    operand s2(is, syms, t);
    check_new_dst(d);
    dst = d;
    check_read_src(this, s1, is);
    check_read_src(this, s2, is);
    store_src(&src1, s1);
    store_src(&src2, s2);
}

void in_rrr::write(out_stream *os)
{
    /* Only an instruction may be a sub-expression; most sources are not. */
    if (src1.is_instr()) write_src_expr(src1, os);
    if (src2.is_instr()) write_src_expr(src2, os);
    instruction::write(os);
    write_dst(os);
    src1.write(os);
    src2.write(os);
    write_annotes(os);
}

/* ------------------------------------------------------------------ */
/* in_bj                                                                */
/* IN_BJ: [target label id][src operand]                                */
/* ------------------------------------------------------------------ */

in_bj::in_bj(if_ops o, in_stream *is, base_symtab *syms, tree_node *t)
    : instruction(o, nullptr), targ(nullptr)
{
    read_head(is, syms);
    targ = read_label(is, syms, "in_bj target is not a label");
    operand s(is, syms, t);
    check_read_src(this, s, is);
    store_src(&src, s);
}

void in_bj::write(out_stream *os)
{
    vorl_assert_message(targ != nullptr, ("target field is empty"));
    if (src.is_instr()) write_src_expr(src, os);
    instruction::write(os);
    targ->write(os);
    src.write(os);
    write_annotes(os);
}

/* ------------------------------------------------------------------ */
/* in_ldc                                                               */
/* IN_LDC: [dst operand][immed record]                                  */
/* ------------------------------------------------------------------ */

in_ldc::in_ldc(if_ops o, in_stream *is, base_symtab *syms, tree_node *t)
    : instruction(o, nullptr), val()
{
    read_head(is, syms);
    operand d = read_dst(is, syms, t);
    check_new_dst(d);
    dst = d;
    val = immed(is, syms);
}

void in_ldc::write(out_stream *os)
{
    instruction::write(os);
    write_dst(os);
    val.write(os);
    write_annotes(os);
}

/* ------------------------------------------------------------------ */
/* in_cal                                                               */
/* IN_CAL: [dst operand][addr operand][nargs][arg operand x nargs]      */
/* ------------------------------------------------------------------ */

in_cal::in_cal(if_ops o, in_stream *is, base_symtab *syms, tree_node *t)
    : instruction(o, nullptr), nargs(0), args(nullptr)
{
    read_head(is, syms);
    operand d = read_dst(is, syms, t);
    operand a(is, syms, t);
    /* Every operand record takes at least its kind byte. */
    unsigned n = read_count(is, "argument", 1);
    check_new_dst(d);
    dst = d;
    nargs = n;
    args = new_operands_for_read(n);
    for (unsigned k = 0; k < n; k++) args[k] = operand(is, syms, t);
    check_read_src(this, a, is);
    store_src(&addr, a);
    for (unsigned k = 0; k < n; k++) {
        operand s = args[k];
        args[k] = operand();
        check_read_src(this, s, is);
        store_src(&args[k], s);
    }
}

void in_cal::write(out_stream *os)
{
    write_src_expr(addr, os);
    for (unsigned k = 0; k < nargs; k++) write_src_expr(args[k], os);
    instruction::write(os);
    write_dst(os);
    addr.write(os);
    os->write_int((int)nargs);
    for (unsigned k = 0; k < nargs; k++) args[k].write(os);
    write_annotes(os);
}

/* ------------------------------------------------------------------ */
/* in_array                                                             */
/* IN_ARRAY: [dst][base][offsetop][off][elemsz][dms]                    */
/*           [index k operand][bound k operand] x dms                   */
/* ------------------------------------------------------------------ */

in_array::in_array(if_ops o, in_stream *is, base_symtab *syms, tree_node *t)
    : instruction(o, nullptr), elemsz(0), dms(0), indxs(nullptr),
      uppers(nullptr), off(0)
{
    read_head(is, syms);
    operand d = read_dst(is, syms, t);
    operand b(is, syms, t);
    operand fop(is, syms, t);
    off = (unsigned)is->read_int();
    elemsz = (unsigned)is->read_int();
    /* Two operand records per dimension, a byte each at least. */
    unsigned n = read_count(is, "dimension", 2);
    check_new_dst(d);
    dst = d;
    dms = n;
    indxs = new_operands_for_read(n);
    uppers = new_operands_for_read(n);
    for (unsigned k = 0; k < n; k++) {
        indxs[k] = operand(is, syms, t);
        uppers[k] = operand(is, syms, t);
    }
    check_read_src(this, b, is);
    store_src(&base, b);
    check_read_src(this, fop, is);
    store_src(&offsetop, fop);
    for (unsigned k = 0; k < n; k++) {
        operand s = indxs[k];
        indxs[k] = operand();
        check_read_src(this, s, is);
        store_src(&indxs[k], s);
        s = uppers[k];
        uppers[k] = operand();
        check_read_src(this, s, is);
        store_src(&uppers[k], s);
    }
}

void in_array::write(out_stream *os)
{
    write_src_expr(base, os);
    write_src_expr(offsetop, os);
    for (unsigned k = 0; k < dms; k++) {
        write_src_expr(indxs[k], os);
        write_src_expr(uppers[k], os);
    }
    instruction::write(os);
    write_dst(os);
    base.write(os);
    offsetop.write(os);
    os->write_int((int)off);
    os->write_int((int)elemsz);
    os->write_int((int)dms);
    for (unsigned k = 0; k < dms; k++) {
        indxs[k].write(os);
        uppers[k].write(os);
    }
    write_annotes(os);
}

/* ------------------------------------------------------------------ */
/* in_mbr                                                               */
/* IN_MBR: [src operand][low][nlabs][default label id]                  */
/*         [label id x nlabs]                                           */
/* ------------------------------------------------------------------ */

in_mbr::in_mbr(if_ops o, in_stream *is, base_symtab *syms, tree_node *t)
    : instruction(o, nullptr), low(0), nlabs(0), dlab(nullptr),
      labs(nullptr)
{
    read_head(is, syms);
    operand s(is, syms, t);
    low = is->read_int();
    /* Every label id is one writer int. */
    long id_size = (is->writer_int_size() > 0) ? is->writer_int_size() : 1;
    unsigned n = read_count(is, "label", id_size);
    dlab = read_label(is, syms, "mbr default symbol is not a label");
    nlabs = n;
    labs = (n == 0) ? nullptr : new label_sym *[n]();
    for (unsigned k = 0; k < n; k++)
        labs[k] = read_label(is, syms, "mbr symbol is not a label");
    check_read_src(this, s, is);
    store_src(&src, s);
}

void in_mbr::write(out_stream *os)
{
    for (unsigned k = 0; k < nlabs; k++)
        vorl_assert_message(labs[k] != nullptr, ("mbr label field is empty"));
    /* A missing default label would have no id to write. */
    vorl_assert_message(dlab != nullptr,
                        ("mbr default label field is empty"));
    write_src_expr(src, os);
    instruction::write(os);
    src.write(os);
    os->write_int(low);
    os->write_int((int)nlabs);
    dlab->write(os);
    for (unsigned k = 0; k < nlabs; k++) labs[k]->write(os);
    write_annotes(os);
}

/* ------------------------------------------------------------------ */
/* in_lab                                                               */
/* IN_LAB: [label id]                                                   */
/* ------------------------------------------------------------------ */

in_lab::in_lab(if_ops o, in_stream *is, base_symtab *syms)
    : instruction(o, nullptr), lab(nullptr)
{
    read_head(is, syms);
    lab = read_label(is, syms, "in_lab symbol is not a label");
}

void in_lab::write(out_stream *os)
{
    vorl_assert_message(lab != nullptr, ("label field is empty"));
    instruction::write(os);
    lab->write(os);
    write_annotes(os);
}

/* ------------------------------------------------------------------ */
/* in_gen                                                               */
/* IN_GEN: [dst operand][cached name][ns][src operand x ns]             */
/* ------------------------------------------------------------------ */

in_gen::in_gen(if_ops o, in_stream *is, base_symtab *syms, tree_node *t)
    : instruction(o, nullptr), opnm(nullptr), ns(0), srcs(nullptr)
{
    read_head(is, syms);
    operand d = read_dst(is, syms, t);
    opnm = is->read_cached();
    unsigned n = read_count(is, "source", 1);
    check_new_dst(d);
    dst = d;
    ns = n;
    srcs = new_operands_for_read(n);
    for (unsigned k = 0; k < n; k++) srcs[k] = operand(is, syms, t);
    for (unsigned k = 0; k < n; k++) {
        operand s = srcs[k];
        srcs[k] = operand();
        check_read_src(this, s, is);
        store_src(&srcs[k], s);
    }
}

void in_gen::write(out_stream *os)
{
    /* A generic instruction without a name has nothing to write. */
    vorl_assert_message(opnm != nullptr, ("gen name field is empty"));
    for (unsigned k = 0; k < ns; k++) write_src_expr(srcs[k], os);
    instruction::write(os);
    write_dst(os);
    os->write_cached(opnm);
    os->write_int((int)ns);
    for (unsigned k = 0; k < ns; k++) srcs[k].write(os);
    write_annotes(os);
}
