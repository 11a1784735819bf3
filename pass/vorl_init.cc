/* vorl_init.cc: the program's start-up shim for the VORL library.
 *
 * start_vorl registers the libraries this program links on top of VORL, so
 * that init_vorl initialises them after the VORL library and lists them in
 * the "-version" banner, then starts the library. vorl-simple adds none:
 * the simple form keeps no state that needs setting up before the pass
 * loop. A pass that brings a library of its own adds a row to the table.
 */
#include "pass/driver.h"

#include "vorl/initvorl.h"

/* The program's own libraries, in the order they are initialised; the
 * table ends with a row without a name. */
static const vorl_library program_libraries[] = {
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

void start_vorl(int &argc, char **argv)
{
    for (const vorl_library *lib = program_libraries; lib->name != nullptr; lib++)
        register_library(lib->name, lib->version, lib->compile_info, lib->initializer,
                         lib->finalizer);
    init_vorl(argc, argv);
}
