/* driver.h: the pass driver, shared by every simple-form pass.
 *
 * The driver library holds the pass loop (run_pipeline), the listing
 * printer, the start-up shim and the registry of named passes; the
 * program's entry and its binding of the hook (main, compile in main.cc)
 * are kept apart, so that vorl-simple, a pass built on the installed kit
 * and vorl-opt, which loads its passes at run time, share one loop.
 *
 * A pipeline is a list of steps. Each step gets its own lowering and
 * raising of every procedure: a chain of two steps sees exactly what two
 * programs run one after the other would see, the second step reading the
 * list that raising and lowering the first step's result gives. No step at
 * all is one lowering and raising with nothing in between: the identity
 * round trip.
 */
#ifndef PASS_DRIVER_H
#define PASS_DRIVER_H

#include <functional>

#include "simple/simple.h"

class base_symtab;
class op_map;
class reg_map;

extern op_map *ops;
extern reg_map *regs;

/* One step of a pipeline: a name for the listings and messages, and the
 * work, called once per procedure with its list and name; it returns the
 * list to raise, as do_procedure does. */
struct pass_step {
    const char *name;
    std::function<simple_instr *(simple_instr *list, char *proc_name)> run;
};

/* What the pipeline does around each step. The listings go to standard
 * output as "\nProcedure NAME before STEP:\n" (or "after") and one line
 * per instruction. check, when set, is called on the list after every
 * step, with the step's name; it reports faults itself. */
struct pipeline_options {
    bool print_before = false;
    bool print_after = false;
    std::function<void(simple_instr *list, char *proc_name, const char *step)> check;
};

/* Opens infile (and outfile, which may be null), runs the steps in order
 * over every procedure, writes the program out when outfile is given and
 * releases everything. The library must have been started (init_vorl). */
void run_pipeline(char *infile, char *outfile, const pass_step *steps, int nsteps,
                  const pipeline_options &options);

/* The stand-alone entry's (main.cc, vorl::pass_main): the usage line, and
 * the pass loop with do_procedure as its one step (or, without one, the
 * registered passes in turn). */
[[noreturn]] void usage(char *progname);
void compile(char *infile, char *outfile);

/* Take the simple form's records off a table, and the machine registers
 * down, at the end of a run. */
void cleanup_symtab(base_symtab *st);
void cleanup_machine_regs();
void start_vorl(int &argc, char **argv);

#endif /* PASS_DRIVER_H */
