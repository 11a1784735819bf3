/* initvorl.h: starting and stopping the library, and the library registry.
 *
 * A program calls init_vorl(argc, argv) before anything else of the
 * library. It records the command line and the program's name, installs the
 * out-of-memory handler ("Out of Memory", exit status 1), creates `lexicon`,
 * registers the library itself at the front of `vorl_libraries`, removes
 * the library's options from argv (answering "-version" with the banner and
 * exit status 0) and runs the initialiser of every registered library in
 * list order; the library's own creates the annotation registry with the
 * predefined names, the clue stack and `fileset`. exit_vorl() runs the
 * finalisers from the last library to the first.
 *
 * Libraries of the program register themselves with register_library
 * before init_vorl, so that they are initialised after the VORL library.
 */
#ifndef VORL_INITVORL_H
#define VORL_INITVORL_H

#include "vorl/misc.h"
#include "vorl/dlist.h"

typedef void (*lib_init_f)(int &argc, char *argv[]);
typedef void (*lib_exit_f)();

/* One registered library. The texts are not owned (normally literals). */
struct vorl_library {
    const char *name;          /* without the "lib" prefix, e.g. "vorl" */
    const char *version;
    const char *compile_info;  /* its build stamp */
    lib_init_f initializer;    /* may be null */
    lib_exit_f finalizer;      /* may be null */
};

DECLARE_DLIST_CLASS(library_list, vorl_library *);

/* The registered libraries in initialisation order; owns its records.
 * Created on first use, released by exit_vorl. */
extern library_list *vorl_libraries;

/* All arguments of init_vorl, options included, joined by single blanks;
 * owned by the library (new[]). */
extern char *_vorl_command_line;

/* Set by "-version": print the banner and exit. */
extern boolean version_only;

/* argc and argv lose the library's options; see the file comment. */
void init_vorl(int &argc, char *argv[]);
void exit_vorl();

/* Appends a library to the registry (created if needed). */
void register_library(const char *name, const char *version,
                      const char *compile_info, lib_init_f initializer,
                      lib_exit_f finalizer);

/* The VORL library's own initialiser and finaliser, as registered. */
void init_vorl_internal(int &argc, char *argv[]);
void exit_vorl_internal();

#endif /* VORL_INITVORL_H */
