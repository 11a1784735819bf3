/* record_store.h: where the simple form's records live: instructions,
 * with the source position of each beside it, registers and their symbols.
 *
 * A lowered procedure has one instruction record per listing instruction
 * and a register and a symbol record per temporary. Each had cost a
 * general heap allocation, and each instruction an entry in a hash table
 * of positions keyed by its address. Instruction records now come from
 * 64 KiB slabs that hold a row of position slots and then the records, so
 * that a record's position is found from its address; registers and
 * symbols come from the library's pools. Freed records wait on a free list
 * for the next one.
 *
 * The records' own operator new and delete (declared in simple.h) do
 * this, so a record a hook makes with `new simple_instr` and frees with
 * free_instr (or one new_instr made and the hook deletes) comes from and
 * goes back to the same place. A record that does not come from a slab
 * (one on the stack, in an array, inside a hook's own structure, or every
 * record under the address sanitizer, where the slabs are off so that
 * each record is checked on its own) has no slot; source_lines.cc keeps
 * its position in a table of its own.
 */
#ifndef SIMPLE_RECORD_STORE_H
#define SIMPLE_RECORD_STORE_H

#include <cstdint>

#include "simple/simple.h"

/* A record's position, stamped with the round of positions (one round
 * per lowered procedure) it was entered in; file is null for none. */
typedef struct instr_position_struct {
    const char *file;
    uint32_t line;
    uint32_t round;
} instr_position;

/* The slot of s, or null when s is not a slab record. */
instr_position *instr_position_slot(const simple_instr *s);

#endif /* SIMPLE_RECORD_STORE_H */
