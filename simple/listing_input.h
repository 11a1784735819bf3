/* listing_input.h: the listing of one procedure read back as its list.
 *
 * The reader takes exactly the lines that fprint_instr writes, for every
 * line format, optionally after the header line "Procedure NAME:"; empty
 * lines are passed over. Any other text is refused with the line and the
 * column where it stops fitting ("line 4, column 12: expected ', '").
 *
 * A listing shows less than the list holds; what it leaves out is taken
 * from the names of the procedure's own list (list_names):
 * - registers keep their records by kind and number; a register the names
 *   do not know is a new one, of the type of the first line that writes it
 *   (or, if none does, of the first line that names it);
 * - a line's type "(a.64)" is the exact type of its destination register
 *   when that register is known and has a type of that text; else, for the
 *   k-th line of an opcode, the type of the k-th instruction of that
 *   opcode in the list when it has that text; else what the plain text
 *   stands for in the names;
 * - a line that prints no type (ret, str, mcpy, branches, mbr, nop) has
 *   the type of the k-th instruction of its opcode in the list, or void;
 * - a floating constant, printed with six decimals, is the exact value of
 *   a constant of the list that prints the same (the k-th of that text for
 *   the k-th), when there is one;
 * - symbols and labels are found by name in the names, then through the
 *   world; an unknown label name is a new label.
 * Like read_list_json, it returns a fault instead of stopping the program
 * and frees what it built when it fails.
 */
#ifndef SIMPLE_LISTING_INPUT_H
#define SIMPLE_LISTING_INPUT_H

#include <string>

#include "simple/list_names.h"
#include "simple/simple.h"

bool read_listing(const char *text, size_t len, const char *proc_name, list_names &names,
                  const list_world &world, simple_instr **list, std::string *error);

/* What read_listing reads: "Procedure NAME:" and the list's lines, as the
 * printer writes them (fprint_instr, which the pass driver provides). */
std::string listing_text(simple_instr *list, const char *proc_name);

#endif /* SIMPLE_LISTING_INPUT_H */
