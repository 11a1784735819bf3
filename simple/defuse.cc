/* defuse.cc: reaching definitions and their chains (see defuse.h).
 *
 * The bit sets have one bit per pseudo-register definition and, after
 * those, one per pseudo register for "the value it had on entry": the
 * entry block generates those, and every definition of a register kills
 * the register's other bits. Linking a use looks only at the definitions
 * of its own register, so the chains cost the number of definitions per
 * register, not the number of definitions in the procedure.
 */
#include "simple/defuse.h"

#include "simple/operands.h"

namespace {

bool followed(const simple_reg *r)
{
    return r != nullptr && (r->kind == PSEUDO_REG || r->kind == TEMP_REG);
}

template <typename F>
void each_instr(const simple_block &b, F f)
{
    for (simple_instr *s = b.first; s != nullptr; s = s == b.last ? nullptr : s->next)
        f(s);
}

} // namespace

unsigned simple_defuse::def_index(const simple_instr *s) const
{
    auto e = def_at.find(s);
    return e != def_at.end() ? e->second : NO_BLOCK;
}

bool simple_defuse::reaches(unsigned d, unsigned b) const
{
    return d < def_bit.size() && def_bit[d] != NO_BLOCK && b < reach_in.size() &&
           reach_in[b].test(def_bit[d]);
}

std::vector<simple_use> simple_defuse::uses_of(const simple_instr *def) const
{
    std::vector<simple_use> r;
    unsigned d = def_index(def);
    if (d != NO_BLOCK)
        for (unsigned u : def_uses[d])
            r.push_back(uses[u]);
    return r;
}

std::vector<simple_instr *> simple_defuse::defs_of(const simple_instr *s, unsigned k) const
{
    std::vector<simple_instr *> r;
    auto e = first_use_at.find(s);
    if (e == first_use_at.end())
        return r;
    for (unsigned u = e->second; u < uses.size() && uses[u].instr == s; u++)
        if (uses[u].src == k)
            for (unsigned d : use_defs[u])
                r.push_back(defs[d]);
    return r;
}

simple_defuse compute_defuse(const simple_cfg &g)
{
    simple_defuse du;
    /* Every followed register gets a number; pseudo registers also a
     * number among pseudo registers, for their entry bits. */
    std::unordered_map<const simple_reg *, unsigned> reg_no;
    std::vector<std::vector<unsigned>> defs_of_reg;  /* register -> its definitions */
    std::vector<unsigned> pseudo_no;                 /* register -> pseudo number or NO_BLOCK */
    unsigned npseudo = 0;
    auto number = [&](const simple_reg *r) {
        auto e = reg_no.emplace(r, (unsigned)defs_of_reg.size());
        if (e.second) {
            defs_of_reg.emplace_back();
            pseudo_no.push_back(r->kind == PSEUDO_REG ? npseudo++ : NO_BLOCK);
        }
        return e.first->second;
    };
    /* Definitions and uses in list order (blocks are in list order). */
    for (const simple_block &b : g.blocks)
        each_instr(b, [&](simple_instr *s) {
            for (unsigned k = 0, n = instr_num_srcs(s); k < n; k++)
                if (followed(instr_src(s, k))) {
                    number(instr_src(s, k));
                    du.first_use_at.emplace(s, (unsigned)du.uses.size());
                    du.uses.push_back(simple_use{s, k, instr_src(s, k)});
                }
            if (followed(instr_dst(s))) {
                unsigned d = (unsigned)du.defs.size();
                du.def_at.emplace(s, d);
                du.defs.push_back(s);
                unsigned r = number(instr_dst(s));
                defs_of_reg[r].push_back(d);
                if (pseudo_no[r] != NO_BLOCK) {
                    du.def_bit.push_back((unsigned)du.bit_def.size());
                    du.bit_def.push_back(d);
                } else {
                    du.def_bit.push_back(NO_BLOCK);
                }
            }
        });
    const unsigned nbitdefs = (unsigned)du.bit_def.size();
    const unsigned nbits = nbitdefs + npseudo;

    std::vector<simple_bitset> gen(g.size(), simple_bitset(nbits));
    std::vector<simple_bitset> kill(g.size(), simple_bitset(nbits));
    for (unsigned p = 0; p < npseudo; p++)
        gen[g.entry].set(nbitdefs + p);
    for (const simple_block &b : g.blocks)
        each_instr(b, [&](simple_instr *s) {
            if (!followed(instr_dst(s)))
                return;
            unsigned r = reg_no[instr_dst(s)];
            if (pseudo_no[r] == NO_BLOCK)
                return;
            for (unsigned o : defs_of_reg[r]) {
                gen[b.id].reset(du.def_bit[o]);
                kill[b.id].set(du.def_bit[o]);
            }
            kill[b.id].set(nbitdefs + pseudo_no[r]);
            gen[b.id].set(du.def_bit[du.def_at[s]]);
        });

    du.reach_in.assign(g.size(), simple_bitset(nbits));
    du.reach_out.assign(g.size(), simple_bitset(nbits));
    std::vector<unsigned> order = g.rpo;
    for (unsigned b = 0; b < g.size(); b++)
        if (!g.reachable(b))
            order.push_back(b);
    simple_bitset in(nbits), out(nbits);
    bool changed = true;
    while (changed) {
        changed = false;
        for (unsigned b : order) {
            in = simple_bitset(nbits);
            for (unsigned p : g.blocks[b].preds)
                in.unite(du.reach_out[p]);
            out.transfer(gen[b], in, kill[b]);
            du.reach_in[b] = in;
            if (out != du.reach_out[b]) {
                du.reach_out[b] = out;
                changed = true;
            }
        }
    }

    /* The chains: within a block the latest local definition wins;
     * before any, whatever reaches the block's start (nothing, for a
     * temporary). */
    du.use_defs.assign(du.uses.size(), {});
    du.from_entry.assign(du.uses.size(), 0);
    du.def_uses.assign(du.defs.size(), {});
    std::unordered_map<unsigned, unsigned> local;  /* register -> its latest definition here */
    unsigned u = 0;
    for (const simple_block &b : g.blocks) {
        local.clear();
        each_instr(b, [&](simple_instr *s) {
            for (; u < du.uses.size() && du.uses[u].instr == s; u++) {
                unsigned r = reg_no[du.uses[u].reg];
                auto l = local.find(r);
                if (l != local.end()) {
                    du.use_defs[u].push_back(l->second);
                } else if (pseudo_no[r] != NO_BLOCK) {
                    for (unsigned d : defs_of_reg[r])
                        if (du.reach_in[b.id].test(du.def_bit[d]))
                            du.use_defs[u].push_back(d);
                    du.from_entry[u] = du.reach_in[b.id].test(nbitdefs + pseudo_no[r]);
                }
                for (unsigned d : du.use_defs[u])
                    du.def_uses[d].push_back(u);
            }
            if (followed(instr_dst(s)))
                local[reg_no[instr_dst(s)]] = du.def_at[s];
        });
    }
    return du;
}
