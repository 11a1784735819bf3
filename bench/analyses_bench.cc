// The analyses of the simple form and the checker over a generated list of
// N instructions, from a thousand to a hundred thousand: the time per
// instruction of the graph, the dominators, the loops, liveness and the
// checker must stay flat as N grows (they are linear or nearly so).
// Reaching definitions keep one bit per pseudo-register definition per
// block, so theirs grows with N here, where one procedure has N/12 loops
// over a pool of 64 variables; the benchmark shows how much.
//
// The list is a chain of units, each a loop with a branch inside:
//   L_a:  sl t1 = ri, rn; bfls t1, L_b; add t2 = rs, ri; cpy rs = t2;
//         ldc t3 = 1; add t4 = ri, t3; cpy ri = t4; btru rc, L_c;
//         cpy rx = rs; L_c: jmp L_a; L_b:
// with the variables of each unit picked from the pool.
//
// Run: build/bench/bench_analyses_bench (items_per_second, instructions
// per second, should not fall as N grows, but for defuse).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "simple/cfg.h"
#include "simple/check.h"
#include "simple/defuse.h"
#include "simple/dominators.h"
#include "simple/liveness.h"
#include "simple/loops.h"

namespace {

struct generated {
    simple_type s32{SIGNED_TYPE, 32, &s32}, v0{VOID_TYPE, 0, &v0};
    std::vector<std::unique_ptr<simple_sym>> syms;
    std::vector<std::unique_ptr<simple_reg>> regs;
    std::vector<simple_instr *> instrs;
    simple_instr *list = nullptr;
    int next_num = 1;

    simple_reg *reg(reg_kind k)
    {
        syms.emplace_back(new simple_sym{VAR_SYM, (char *)"v", &s32, nullptr});
        regs.emplace_back(new simple_reg{k, next_num++, syms.back().get()});
        return regs.back().get();
    }
    simple_sym *label()
    {
        syms.emplace_back(new simple_sym{LABEL_SYM, (char *)"L", &v0, &v0});
        return syms.back().get();
    }
    simple_instr *add(simple_op op, simple_type *t)
    {
        simple_instr *s = new_instr(op, t);
        s->prev = instrs.empty() ? nullptr : instrs.back();
        if (!instrs.empty())
            instrs.back()->next = s;
        instrs.push_back(s);
        return s;
    }
    void base(simple_op op, simple_reg *d, simple_reg *a, simple_reg *b)
    {
        simple_instr *s = add(op, &s32);
        s->u.base.dst = d;
        s->u.base.src1 = a;
        s->u.base.src2 = b;
    }
    void branch(simple_op op, simple_reg *c, simple_sym *l)
    {
        simple_instr *s = add(op, &v0);
        s->u.bj.src = c;
        s->u.bj.target = l;
    }
    void place(simple_sym *l) { add(LABEL_OP, &v0)->u.label.lab = l; }

    explicit generated(int n)
    {
        std::vector<simple_reg *> pool;
        for (int k = 0; k < 64; k++)
            pool.push_back(reg(PSEUDO_REG));
        for (int u = 0; (int)instrs.size() + 12 <= n; u++) {
            simple_reg *ri = pool[u % 64], *rn = pool[(u * 7 + 1) % 64];
            simple_reg *rs = pool[(u * 13 + 2) % 64], *rc = pool[(u * 5 + 3) % 64];
            simple_reg *rx = pool[(u * 11 + 4) % 64];
            simple_sym *la = label(), *lb = label(), *lc = label();
            simple_reg *t1 = reg(TEMP_REG), *t2 = reg(TEMP_REG), *t3 = reg(TEMP_REG),
                       *t4 = reg(TEMP_REG);
            place(la);
            base(SL_OP, t1, ri, rn);
            branch(BFALSE_OP, t1, lb);
            base(ADD_OP, t2, rs, ri);
            base(CPY_OP, rs, t2, nullptr);
            simple_instr *c = add(LDC_OP, &s32);
            c->u.ldc.dst = t3;
            c->u.ldc.value.format = IMMED_INT;
            c->u.ldc.value.u.ival = 1;
            base(ADD_OP, t4, ri, t3);
            base(CPY_OP, ri, t4, nullptr);
            branch(BTRUE_OP, rc, lc);
            base(CPY_OP, rx, rs, nullptr);
            place(lc);
            branch(JMP_OP, nullptr, la);
            place(lb);
        }
        list = instrs.empty() ? nullptr : instrs.front();
    }
    ~generated()
    {
        for (simple_instr *s : instrs)
            free_instr(s);
    }
};

template <typename F>
void run(benchmark::State &state, F analysis)
{
    generated g((int)state.range(0));
    for (auto _ : state)
        analysis(g.list);
    state.SetItemsProcessed(state.iterations() * (int64_t)g.instrs.size());
}

void BM_cfg(benchmark::State &state)
{
    run(state, [](simple_instr *l) { benchmark::DoNotOptimize(build_cfg(l)); });
}

void BM_dominators_and_loops(benchmark::State &state)
{
    generated g((int)state.range(0));
    simple_cfg c = build_cfg(g.list);
    for (auto _ : state) {
        simple_dominators d = compute_dominators(c);
        benchmark::DoNotOptimize(find_loops(c, d));
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)g.instrs.size());
}

void BM_liveness(benchmark::State &state)
{
    generated g((int)state.range(0));
    simple_cfg c = build_cfg(g.list);
    for (auto _ : state)
        benchmark::DoNotOptimize(compute_liveness(c));
    state.SetItemsProcessed(state.iterations() * (int64_t)g.instrs.size());
}

void BM_defuse(benchmark::State &state)
{
    generated g((int)state.range(0));
    simple_cfg c = build_cfg(g.list);
    for (auto _ : state)
        benchmark::DoNotOptimize(compute_defuse(c));
    state.SetItemsProcessed(state.iterations() * (int64_t)g.instrs.size());
}

void BM_check(benchmark::State &state)
{
    run(state, [](simple_instr *l) {
        std::vector<simple_fault> f = simple_check(l, "p");
        if (!f.empty())
            abort();  /* the generated list is sound */
    });
}

BENCHMARK(BM_cfg)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_dominators_and_loops)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_liveness)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_defuse)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_check)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
