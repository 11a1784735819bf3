/* pass_registry.h: named passes, for modules that hold more than one.
 *
 * A pass module (a shared object that vorl-opt loads with -load) either
 * exports do_procedure, which becomes the pass named after the module's
 * file (pow2.so is "pow2"), or registers its passes by name here, each a
 * function of do_procedure's shape:
 *
 *     static simple_instr *fold(simple_instr *list, char *proc_name);
 *     VORL_REGISTER_PASS("fold", fold);
 *
 * The registration runs when the module is loaded (or, in a stand-alone
 * program, before main). A name registered twice is a fatal error: two
 * modules that mean different passes by one name must not be mixed up.
 * Names are kept as given: pass a string that lives as long as the module.
 */
#ifndef PASS_PASS_REGISTRY_H
#define PASS_PASS_REGISTRY_H

#include "simple/simple.h"

typedef simple_instr *(*simple_pass_fn)(simple_instr *list, char *proc_name);

extern "C" {
void vorl_register_pass(const char *name, simple_pass_fn fn);
/* The pass of that name, or null. */
simple_pass_fn vorl_find_pass(const char *name);
/* The registered passes in the order of registration, k from 0. */
int vorl_num_passes(void);
const char *vorl_pass_name(int k);
simple_pass_fn vorl_pass_fn(int k);
}

struct vorl_pass_registration {
    vorl_pass_registration(const char *name, simple_pass_fn fn) { vorl_register_pass(name, fn); }
};

#define VORL_REGISTER_PASS(NAME, FN) \
    static vorl_pass_registration vorl_pass_registration_##FN(NAME, FN)

#endif /* PASS_PASS_REGISTRY_H */
