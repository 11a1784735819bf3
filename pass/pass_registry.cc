/* pass_registry.cc: the one table of named passes (see pass_registry.h).
 *
 * The table is made on first use, since registrations run from static
 * constructors whose order against this file's is not fixed. It lives in
 * the driver, never in a module, so that every module loaded into one run
 * registers into the same table. */
#include "pass/pass_registry.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
struct named_pass {
    const char *name;   /* not owned: the registering module's text */
    simple_pass_fn fn;
};

std::vector<named_pass> &table()
{
    static std::vector<named_pass> passes;
    return passes;
}
} // namespace

extern "C" void vorl_register_pass(const char *name, simple_pass_fn fn)
{
    if (name == nullptr || *name == '\0' || fn == nullptr) {
        fprintf(stderr, "error: a pass is registered without a name or a function\n");
        exit(1);
    }
    if (vorl_find_pass(name) != nullptr) {
        fprintf(stderr, "error: pass \"%s\" is registered twice\n", name);
        exit(1);
    }
    table().push_back({name, fn});
}

extern "C" simple_pass_fn vorl_find_pass(const char *name)
{
    for (const named_pass &p : table())
        if (strcmp(p.name, name) == 0)
            return p.fn;
    return nullptr;
}

extern "C" int vorl_num_passes(void)
{
    return (int)table().size();
}

extern "C" const char *vorl_pass_name(int k)
{
    return table().at(k).name;
}

extern "C" simple_pass_fn vorl_pass_fn(int k)
{
    return table().at(k).fn;
}
