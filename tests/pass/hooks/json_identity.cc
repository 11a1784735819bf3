// A pass that sends every procedure's list through its JSON form and back
// in memory: it prints the listing of what it read back, and hands that on
// to be raised in place of the list it was given. Its output must equal
// vorl-simple's, listing and written program, for every program.
#include <string>

#include "simple/json.h"
#include "simple/list_edit.h"

extern "C" simple_instr *do_procedure(simple_instr *inlist, char *proc_name)
{
    list_names names(inlist);
    std::string text;
    write_list_json(text, proc_name, inlist, names);
    simple_instr *back = nullptr;
    std::string error;
    if (!read_list_json(text.data(), text.size(), proc_name, names, list_world(), &back,
                        &error)) {
        fprintf(stderr, "json_identity: %s: %s\n", proc_name, error.c_str());
        exit(1);
    }
    list_free(inlist);
    printf("\nProcedure %s:\n", proc_name);
    for (simple_instr *s = back; s != nullptr; s = s->next)
        fprint_instr(stdout, s);
    return back;
}
