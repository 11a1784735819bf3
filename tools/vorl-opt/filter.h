/* filter.h: vorl-opt's -filter and -text-filter, passes written as
 * programs of their own.
 *
 * A filter step sends each procedure's list to a command's standard input,
 * as the JSON object of docs/simple-json.md (-filter) or as the procedure's
 * listing (-text-filter), and reads the command's standard output back as
 * the new list. The command line is split into words here (blanks separate
 * words; '...' and "..." quote, a backslash outside single quotes takes the
 * next character as it is) and run directly, never through a shell, so no
 * text of the program being compiled can change what runs.
 *
 * What comes back is read against the names of the list sent (registers
 * and labels the command brings in become new ones, see simple/json.h) and
 * checked with simple_check. A command that cannot be run, that exits with
 * a status other than 0 or is killed, output that does not read, or a list
 * with faults stops the run: one message naming the procedure and the JSON
 * path, the listing's line and column, or the faulty instructions, and exit
 * status 1.
 */
#ifndef TOOLS_VORL_OPT_FILTER_H
#define TOOLS_VORL_OPT_FILTER_H

#include <string>
#include <vector>

#include "pass/driver.h"

enum filter_form { FILTER_JSON, FILTER_LISTING };

/* The words of a command line; false (with *error set) for an unfinished
 * quote or an empty command. */
bool split_command(const char *line, std::vector<std::string> *words, std::string *error);

/* The step of one -filter or -text-filter option; command is the option's
 * text, which must stay valid for the run. An ill-formed command line is
 * reported at once. */
pass_step filter_step(const char *command, filter_form form);

#endif /* TOOLS_VORL_OPT_FILTER_H */
