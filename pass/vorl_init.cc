/* vorl_init.cc: the program's start-up shim for the VORL library.
 *
 * start_vorl registers the libraries this program links on top of VORL, so
 * that init_vorl initialises them after the VORL library and lists them in
 * the "-version" banner, then starts the library. vorl-simple adds none: the
 * simple form keeps no state that needs setting up before the pass loop.
 * Calling start_vorl (rather than init_vorl) also ties the program's version
 * strings (prog_ver.cc) into the link.
 */
#include "pass/driver.h"

#include "vorl/initvorl.h"
#include "vorl/lib_ver.h"

/* The libraries of this program, in the order they are initialised. */
static const vorl_library program_libraries[] = {
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

/* The program's version must come from prog_ver.cc, not from the library's
 * stand-ins; referring to it here makes the linker take that file. */
const char *const *const vorl_init_program_version = &prog_ver_string;

void start_vorl(int &argc, char **argv)
{
    for (const vorl_library *lib = program_libraries; lib->name != nullptr; lib++)
        register_library(lib->name, lib->version, lib->compile_info, lib->initializer,
                         lib->finalizer);
    init_vorl(argc, argv);
}
