/* initvorl.cc: starting and stopping the library, its option table and the
 * library registry (see initvorl.h). */
#include "vorl/initvorl.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "vorl/aman.h"
#include "vorl/cmdparse.h"
#include "vorl/fileset.h"
#include "vorl/lib_ver.h"
#include "vorl/stringtable.h"

// Brings the library up and down around one ordered list of library records. Records enter it
// through register_library, which appends, and through init_vorl, which pushes the library's own
// record to the front after saving the command line and program name and before parsing options.
// init_vorl then walks the list forwards calling initialisers, and exit_vorl empties it from the
// tail calling finalisers, so that tear-down mirrors set-up. The lexicon stands outside that
// symmetry: init_vorl creates it before the list is walked, while exit_vorl_internal deletes it.
library_list *vorl_libraries = nullptr;
char *_vorl_command_line = nullptr;
boolean version_only = FALSE;

static cmd_line_option libvorl_options[] = {
    {CLO_NOARG, "-version", "", &version_only},
    {CLO_NOARG, "-err-context", "", &show_error_context},
    {CLO_NOARG, "-no-warn", "", &ignore_warnings},
    {CLO_NOARG, "-warn-only-once", "", &warn_only_once},
    {CLO_NOARG, "-no-glob-check", "", &disable_global_symtab_check},
};
static const int n_libvorl_options = sizeof(libvorl_options) / sizeof(libvorl_options[0]);

/* Installed as the allocation-failure hook: the run cannot go on. */
static void out_of_memory()
{
    error_line(1, nullptr, "Out of Memory");
}

static vorl_library *new_library(const char *name, const char *version,
                                 const char *compile_info, lib_init_f initializer,
                                 lib_exit_f finalizer)
{
    vorl_library *lib = new vorl_library;
    lib->name = name;
    lib->version = version;
    lib->compile_info = compile_info;
    lib->initializer = initializer;
    lib->finalizer = finalizer;
    return lib;
}

void register_library(const char *name, const char *version, const char *compile_info,
                      lib_init_f initializer, lib_exit_f finalizer)
{
    if (vorl_libraries == nullptr)
        vorl_libraries = new library_list;
    vorl_libraries->append(new_library(name, version, compile_info, initializer, finalizer));
}

static void record_command_line(int argc, char *argv[])
{
    // Each argument counts its characters plus one, which pays for the blanks between arguments
    // and the final null: "a" and "bc" give 2 + 3 = 5, exactly "a bc" and its terminator. With no
    // arguments the sum is 0, and the allocation below still takes one character for the
    // terminator.
    size_t length = 0;
    for (int i = 0; i < argc; i++)
        length += strlen(argv[i]) + 1;
    delete[] _vorl_command_line;
    _vorl_command_line = new char[length > 0 ? length : 1];
    char *end = _vorl_command_line;
    for (int i = 0; i < argc; i++) {
        if (i > 0)
            *end++ = ' ';
        size_t n = strlen(argv[i]);
        memcpy(end, argv[i], n);
        end += n;
    }
    *end = '\0';
}

static void record_program_name(char *argv[])
{
    // Both names point into argv[0] and nothing is copied, so that string has to stay in place
    // while they are used. For "/usr/bin/foo" the base name is "foo"; without a slash it is the
    // whole string.
    _vorl_program_name = argv != nullptr ? argv[0] : nullptr;
    _vorl_prog_base_name = _vorl_program_name;
    if (_vorl_program_name != nullptr) {
        char *slash = strrchr(_vorl_program_name, '/');
        if (slash != nullptr)
            _vorl_prog_base_name = slash + 1;
    }
}

[[noreturn]] static void print_version_banner()
{
    fprintf(stderr, "%s %s %s\n",
            _vorl_prog_base_name != nullptr ? _vorl_prog_base_name : "vorl",
            prog_ver_string, prog_who_string);
    fprintf(stderr, "    Based on VORL distribution %s\n", libvorl_vorl_string);
    fprintf(stderr, "    Linked with:\n");
    library_list_iter iter(vorl_libraries);
    while (!iter.is_empty()) {
        vorl_library *lib = iter.step();
        fprintf(stderr, "  lib%s %s %s\n", lib->name, lib->version, lib->compile_info);
    }
    fflush(stderr);
    exit(0);
}

void init_vorl(int &argc, char *argv[])
{
    if (vorl_libraries == nullptr)
        vorl_libraries = new library_list;
    // Has to come before parse_cmd_line, which takes the library's options out of argv; after that
    // the full command line could no longer be rebuilt.
    record_command_line(argc, argv);
    record_program_name(argv);
    std::set_new_handler(out_of_memory);
    lexicon = new string_table;

    /* At the front, so that the VORL library is set up before any library
     * that registered earlier and relies on it. */
    vorl_libraries->push(new_library("vorl", libvorl_ver_string, libvorl_who_string,
                                     init_vorl_internal, exit_vorl_internal));

    parse_cmd_line(argc, argv, libvorl_options, n_libvorl_options);
    if (version_only)
        print_version_banner();

    library_list_iter iter(vorl_libraries);
    while (!iter.is_empty()) {
        vorl_library *lib = iter.step();
        if (lib->initializer != nullptr)
            lib->initializer(argc, argv);
    }
}

void exit_vorl()
{
    if (vorl_libraries == nullptr)
        return;
    while (!vorl_libraries->is_empty()) {
        // The entry leaves the list before its finaliser runs, so a finaliser sees only the
        // libraries still waiting. A library registered during a finaliser is appended and becomes
        // the next tail.
        library_list_e *last = vorl_libraries->tail();
        vorl_libraries->remove(last);
        vorl_library *lib = last->contents;
        delete last;
        if (lib->finalizer != nullptr)
            lib->finalizer();
        delete lib;
    }
    delete vorl_libraries;
    vorl_libraries = nullptr;
}

void init_vorl_internal(int &, char *[])
{
    init_aman();
    init_vorl_annotes();
    init_error_handler();
    fileset = new file_set;
}

void exit_vorl_internal()
{
    delete fileset;
    fileset = nullptr;
    free_aman();
    delete lexicon;
    lexicon = nullptr;
    vorl_assert(clue_stack_empty());
    free_error_handler();
}
