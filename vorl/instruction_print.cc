/* instruction_print.cc: the printed form of instructions.
 *
 * One line per instruction, followed by the lines of its sub-expressions.
 * A source that is a sub-expression prints on the line as "e<k>", drawing
 * k from a counter shared by the whole printed tree; the sub-expression's
 * own line then starts with "e<k>: ". The references and the sub-expression
 * lines draw the labels in the same order, so they match. A top-level call
 * (no counter given) starts a fresh counter at 1 on its own stack frame, so
 * printing an instruction from inside another print (an instruction
 * immediate in an annotation) does not disturb the outer labels.
 */
#include "vorl/instruction.h"

#include <vector>

#include "vorl/immed.h"
#include "vorl/symbols.h"
#include "vorl/trees.h"
#include "vorl/types.h"

boolean _vorl_no_types = FALSE;

void instruction::print_line_start(FILE *fp, int depth, int elab)
{
    if (inum != 0) {
        print_decimal(fp, (int)inum, 4);
        fputs(": ", fp);
        if (depth > 3) vorl_indent(fp, depth - 3);
    } else {
        vorl_indent(fp, depth);
    }
    if (elab != 0) fprintf(fp, "e%d: ", elab);
    fputs(if_ops_name(op), fp);
    fputc(' ', fp);
}

void instruction::print_type(FILE *fp)
{
    if (!_vorl_no_types) typ->print_abbrev(fp);
}

/* Only the top of an expression tree shows where its value goes. */
void instruction::print_dst_part(FILE *fp)
{
    if ((par != nullptr) && (par->instr() != this)) return;
    dst_op().print(this, fp);
    fputs(" = ", fp);
}

void instruction::print_src_ref(operand s, FILE *fp, int *en)
{
    if (s.is_expr()) {
        fprintf(fp, "e%d", *en);
        (*en)++;
    } else {
        s.print(this, fp);
    }
}

/* The sub-expressions of a tree are printed by one walk with a stack of
 * its own, so that a tree of any depth prints without recursing once per
 * level. While the walk prints a sub-expression's line, the
 * sub-expressions that line asks for (through the same label counter) are
 * handed to the walk, which prints them next, in order: the lines come out
 * as a recursive print would give them. A print with another counter (an
 * instruction immediate inside an annotation) has a walk of its own. */
struct subexpr_line {
    instruction *i;
    int depth;
    int label;
};
struct subexpr_walk {
    int *en;                               /* the label counter it serves */
    std::vector<subexpr_line> asked;       /* asked for by the last line */
};
static subexpr_walk *current_walk = nullptr;
/* An error's jump abandons the walk, which lives in a frame of print. */
static const bool walk_forgotten_on_jump =
    (on_vorl_jump([] { current_walk = nullptr; }), true);

void instruction::print_subexpr(operand s, FILE *fp, int depth, int *label,
                                int *en)
{
    if (!s.is_expr()) return;
    subexpr_line first = {s.instr(), depth + 1, *label};
    (*label)++;
    if (current_walk != nullptr && current_walk->en == en) {
        current_walk->asked.push_back(first);
        return;
    }
    subexpr_walk walk = {en, {}};
    subexpr_walk *outer = current_walk;
    current_walk = &walk;
    std::vector<subexpr_line> todo(1, first);
    while (!todo.empty()) {
        subexpr_line l = todo.back();
        todo.pop_back();
        walk.asked.clear();
        l.i->print(fp, l.depth, l.label, en);
        todo.insert(todo.end(), walk.asked.rbegin(), walk.asked.rend());
    }
    current_walk = outer;
}

/* The sub-expressions in source order, which is the reference order of
 * every format except in_array (which prints its own). */
void instruction::print_all_subexprs(FILE *fp, int depth, int first_label,
                                     int *en)
{
    int label = first_label;
    for (unsigned n = 0; n < num_srcs(); n++)
        print_subexpr(src_op(n), fp, depth, &label, en);
}

static void print_label(label_sym *l, FILE *fp)
{
    if (l != nullptr) l->print(fp);
}

void instruction::print(FILE *fp, int depth, int elab, int *en)
{
    (void)en;
    print_line_start(fp, depth, elab);
    print_annotes(fp, depth + 1);
    fputc('\n', fp);
}

void in_rrr::print(FILE *fp, int depth, int elab, int *en)
{
    int counter = 1;
    if (en == nullptr) en = &counter;
    int first_label = *en;
    print_line_start(fp, depth, elab);
    switch (op) {
    case io_mrk:
    case io_nop:
        break;
    case io_str:
    case io_memcpy:
        fputc(' ', fp);
        print_src_ref(src1, fp, en);
        fputs(" = ", fp);
        print_src_ref(src2, fp, en);
        break;
    case io_ret:
        fputc(' ', fp);
        print_src_ref(src1, fp, en);
        break;
    default:
        print_type(fp);
        fputc(' ', fp);
        print_dst_part(fp);
        print_src_ref(src1, fp, en);
        if (!is_unary() && (op != io_lod)) {
            fputs(", ", fp);
            print_src_ref(src2, fp, en);
        }
        break;
    }
    print_annotes(fp, depth + 1);
    fputc('\n', fp);
    print_all_subexprs(fp, depth, first_label, en);
}

