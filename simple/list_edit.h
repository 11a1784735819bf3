/* list_edit.h: editing a procedure's simple list in place.
 *
 * A list is reached through its first instruction, so every edit that can
 * change the first element returns the (possibly new) head: write
 * `list = list_remove(list, s);`. The links of the instructions involved
 * are kept consistent both ways (next and prev); nothing is freed here
 * except by list_delete. Every edit makes the analyses built on the list
 * (cfg.h and those on top of it) stale, except where their headers say
 * otherwise.
 */
#ifndef SIMPLE_LIST_EDIT_H
#define SIMPLE_LIST_EDIT_H

#include "simple/simple.h"

/* Puts s (not in any list) before pos, which is in the list headed by
 * list; a null pos appends s at the end. Returns the head. */
simple_instr *list_insert_before(simple_instr *list, simple_instr *pos, simple_instr *s);
/* Puts s (not in any list) right after pos, which is in a list. */
void list_insert_after(simple_instr *pos, simple_instr *s);
/* Unlinks s from the list headed by list, leaving s's links null; the
 * caller owns s (free_instr it, or insert it elsewhere). Returns the head. */
simple_instr *list_remove(simple_instr *list, simple_instr *s);
/* Unlinks s and frees it with free_instr. Returns the head. */
simple_instr *list_delete(simple_instr *list, simple_instr *s);
/* Replaces every use (source operand) of from in the list by to; the
 * number of operands changed. Destinations are left alone. */
unsigned list_replace_uses(simple_instr *list, const simple_reg *from, simple_reg *to);
/* The number of instructions in the list. */
unsigned list_length(const simple_instr *list);
/* Frees every instruction of the list with free_instr (null is empty). */
void list_free(simple_instr *list);

#endif /* SIMPLE_LIST_EDIT_H */
