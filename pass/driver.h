/* driver.h: the pass driver, shared by every simple-form pass.
 *
 * The driver is the program's entry, the pass loop and the start-up shim;
 * a pass links it with its own do_procedure (see simple/simple.h). */
#ifndef PASS_DRIVER_H
#define PASS_DRIVER_H

class base_symtab;
class op_map;
class reg_map;

extern op_map *ops;
extern reg_map *regs;

[[noreturn]] void usage(char *progname);
void compile(char *infile, char *outfile);
void cleanup_symtab(base_symtab *st);
void cleanup_machine_regs();
void start_vorl(int &argc, char **argv);

#endif /* PASS_DRIVER_H */
