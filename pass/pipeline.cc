/* pipeline.cc: the pass loop of every simple-form pass.
 *
 * Read a VORL file, and for each procedure: lower it to the simple form,
 * hand the list to a step, raise what the step returns back into a VORL
 * body, once per step; then write the procedure out when an output file is
 * named. At most one procedure body is in memory. Between procedures only
 * the simple records of the global and file symbol tables and the machine
 * registers survive; register numbers restart at 1 for each lowering.
 */
#include "pass/driver.h"

#include "simple/ops.h"
#include "simple/regmap.h"
#include "simple/simple_internal.h"
#include "simple/simplify.h"
#include "simple/translate.h"
#include "vorl/vorl.h"

op_map *ops = nullptr;     /* owned: created first, deleted last but one */
reg_map *regs = nullptr;   /* owned: the current procedure's registers */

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

static void print_listing(simple_instr *list, const char *proc_name, const char *when,
                          const char *step)
{
    printf("\nProcedure %s %s %s:\n", proc_name, when, step);
    for (simple_instr *s = list; s != nullptr; s = s->next)
        fprint_instr(stdout, s);
}

/* One lowering and raising of ps's body with step (if any) in between. */
static void one_round(proc_sym *ps, const pass_step *step, const pipeline_options &options)
{
    annote *line_annote = nullptr;
    simple_instr *list = simplify_proc(ps, regs, ops, &line_annote);
    if (step != nullptr) {
        if (options.print_before)
            print_listing(list, ps->name(), "before", step->name);
        list = step->run(list, ps->name());
        if (options.print_after)
            print_listing(list, ps->name(), "after", step->name);
        if (options.check)
            options.check(list, ps->name(), step->name);
    }
    translate_proc(list, ps, ops, line_annote);
    regs->empty();
    cleanup_symtab(ps->block()->symtab());
}

/* One procedure from file to file. A procedure with no body in any input
 * (declared, never defined) has nothing to lower, print or write. */
static void process_proc(file_set_entry *entry, proc_sym *ps, const pass_step *steps,
                         int nsteps, const pipeline_options &options, boolean write)
{
    ps->read_proc(FALSE, FALSE);
    if (ps->block() == nullptr)
        return;
    if (nsteps == 0)
        one_round(ps, nullptr, options);
    for (int k = 0; k < nsteps; k++)
        one_round(ps, &steps[k], options);
    /* A listing lost to a full disk ends the run before more is written. */
    check_output(stdout, "standard output");
    if (write)
        ps->write_proc(entry);
    ps->flush_proc();
}

void run_pipeline(char *infile, char *outfile, const pass_step *steps, int nsteps,
                  const pipeline_options &options)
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
        process_proc(entry, ps, steps, nsteps, options, outfile != nullptr);

    delete regs;
    regs = nullptr;
    cleanup_machine_regs();
    cleanup_symtab(entry->symtab());
    cleanup_symtab(fileset->globals());
    delete ops;
    ops = nullptr;
    /* The output file takes its name only after the listing is safe. */
    check_output(stdout, "standard output");
    delete fileset;
    fileset = nullptr;
}
