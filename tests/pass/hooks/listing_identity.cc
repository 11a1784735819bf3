// A pass that prints every procedure's listing and reads that text back as
// the list it hands on, in place of the list it was given. Its output must
// equal vorl-simple's, listing and written program, for programs whose
// floating constants and pointer types the listing shows well enough (see
// simple/listing_input.h).
#include <string>

#include "simple/listing_input.h"

extern "C" simple_instr *do_procedure(simple_instr *inlist, char *proc_name)
{
    char *buf = nullptr;
    size_t len = 0;
    FILE *fp = open_memstream(&buf, &len);
    fprintf(fp, "\nProcedure %s:\n", proc_name);
    for (simple_instr *s = inlist; s != nullptr; s = s->next)
        fprint_instr(fp, s);
    fclose(fp);
    fputs(buf, stdout);

    list_names names(inlist);
    list_world world;
    world.make_register = [](simple_type *t, reg_kind k) { return new_register(t, k); };
    world.make_label = [] { return new_label(); };
    simple_instr *back = nullptr;
    std::string error;
    if (!read_listing(buf, len, proc_name, names, world, &back, &error)) {
        fprintf(stderr, "listing_identity: %s: %s\n", proc_name, error.c_str());
        exit(1);
    }
    free(buf);
    while (inlist != nullptr) {
        simple_instr *next = inlist->next;
        free_instr(inlist);
        inlist = next;
    }
    return back;
}
