/* json.h: one procedure's simple list as a JSON object, out and back.
 *
 * The form is documented in docs/simple-json.md, with a JSON Schema in
 * docs/simple-json.schema.json. In short:
 *
 *   {"procedure": "main",
 *    "registers": [{"kind": "temp", "number": 2, "type": "s.32"}, ...],
 *    "symbols": [{"name": "L1", "kind": "label", "type": "v.0"}, ...],
 *    "instructions": [
 *      {"opcode": "ldc", "type": "s.32", "dst": "t2", "value": {"int": 7}},
 *      {"opcode": "add", "type": "s.32", "dst": "r1", "src1": "r1", "src2": "t2"},
 *      ...]}
 *
 * Registers are named as the listing names them ("r1", "t2"), types and
 * symbols as list_names names them; every register and symbol the
 * instructions name is declared in "registers" and "symbols".
 *
 * write_list_json is exact: reading what it wrote, against the same
 * list_names, gives back the same records (the same registers, symbols and
 * types; constants bit for bit). read_list_json builds new simple_instr
 * records (the caller owns the list); registers and labels the text brings
 * in that the names do not know become new ones through the world. It
 * checks the text's shape, not the rules of the simple form (that is the
 * checker's work), and never stops the program: a fault is returned as one
 * line naming the JSON path ("instructions[3].src1: ...") or, for text that
 * is not JSON, the line and column.
 */
#ifndef SIMPLE_JSON_H
#define SIMPLE_JSON_H

#include <string>

#include "simple/list_names.h"
#include "simple/simple.h"

/* Appends the object of the procedure proc_name, whose list is list, and a
 * newline to out. names must have been built from list (or a list naming
 * everything list names). */
void write_list_json(std::string &out, const char *proc_name, simple_instr *list,
                     list_names &names);

/* Reads one object from text[0, len) as the list of proc_name. On success
 * sets *list (null for an empty list) and returns true; on failure frees
 * what it built, sets *error and returns false. */
bool read_list_json(const char *text, size_t len, const char *proc_name,
                    list_names &names, const list_world &world,
                    simple_instr **list, std::string *error);

/* The simple opcode whose listing name, without its padding, is name
 * ("add", "btru", "sl"); LAST_OP when there is none. */
simple_op simple_op_named(const std::string &name);

/* The listing name of an opcode without its padding ("sl  " gives "sl"). */
std::string simple_op_word(simple_op op);

/* A double as the shortest decimal text that reads back to the same bits,
 * always with a point or an exponent ("3.0", "-0.0", "1e+300"); "inf",
 * "-inf", "nan" for the values that have none. */
std::string exact_double_text(double d);

#endif /* SIMPLE_JSON_H */
