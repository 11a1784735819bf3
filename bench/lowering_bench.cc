// Lowering and raising a generated procedure of N instructions, from ten
// thousand to a million: the time per instruction must stay flat, so the
// register map and the list walks stay linear in the body's length.
//
// The procedure is a chain of N/2 pairs "t = ldc k; x = x + t" over one
// local variable, so every pair makes one temporary: a million instructions
// give half a million temporaries in one register map.
//
// A second benchmark lowers a procedure whose one variable has a chain of
// N sub-variables.
//
// Run: build/bench/bench_lowering_bench (items_per_second should not fall
// as N grows).
#include <benchmark/benchmark.h>

#include "simple/ops.h"
#include "simple/regmap.h"
#include "simple/simple_internal.h"
#include "simple/simplify.h"
#include "simple/translate.h"
#include "vorl/vorl.h"

namespace {

file_set_entry *entry = nullptr;
op_map *ops = nullptr;
reg_map *regs = nullptr;
int proc_count = 0;

void start()
{
    if (entry != nullptr)
        return;
    static char name[] = "bench_lowering";
    static char *argv[] = {name, nullptr};
    int argc = 1;
    init_vorl(argc, argv);
    init_simple_annotes();
    entry = fileset->add_file(nullptr, "/tmp/vorl_bench_lowering.vorl");
    ops = new op_map;
    regs = new reg_map(100);
    simplify_globals(fileset->globals(), entry->symtab());
}

proc_sym *make_proc(int n)
{
    char name[32];
    snprintf(name, sizeof name, "chain%d", proc_count++);
    func_type *ft = (func_type *)fileset->globals()->install_type(new func_type(type_signed));
    proc_sym *p = entry->symtab()->new_proc(ft, src_c, name);
    proc_symtab *pst = new proc_symtab(name);
    entry->symtab()->add_child(pst);
    tree_node_list *body = new tree_node_list;
    p->set_block(new tree_proc(body, pst));
    var_sym *x = pst->new_var(type_signed, "x");
    for (int k = 0; k < n / 2; k++) {
        in_ldc *c = new in_ldc(type_signed, operand(), immed(k));
        body->append(new tree_instr(c));
        body->append(new tree_instr(new in_rrr(io_add, type_signed, operand(x), operand(x), operand(c))));
    }
    return p;
}

void drop_proc(proc_sym *p)
{
    proc_symtab *pst = p->block()->proc_syms();
    sym_node_list_iter it(pst->symbols());
    while (!it.is_empty())
        delete (simple_sym *)it.step()->get_annote(k_simple_sym);
    type_node_list_iter ti(pst->types());
    while (!ti.is_empty())
        delete (simple_type *)ti.step()->get_annote(k_simple_type);
    p->set_block(nullptr);  // deletes the body and its table
    entry->symtab()->remove_sym(p);
    delete p;
}

void BM_LowerAndRaise(benchmark::State &state)
{
    start();
    int n = (int)state.range(0);
    for (auto _ : state) {
        state.PauseTiming();
        proc_sym *p = make_proc(n);
        state.ResumeTiming();
        annote *line = nullptr;
        simple_instr *list = simplify_proc(p, regs, ops, &line);
        translate_proc(list, p, ops, line);
        regs->empty();
        state.PauseTiming();
        drop_proc(p);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

/* A procedure whose local x has a chain of n sub-variables, each the only
 * child of the one before (files may hold such chains as deep as they are
 * long); the body writes the deepest. */
proc_sym *make_deep_var_proc(int n)
{
    proc_sym *p = make_proc(0);
    proc_symtab *pst = p->block()->proc_syms();
    var_sym *v = pst->lookup_var("x", FALSE);
    for (int k = 0; k < n; k++)
        v = v->build_child(0, type_signed, "c");
    p->block()->body()->append(new tree_instr(new in_ldc(type_signed, operand(v), immed(1))));
    return p;
}

/* Every variable of the chain asks for its root's spill and register
 * properties: the time per variable must stay flat as the chain deepens. */
void BM_LowerDeepVariableTree(benchmark::State &state)
{
    start();
    int n = (int)state.range(0);
    for (auto _ : state) {
        state.PauseTiming();
        proc_sym *p = make_deep_var_proc(n);
        state.ResumeTiming();
        annote *line = nullptr;
        simple_instr *list = simplify_proc(p, regs, ops, &line);
        translate_proc(list, p, ops, line);
        regs->empty();
        state.PauseTiming();
        drop_proc(p);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

} // namespace

BENCHMARK(BM_LowerDeepVariableTree)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LowerAndRaise)->RangeMultiplier(10)->Range(10000, 1000000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
