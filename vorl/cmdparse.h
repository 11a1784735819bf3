/* cmdparse.h: a small command-line parser driven by a table of options.
 *
 * Each row of the table names an option word, the kind of value it takes,
 * a default in the form of an argument, and where the value goes. The
 * parser first stores every default, then takes every matching option (and
 * its argument) out of the argument vector, wherever it stands, so that the
 * program sees only the arguments it did not ask the parser about. Relies
 * on misc.h for its faults: an option that needs an argument but is given
 * last is the error "'%s' requires an argument" (exit status 1).
 */
#ifndef VORL_CMDPARSE_H
#define VORL_CMDPARSE_H

#include "vorl/misc.h"

enum cmd_line_option_kind {
    CLO_NOARG = 0,        /* data: boolean*, set TRUE when present */
    CLO_INT = 1,          /* data: int*, via parse_cmd_line_int */
    CLO_DOUBLE = 2,       /* data: double*, decimal value */
    CLO_STRING = 3,       /* data: char**, a new copy of the argument */
    CLO_MULTI_STRING = 4  /* data: char***, the variable pointing to the
                           * caller's array of texts; each occurrence fills
                           * the next entry and the entry behind it becomes
                           * the default (the caller provides the room) */
};

struct cmd_line_option {
    cmd_line_option_kind knd;
    const char *name;   /* the option word, matched exactly, e.g. "-version" */
    const char *deflt;  /* the default, in the form of an argument */
    void *data;         /* where the value goes (see the kinds); not owned */
};

/* Stores the defaults, then removes every option of the table (and its
 * argument) from argv, moving later entries (the final null included) down
 * and shrinking argc. argv[0] is examined like any other argument. Texts
 * stored for CLO_STRING and CLO_MULTI_STRING are new[] copies owned by the
 * caller; defaults are stored as given. */
void parse_cmd_line(int &argc, char *argv[], cmd_line_option *options,
                    int n_options);

/* "0x"/"0X" followed by hexadecimal digits, otherwise the decimal value of
 * the leading digits (0 when there are none). */
int parse_cmd_line_int(const char *s);

#endif /* VORL_CMDPARSE_H */
