/* main.cc: the program's entry and the pass loop of a simple-form pass.
 *
 * vorl-simple infile [outfile]: read a VORL file, lower each procedure to
 * the simple form, hand it to do_procedure, raise what the hook returns back
 * into a VORL body and, when an output file is named, write the program out
 * again. Everything here is the same for every pass built on the simple
 * form; the hook is the one piece a pass supplies (it is linked in as the
 * plain function do_procedure).
 */
#include "pass/driver.h"

#include <cstdlib>

#include "simple/ops.h"
#include "simple/regmap.h"
#include "simple/simple_internal.h"
#include "simple/simplify.h"
#include "simple/translate.h"
#include "vorl/vorl.h"

op_map *ops = nullptr;     /* owned: created first, deleted last but one */
reg_map *regs = nullptr;   /* owned: the current procedure's registers */

void usage(char *progname)
{
    fprintf(stderr, "Usage: %s infile [outfile]\n", progname);
    exit(-1);
}

/* Takes the simple records that the lowering attached to st's symbols and
 * types off them; register-number annotations stay (they are written). */
void cleanup_symtab(base_symtab *st)
{
    sym_node_list_iter snli(st->symbols());
    while (!snli.is_empty()) {
        sym_node *sn = snli.step();
        simple_sym *ss = (simple_sym *)sn->get_annote(k_simple_sym);
        delete ss;
    }
    type_node_list_iter tnli(st->types());
    while (!tnli.is_empty()) {
        type_node *tn = tnli.step();
        simple_type *st_rec = (simple_type *)tn->get_annote(k_simple_type);
        delete st_rec;
    }
}

void cleanup_machine_regs()
{
    for (int c = 0; c < 4; c++) {
        for (int j = 0; j < num_machine_regs[c]; j++) {
            simple_reg *r = machine_regs[c][j];
            vorl_assert_message(r->var != nullptr,
                                ("cleanup_machine_regs - missing variable"));
            delete r->var;
            delete r;
            machine_regs[c][j] = nullptr;
        }
        num_machine_regs[c] = 0;
    }
}

/* One procedure from file to file. A procedure with no body in any input
 * (declared, never defined) has nothing to lower, print or write. */
static void process_proc(file_set_entry *entry, proc_sym *ps, boolean write)
{
    ps->read_proc(FALSE, FALSE);
    if (ps->block() == nullptr)
        return;
    annote *line_annote = nullptr;
    simple_instr *list = simplify_proc(ps, regs, ops, &line_annote);
    list = do_procedure(list, ps->name());
    translate_proc(list, ps, ops, line_annote);
    regs->empty();
    cleanup_symtab(ps->block()->symtab());
    if (write)
        ps->write_proc(entry);
    ps->flush_proc();
}

void compile(char *infile, char *outfile)
{
    ops = new op_map;
    regs = new reg_map(100);
    init_machine_regs();
    init_simple_annotes();

    fileset->add_file(infile, outfile);
    fileset->reset_iter();
    file_set_entry *entry = fileset->next_file();
    simplify_globals(fileset->globals(), entry->symtab());

    entry->reset_proc_iter();
    for (proc_sym *ps = entry->next_proc(); ps != nullptr; ps = entry->next_proc())
        process_proc(entry, ps, outfile != nullptr);

    delete regs;
    regs = nullptr;
    cleanup_machine_regs();
    cleanup_symtab(entry->symtab());
    cleanup_symtab(fileset->globals());
    delete ops;
    ops = nullptr;
    delete fileset;
    fileset = nullptr;
}

int main(int argc, char **argv)
{
    init_vorl(argc, argv);
    if (argc < 2 || argc > 3)
        usage(argv[0]);
    compile(argv[1], argc > 2 ? argv[2] : nullptr);
    return 0;
}
