/* source_lines.h: the C source line each simple instruction came from.
 *
 * The instruction records have no room for a position, so the lowering
 * keeps one beside them: every instruction it makes is entered with the
 * position of the last "line" mark before it in the VORL body. free_instr
 * forgets an instruction; simplify_proc forgets the previous procedure's.
 * Instructions a pass makes have no entry; for them the checker names the
 * position of the nearest instruction before them that has one.
 */
#ifndef SIMPLE_SOURCE_LINES_H
#define SIMPLE_SOURCE_LINES_H

#include "simple/simple.h"

typedef struct simple_source_line_struct {
    const char *file;   /* interned (lives as long as the program); null
                           when the position is unknown */
    unsigned line;
} simple_source_line;

/* The position recorded for s, or {null, 0}. */
simple_source_line instr_source_line(const simple_instr *s);
/* Records (or, with a null file, forgets) the position of s. */
void set_instr_source_line(const simple_instr *s, const char *file, unsigned line);
void forget_instr_source_line(const simple_instr *s);
void forget_all_source_lines();

#endif /* SIMPLE_SOURCE_LINES_H */