void in_bj::print(FILE *fp, int depth, int elab, int *en)
{
    int counter = 1;
    if (en == nullptr) en = &counter;
    int first_label = *en;
    print_line_start(fp, depth, elab);
    if (op == io_jmp) {
        print_label(targ, fp);
    } else {
        fputc(' ', fp);
        print_src_ref(src, fp, en);
        fputs(", ", fp);
        print_label(targ, fp);
    }
    print_annotes(fp, depth + 1);
    fputc('\n', fp);
    print_all_subexprs(fp, depth, first_label, en);
}

void in_ldc::print(FILE *fp, int depth, int elab, int *en)
{
    (void)en;
    print_line_start(fp, depth, elab);
    print_type(fp);
    fputc(' ', fp);
    print_dst_part(fp);
    val.print(fp);
    print_annotes(fp, depth + 1);
    fputc('\n', fp);
}

void in_cal::print(FILE *fp, int depth, int elab, int *en)
{
    int counter = 1;
    if (en == nullptr) en = &counter;
    int first_label = *en;
    print_line_start(fp, depth, elab);
    print_type(fp);
    fputc(' ', fp);
    print_dst_part(fp);
    print_src_ref(addr, fp, en);
    fputc('(', fp);
    for (unsigned k = 0; k < nargs; k++) {
        if (k > 0) fputs(", ", fp);
        print_src_ref(args[k], fp, en);
    }
    fputc(')', fp);
    print_annotes(fp, depth + 1);
    fputc('\n', fp);
    print_all_subexprs(fp, depth, first_label, en);
}

void in_array::print(FILE *fp, int depth, int elab, int *en)
{
    int counter = 1;
    if (en == nullptr) en = &counter;
    int first_label = *en;
    print_line_start(fp, depth, elab);
    print_type(fp);
    fputc(' ', fp);
    print_dst_part(fp);
    print_src_ref(base, fp, en);
    fprintf(fp, "+%u", off);
    if (!offsetop.is_null()) {
        if (offsetop.is_expr()) {
            fprintf(fp, "-e%d", *en);
            (*en)++;
        } else {
            fputc('-', fp);
            offsetop.print(this, fp);
        }
    }
    fprintf(fp, ", size(%u", elemsz);
    fputs("), index(", fp);
    for (unsigned k = 0; k < dms; k++) {
        if (k > 0) fputs(", ", fp);
        print_src_ref(indxs[k], fp, en);
    }
    fputs("), bound(", fp);
    for (unsigned k = 0; k < dms; k++) {
        if (k > 0) fputs(", ", fp);
        print_src_ref(uppers[k], fp, en);
    }
    fputc(')', fp);
    print_annotes(fp, depth + 1);
    fputc('\n', fp);

    /* Reference order: base, offset operand, the indexes, the bounds. */
    int label = first_label;
    print_subexpr(base, fp, depth, &label, en);
    print_subexpr(offsetop, fp, depth, &label, en);
    for (unsigned k = 0; k < dms; k++)
        print_subexpr(indxs[k], fp, depth, &label, en);
    for (unsigned k = 0; k < dms; k++)
        print_subexpr(uppers[k], fp, depth, &label, en);
}

void in_mbr::print(FILE *fp, int depth, int elab, int *en)
{
    int counter = 1;
    if (en == nullptr) en = &counter;
    int first_label = *en;
    print_line_start(fp, depth, elab);
    print_src_ref(src, fp, en);
    fprintf(fp, ", low %d, ", low);
    print_label(dlab, fp);
    fputs(", (", fp);
    for (unsigned k = 0; k < nlabs; k++) {
        if (k > 0) fputs(", ", fp);
        print_label(labs[k], fp);
    }
    fputc(')', fp);
    print_annotes(fp, depth + 1);
    fputc('\n', fp);
    print_all_subexprs(fp, depth, first_label, en);
}

void in_lab::print(FILE *fp, int depth, int elab, int *en)
{
    (void)en;
    print_line_start(fp, depth, elab);
    print_label(lab, fp);
    print_annotes(fp, depth + 1);
    fputc('\n', fp);
}

void in_gen::print(FILE *fp, int depth, int elab, int *en)
{
    int counter = 1;
    if (en == nullptr) en = &counter;
    int first_label = *en;
    print_line_start(fp, depth, elab);
    print_type(fp);
    fputc(' ', fp);
    print_dst_part(fp);
    fprintf(fp, "%s (", (opnm != nullptr) ? opnm : "");
    for (unsigned k = 0; k < ns; k++) {
        if (k > 0) fputs(", ", fp);
        print_src_ref(srcs[k], fp, en);
    }
    fputc(')', fp);
    print_annotes(fp, depth + 1);
    fputc('\n', fp);
    print_all_subexprs(fp, depth, first_label, en);
}
