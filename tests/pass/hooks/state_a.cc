// Registered pass "stamp" (with state_b.cc's "check"): shows that a module
// loaded into vorl-opt works on the driver's own library state. It enters a
// text in the string table and registers an annotation name, then prints
// where the shared objects are; "check", from another module, must print
// the same places and find both.
#include "pass/pass_registry.h"
#include "simple/regmap.h"
#include "vorl/vorl.h"

static simple_instr *stamp(simple_instr *list, char *proc_name)
{
    if (lookup_annote("kit_shared") == nullptr)
        register_annote(new annote_def("kit_shared", FALSE));
    printf("stamp %s: lexicon=%p fileset=%p globals=%p target=%p machine_regs=%p text=%p\n",
           proc_name, (void *)lexicon, (void *)fileset, (void *)fileset->globals(),
           (void *)&target, (void *)machine_regs, (void *)lexicon->enter("kit shared text")->sp);
    return list;
}

VORL_REGISTER_PASS("stamp", stamp);
