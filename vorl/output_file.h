/* output_file.h: output that is either complete or absent.
 *
 * A program that writes a file must never leave behind, under the file's
 * name, something cut short by a full disk, a file-size limit or an error
 * half-way: a later step would take it for the real thing. So an output
 * file is written under a temporary name beside its target and renamed
 * over the target only once everything reached the system. Temporaries not
 * finished when the program ends (an error line's exit, a fatal signal)
 * are removed.
 *
 * Targets that are not regular files (a device such as /dev/null or
 * /dev/full, a pipe) cannot be replaced: they are written directly, and
 * only the checks of every write, flush and close remain.
 *
 * The write checks apply to standard output as well: a listing lost to a
 * full disk is as much a failure as a lost file.
 */
#ifndef VORL_OUTPUT_FILE_H
#define VORL_OUTPUT_FILE_H

#include <cstdio>

/* The path to write in place of `target`: a new, empty temporary beside it
 * (recorded for removal at exit), or a copy of `target` itself when it
 * names something other than a regular file or no temporary can be made
 * there. A symbolic link is followed: the file it names is replaced. The
 * result is new[]-allocated and owned by the caller. */
char *begin_output_file(const char *target);

/* Renames the temporary `written` (from begin_output_file) over its
 * target and forgets it; nothing to do when `written` is no temporary (the
 * target itself). Returns 0, or the errno of the failed rename (the
 * temporary is removed then). */
int finish_output_file(const char *written);

/* Removes the temporary `written` and forgets it; nothing to do when it is
 * no temporary. */
void abandon_output_file(const char *written);

/* Removes every temporary not yet finished that this process made (a
 * forked child leaves its parent's alone). Only getpid and unlink are
 * called, so a fatal-signal handler may use it. Also run at exit. */
void remove_unfinished_outputs();

/* Flushes fp and says whether everything written to it reached the
 * system: 0, or the errno of the failure. A failure that an earlier write
 * met and that left only the stream's error flag gives EIO when its own
 * reason is gone. */
int output_failure(FILE *fp);

/* output_failure, then fclose: 0 when both succeeded, else the errno of
 * the first failure. The stream is closed in every case. */
int close_output(FILE *fp);

/* A fatal error line, "Unable to write to <name> - <reason>", when
 * output_failure(fp) finds a failure; for a program's standard output
 * (name "standard output") as for any other stream it writes. */
void check_output(FILE *fp, const char *name);

#endif /* VORL_OUTPUT_FILE_H */
