/* check.h: the checker of a procedure's simple list.
 *
 * simple_check reads a list (it never changes it) and reports every fault
 * it finds, so that a pass's mistake is named where it was made rather
 * than failing later in the raising, in vorl-to-c or in the compiled
 * program. It checks:
 *  - shapes: a known opcode; the operands each format needs present, and
 *    those it has no use for absent; registers of a known kind with a
 *    symbol record; labels that are label symbols of the program;
 *  - temporaries as the raising takes them: defined before their one use,
 *    used once, defined once, and not used across a label, branch, call or
 *    return (a call's own operands and result excepted);
 *  - labels placed exactly once, and every branch target placed;
 *  - types: every instruction and register has a known type (one the
 *    simple form made, with a known base), and the types of the
 *    registers and the constant agree with the opcode's type in width and
 *    kind (an add of (s.8) on 32-bit registers is a fault).
 *
 * Each fault names the procedure, the instruction's position in the list
 * (1 for the first, as in the listing), the C source line it came from
 * (see source_lines.h; for an instruction a pass made, the nearest line
 * before it, or after it at the top of the list) and its printed line. The printed
 * line comes from fprint_instr, which the pass driver provides (programs
 * that call simple_check link the driver, or pass/print.cc).
 */
#ifndef SIMPLE_CHECK_H
#define SIMPLE_CHECK_H

#include <cstdio>
#include <string>
#include <vector>

#include "simple/simple.h"

struct simple_fault {
    const simple_instr *instr;  /* the instruction at fault (not owned) */
    unsigned position;          /* its position in the list, from 1 */
    std::string problem;        /* what is wrong, e.g. "temporary t3 used
                                   after label L2: it died there" */
    std::string listing;        /* the printed line, without its newline
                                   (a description when it cannot print) */
    std::string where;          /* "fib.c:12", "near fib.c:12" for an
                                   instruction without a position, or ""
                                   when the list has no positions */
    std::string text;           /* the whole report, two lines:
                                   "PROC: instruction N (WHERE): PROBLEM\n
                                    \tLISTING" */
};

/* Every fault of the list, in list order. */
std::vector<simple_fault> simple_check(const simple_instr *list, const char *proc_name);

/* The line fprint_instr prints for s, without its newline. s must be
 * sound enough to print (simple_check finds nothing wrong with its shape). */
std::string instr_listing_line(const simple_instr *s);

/* Prints every fault's text (with a final newline) to fd and returns how
 * many there were: 0 means the list is sound. */
unsigned simple_check_print(FILE *fd, const simple_instr *list, const char *proc_name);

#endif /* SIMPLE_CHECK_H */
