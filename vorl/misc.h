/* misc.h: the library's basic vocabulary and its fault reporters.
 *
 * Holds the truth type `boolean`, the assertion reporters and the macros
 * that call them, the error and warning reporters tied to an IR object, the
 * clue stack that says what the library was working on, and a few small
 * utilities of the same unit. Every other header of the library includes
 * this one. The library never throws and never returns error codes: a fault
 * is reported here and, for errors and assertions, ends the program.
 */
#ifndef VORL_MISC_H
#define VORL_MISC_H

#include <csetjmp>
#include <cstdarg>
#include <cstdint>
#include <cstdio>

#include "vorl/pool.h"

typedef int boolean;
#ifndef FALSE
#define FALSE 0
#endif
#ifndef TRUE
#define TRUE 1
#endif

class vorl_object;
class annote;
class proc_sym;
class tree_proc;
class instruction;
class clue_data_list;

/* The module name printed in assertion reports: each library is compiled
 * with its own ("libvorl.a", "libsimple.a"); other code sets none. */
#ifndef VORL_MODULE
#define VORL_MODULE nullptr
#endif

/* Assertion reporters. Neither returns. The message form takes its position
 * from __vorl_assert_file/_line/_module, which the macro sets first. */
[[noreturn]] void __vorl_assert(const char *expr, const char *file, int line,
                                const char *module);
[[noreturn]] void __vorl_assert_msg(const char *fmt, ...);

extern const char *__vorl_assert_file;
extern int __vorl_assert_line;
extern const char *__vorl_assert_module;

/* vorl_assert(cond): report the text of the failed condition.
 * vorl_assert_message(cond, (fmt, args...)): report a formatted message. */
#define vorl_assert(expr) \
    ((expr) ? (void)0 : __vorl_assert(#expr, __FILE__, __LINE__, VORL_MODULE))
#define vorl_assert_message(expr, params)                                    \
    ((expr) ? (void)0                                                         \
            : (__vorl_assert_file = __FILE__, __vorl_assert_line = __LINE__, \
               __vorl_assert_module = VORL_MODULE, __vorl_assert_msg params))
/* An unconditional failure with a message, for "unhandled case" branches. */
#define vorl_fail_message(params) vorl_assert_message(FALSE, params)

/* When set, errors and assertion failures jump here instead of reporting. */
extern jmp_buf *_vorl_longjmp_env;
/* Registers a function that forgets the state of a walk or a read in
 * progress (a list of frames on the stack, a depth count); all of them are
 * called before an error or an assertion jumps to _vorl_longjmp_env, so
 * that the program can go on using the library after the jump. Up to 16;
 * registered once, by the unit that keeps such state. */
void on_vorl_jump(void (*forget)());
/* Registers a function that frees what a read cut off by the jump had
 * built and not yet handed to an owner. These run after every forget
 * function, when the library's state is whole again, so that the objects'
 * destructors may use it. Up to 4. */
void on_vorl_jump_free(void (*free_abandoned)());
/* The jump itself, for reporters outside the library that honour the same
 * hook: the registered functions, then longjmp to _vorl_longjmp_env (which
 * must be set). */
[[noreturn]] void vorl_error_jump();

/* The program's full name (argv[0]) and its part after the last '/'. */
extern char *_vorl_program_name;
extern char *_vorl_prog_base_name;

/* Option flags set by the library's command-line options. */
extern boolean ignore_warnings;      /* -no-warn */
extern boolean warn_only_once;       /* -warn-only-once */
extern boolean show_error_context;   /* -err-context */
extern boolean in_context_search;    /* true while clue lines are printed */
/* The procedure last announced with "In function"; not owned. */
extern proc_sym *last_diagnostic_proc;

/* Under -warn-only-once: the formats already reported (compared as
 * pointers), ended by a null entry, in an array of warning_record_length
 * slots that doubles when only the terminating slot is left. */
extern const char **warnings_seen;
extern uint32_t warning_record_length;

/* Errors: a positive return_code exits with that status, 0 returns, a
 * negative one aborts. Warnings always return. */
void error_line(int return_code, vorl_object *the_object, const char *fmt, ...)
    __attribute__((format(printf, 3, 4)));
void verror_line(int return_code, vorl_object *the_object, const char *fmt,
                 va_list ap);
void warning_line(vorl_object *the_object, const char *fmt, ...)
    __attribute__((format(printf, 2, 3)));
void vwarning_line(vorl_object *the_object, const char *fmt, va_list ap);

/* The clue stack: what the library is working on, most recent first. A
 * clue names an object or an annotation; it owns neither. The stack (a
 * clue_data_list, created by init_error_handler) owns its clue records. */
struct clue_data {
    VORL_POOLED_RECORD
    boolean is_annote;
    union {
        annote *the_annote;
        vorl_object *the_object;
    } u;
};
extern clue_data_list *clue_stack;

void push_clue(vorl_object *obj);
void push_clue(annote *an);
void pop_clue(vorl_object *obj);
void pop_clue(annote *an);
boolean clue_stack_empty();
void init_error_handler();
/* Releases the clue stack at shut-down (exit_vorl). */
void free_error_handler();
/* Under -err-context: "[while processing <description>]" for every clue,
 * most recent first. */
void show_context();
/* Writes the description of one clue (the text between "[while processing "
 * and "]"). */
void describe_clue(FILE *fp, clue_data *clue);

/* Source positions of IR objects. */
void announce_proc(proc_sym *p);
void find_file_and_line(vorl_object *obj, char **file, unsigned *line);
char *source_file_name(vorl_object *obj);
int source_line_num(vorl_object *obj);
proc_sym *find_enclosing_proc(vorl_object *obj);

/* A convenience driver over the procedures of the files named in argv
 * (input/output pairs when writeback): reads each body, calls fun on it
 * with the body pushed as a clue, writes it back when asked, releases it;
 * finally exit_vorl(). */
typedef void (*prociter_f)(tree_proc *);
void vorl_proc_iter(int argc, char *argv[], prociter_f fun,
                    boolean writeback = FALSE, boolean exp_trees = TRUE,
                    boolean use_fortran_form = TRUE);

/* Small utilities. */
int vorl_round_to_int(int len);      /* bytes rounded up to whole 32-bit words */
boolean is_power_of_2(int a);        /* true for 0 as well */
char *const_string(const char *s);   /* new copy (new[]), or null for null */
void vorl_indent(FILE *f, int n);    /* n times two blanks */
/* The text of fprintf(f, "%*ld", width, v) and of "%*lu": listings print
 * a number or more on every line, and these skip the format's parsing. */
void print_decimal(FILE *f, long v, int width = 0);
void print_decimal_unsigned(FILE *f, unsigned long v, int width = 0);
/* In a flat list: src is found walking back from dst's node through nodes
 * that each feed a later instruction (so src may join dst's expression);
 * FALSE at the first node that writes a variable or nothing. */
boolean within_expr(instruction *dst, instruction *src);

#endif /* VORL_MISC_H */
