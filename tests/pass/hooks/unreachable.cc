// A pass that deletes instructions: everything after a return, jump or
// multiway branch up to the next label can never run, so it goes.
#include "simple/simple.h"

static bool ends_flow(simple_op op)
{
    return op == RET_OP || op == JMP_OP || op == MBR_OP;
}

extern "C" simple_instr *do_procedure(simple_instr *inlist, char *proc_name)
{
    int removed = 0;
    for (simple_instr *s = inlist; s != nullptr; s = s->next) {
        if (!ends_flow(s->opcode))
            continue;
        while (s->next != nullptr && s->next->opcode != LABEL_OP) {
            simple_instr *dead = s->next;
            s->next = dead->next;
            if (dead->next != nullptr)
                dead->next->prev = s;
            free_instr(dead);
            removed++;
        }
    }
    printf("\nProcedure %s: %d removed\n", proc_name, removed);
    for (simple_instr *s = inlist; s != nullptr; s = s->next)
        fprint_instr(stdout, s);
    return inlist;
}
