/* translate.h: raising a simple list back into a VORL body.
 *
 * Requires: the list the hook returned, and the procedure with an empty
 * body. Leaves: one tree_instr per simple instruction (a leading mark with
 * the line annotation when there is one), temporaries turned back into
 * direct uses of the instructions computing them, their numbers in
 * k_simple_reg annotations, and the body folded into compact form. The
 * simple instructions are released.
 */
#ifndef SIMPLE_TRANSLATE_H
#define SIMPLE_TRANSLATE_H

#include "simple/simple.h"

class annote;
class op_map;
class proc_sym;

void translate_proc(simple_instr *s, proc_sym *p, op_map *o, annote *line_annote);

#endif /* SIMPLE_TRANSLATE_H */
