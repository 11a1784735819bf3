// A pass that makes one of a pass writer's usual mistakes in each
// procedure, chosen by the procedure's name, prints what simple_check says
// about it, then undoes the mistake so that the program is raised as
// written:
//   jump_nowhere:      a jump to a label that is never placed, at the top;
//   narrow_add:        the first add given the 8-bit type of char;
//   temp_across_label: a new label between the first temporary defined by
//                      an ldc and the instruction that uses it.
// Any other procedure is only checked.
#include <cstring>

#include "simple/check.h"
#include "simple/list_edit.h"
#include "simple/operands.h"

static simple_instr *first_of(simple_instr *list, simple_op op)
{
    while (list != nullptr && list->opcode != op)
        list = list->next;
    return list;
}

extern "C" simple_instr *do_procedure(simple_instr *list, char *proc_name)
{
    printf("Procedure %s:\n", proc_name);
    if (strcmp(proc_name, "jump_nowhere") == 0) {
        simple_instr *j = new_instr(JMP_OP, simple_type_void);
        j->u.bj.target = new_label();
        list = list_insert_before(list, list, j);
        simple_check_print(stdout, list, proc_name);
        list = list_delete(list, j);
    } else if (strcmp(proc_name, "narrow_add") == 0) {
        simple_instr *add = first_of(list, ADD_OP);
        simple_type *was = add->type;
        add->type = simple_type_char;
        simple_check_print(stdout, list, proc_name);
        add->type = was;
    } else if (strcmp(proc_name, "temp_across_label") == 0) {
        simple_instr *def = first_of(list, LDC_OP);
        simple_instr *l = new_instr(LABEL_OP, simple_type_void);
        l->u.label.lab = new_label();
        list_insert_after(def, l);
        simple_check_print(stdout, list, proc_name);
        list = list_delete(list, l);
    }
    if (simple_check_print(stdout, list, proc_name) == 0)
        printf("%s: ok\n", proc_name);
    return list;
}
