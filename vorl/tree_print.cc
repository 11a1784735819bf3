/* tree_print.cc: the printed form of tree nodes and lists.
 *
 * Node lines start like instruction lines: the number in four columns and
 * the indentation of the depth less three, or just the indentation for an
 * unnumbered node. Structured nodes print a head line, then each child list
 * under its own heading one level deeper, then an end line. Printing never
 * changes the tree (print_expr does not convert a list to operand form).
 */
#include "vorl/trees.h"

#include "vorl/instruction.h"
#include "vorl/symbols.h"
#include "vorl/symtab.h"

void tree_node::print_line_start(FILE *fp, int depth)
{
    if (num != 0) {
        print_decimal_unsigned(fp, num, 4);
        fputs(": ", fp);
        if (depth > 3) vorl_indent(fp, depth - 3);
    } else {
        vorl_indent(fp, depth);
    }
}

/* A label or variable of a node's head line; nothing when absent. */
static void print_sym(FILE *fp, sym_node *s)
{
    if (s != nullptr) s->print(fp);
}

/* One child list under its heading, one level deeper. */
static void print_part(FILE *fp, int depth, const char *heading,
                       tree_node_list *l, boolean as_expr)
{
    vorl_indent(fp, depth);
    fputs(heading, fp);
    if (as_expr)
        l->print_expr(fp, depth + 1);
    else
        l->print(fp, depth + 1);
}

void tree_node_list::print(FILE *fp, int depth)
{
    for (tree_node_list_e *e = head(); e != nullptr; e = e->next())
        e->contents->print(fp, depth);
}

void tree_node_list::print_expr(FILE *fp, int depth)
{
    if (!is_op()) {
        print(fp, depth);
        return;
    }
    instruction *cpy = ((tree_instr *)head()->contents)->instr();
    operand o = ((in_rrr *)cpy)->src1_op();
    if (o.is_instr()) {
        o.instr()->print(fp, depth, 0, nullptr);
    } else {
        vorl_indent(fp, depth);
        o.print(cpy, fp);
        fputc('\n', fp);
    }
}

void tree_instr::print(FILE *fp, int depth)
{
    if (ins != nullptr) ins->print(fp, depth, 0, nullptr);
}

void tree_block::print_block(FILE *fp, int depth, const char *head,
                             const char *tail, boolean with_proc)
{
    print_line_start(fp, depth);
    fputs(head, fp);
    if (with_proc) print_sym(fp, proc());
    print_annotes(fp, depth);
    fputc('\n', fp);
    if (st != nullptr) st->print(fp, depth + 1);
    bod->print(fp, depth + 1);
    vorl_indent(fp, depth);
    fputs(tail, fp);
}

void tree_block::print(FILE *fp, int depth)
{
    print_block(fp, depth, "BLOCK", "BLOCK END\n", FALSE);
}

void tree_proc::print(FILE *fp, int depth)
{
    print_block(fp, depth, "PROC ", "PROC END\n", TRUE);
}

void tree_loop::print(FILE *fp, int depth)
{
    print_line_start(fp, depth);
    fputs("LOOP (Top=", fp);
    print_sym(fp, tol);
    fputs(" Cont=", fp);
    print_sym(fp, clab);
    fputs(" Brk=", fp);
    print_sym(fp, blab);
    fputc(')', fp);
    print_annotes(fp, depth);
    fputc('\n', fp);
    print_part(fp, depth, "LOOP BODY\n", bod, FALSE);
    print_part(fp, depth, "LOOP TEST\n", tst, FALSE);
    vorl_indent(fp, depth);
    fputs("LOOP END\n", fp);
}

void tree_for::print(FILE *fp, int depth)
{
    print_line_start(fp, depth);
    fputs("FOR (Index=", fp);
    print_sym(fp, ind);
    fputs(" Test=", fp);
    const char *tn = for_test_name(tst);
    if (tn != nullptr) fputs(tn, fp);
    fputs(" Cont=", fp);
    print_sym(fp, clab);
    fputs(" Brk=", fp);
    print_sym(fp, blab);
    fputc(')', fp);
    print_annotes(fp, depth);
    fputc('\n', fp);
    print_part(fp, depth, "FOR LB\n", lower, TRUE);
    print_part(fp, depth, "FOR UB\n", upper, TRUE);
    print_part(fp, depth, "FOR STEP\n", step, TRUE);
    print_part(fp, depth, "FOR LANDING PAD\n", lpad, FALSE);
    print_part(fp, depth, "FOR BODY\n", bod, FALSE);
    vorl_indent(fp, depth);
    fputs("FOR END\n", fp);
}

void tree_if::print(FILE *fp, int depth)
{
    print_line_start(fp, depth);
    fputs("IF (Jumpto=", fp);
    print_sym(fp, jmp);
    fputc(')', fp);
    print_annotes(fp, depth);
    fputc('\n', fp);
    print_part(fp, depth, "IF HEADER\n", hdr, FALSE);
    print_part(fp, depth, "IF THEN\n", then, FALSE);
    print_part(fp, depth, "IF ELSE\n", els, FALSE);
    vorl_indent(fp, depth);
    fputs("IF END\n", fp);
}
