// A pass that prints every procedure's listing and reads that text back as
// the list it hands on, in place of the list it was given. Its output must
// equal vorl-simple's, listing and written program, for programs whose
// floating constants and pointer types the listing shows well enough (see
// simple/listing_input.h).
#include <string>

#include "simple/list_edit.h"
#include "simple/listing_input.h"

extern "C" simple_instr *do_procedure(simple_instr *inlist, char *proc_name)
{
    std::string text = listing_text(inlist, proc_name);
    printf("\n%s", text.c_str());

    list_names names(inlist);
    list_world world;
    world.make_register = [](simple_type *t, reg_kind k) { return new_register(t, k); };
    world.make_label = [] { return new_label(); };
    simple_instr *back = nullptr;
    std::string error;
    if (!read_listing(text.data(), text.size(), proc_name, names, world, &back, &error)) {
        fprintf(stderr, "listing_identity: %s: %s\n", proc_name, error.c_str());
        exit(1);
    }
    list_free(inlist);
    return back;
}
