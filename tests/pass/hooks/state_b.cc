// Registered pass "check" (see state_a.cc): prints the places of the shared
// library state as "stamp" does, and whether the annotation names that
// "stamp" and the driver registered are known here.
#include "pass/pass_registry.h"
#include "simple/regmap.h"
#include "vorl/vorl.h"

static const char *known(const char *name)
{
    return lookup_annote(name) != nullptr ? "registered" : "unknown";
}

static simple_instr *check(simple_instr *list, char *proc_name)
{
    printf("check %s: lexicon=%p fileset=%p globals=%p target=%p machine_regs=%p text=%p\n",
           proc_name, (void *)lexicon, (void *)fileset, (void *)fileset->globals(),
           (void *)&target, (void *)machine_regs, (void *)lexicon->enter("kit shared text")->sp);
    printf("check %s: kit_shared %s, simple_reg %s\n", proc_name, known("kit_shared"),
           known("simple_reg"));
    return list;
}

VORL_REGISTER_PASS("check", check);
