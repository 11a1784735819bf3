/* simplify.h: lowering VORL objects to the simple form.
 *
 * Requires: a flat body (one instruction tree per tree_instr, read without
 * expression trees) in a procedure without nested scopes. Leaves: simple
 * records attached to every type and symbol of the tables it converts
 * (k_simple_type, k_simple_sym, and k_simple_reg numbers on register
 * variables and on instructions that produce temporaries), the simple list
 * of the procedure, and an empty VORL body.
 */
#ifndef SIMPLE_SIMPLIFY_H
#define SIMPLE_SIMPLIFY_H

#include "simple/simple.h"

class annote;
class file_symtab;
class global_symtab;
class op_map;
class proc_sym;
class reg_map;
class sym_node_list;
class type_node;
class type_node_list;

void simplify_globals(global_symtab *gsyms, file_symtab *fsyms);
/* The procedure's simple list (null when empty); the line annotation of its
 * first annotated mark is handed over through lp. */
simple_instr *simplify_proc(proc_sym *p, reg_map *r, op_map *o, annote **lp);
simple_type *simplify_type(type_node *t);
void simplify_types(type_node_list *tnl);
void simplify_symbols(sym_node_list *snl, reg_map *regs);

/* The register the procedure being lowered has under num, or null; and a
 * number no register of that procedure has, for the raising. */
simple_reg *procedure_register(int num);
int fresh_register_number();

/* A register with its own formatted symbol record, entered nowhere. */
simple_reg *new_reg(simple_type *t, reg_kind knd, int rnum);
/* Frees the name of a register's own symbol record (new_reg's, or one
 * from new char[]) and clears it. */
void free_reg_name(simple_sym *sym);
/* What a temporary whose value the raising has used stands for: its own
 * symbol record is freed then (no later instruction may name the
 * temporary but to be refused, which reads only the register record), so
 * that a long body's registers do not all hold theirs until the register
 * table is emptied. The stand-in belongs to no register. */
extern simple_sym released_temp_sym;
void release_temp_sym(simple_reg *r);
/* A pointer type to t, installed in t's table, with a simple record. */
type_node *new_ptr_type(type_node *t);

#endif /* SIMPLE_SIMPLIFY_H */
