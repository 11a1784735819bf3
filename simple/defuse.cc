/* defuse.cc: reaching definitions and their chains (see defuse.h).
 *
 * The bit sets have one bit per definition and, after those, one per
 * register for "the value it had on entry": the entry block generates
 * those, and every definition of a register kills the register's other
 * bits. Linking a use looks only at the definitions of its own register,
 * so the chains cost the number of definitions per register, not the
 * number of definitions in the procedure.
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
    std::unordered_map<const simple_reg *, unsigned> reg_no;
    std::vector<std::vector<unsigned>> defs_of_reg;
    auto number = [&](const simple_reg *r) {
        auto e = reg_no.emplace(r, (unsigned)defs_of_reg.size());
        if (e.second)
            defs_of_reg.emplace_back();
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
                defs_of_reg[number(instr_dst(s))].push_back(d);
            }
        });
    const unsigned ndefs = (unsigned)du.defs.size();
    const unsigned nbits = ndefs + (unsigned)defs_of_reg.size();
    auto entry_bit = [&](unsigned reg) { return ndefs + reg; };

    std::vector<simple_bitset> gen(g.size(), simple_bitset(nbits));
    std::vector<simple_bitset> kill(g.size(), simple_bitset(nbits));
    for (unsigned r = 0; r < defs_of_reg.size(); r++)
        gen[g.entry].set(entry_bit(r));
    for (const simple_block &b : g.blocks)
        each_instr(b, [&](simple_instr *s) {
            if (!followed(instr_dst(s)))
                return;
            unsigned d = du.def_at[s];
            unsigned r = reg_no[instr_dst(s)];
            for (unsigned o : defs_of_reg[r]) {
                gen[b.id].reset(o);
                kill[b.id].set(o);
            }
            kill[b.id].set(entry_bit(r));
            gen[b.id].set(d);
        });

    du.reach_in.assign(g.size(), simple_bitset(nbits));
    du.reach_out.assign(g.size(), simple_bitset(nbits));
    std::vector<unsigned> order = g.rpo;
    for (unsigned b = 0; b < g.size(); b++)
        if (!g.reachable(b))
            order.push_back(b);
    bool changed = true;
    while (changed) {
        changed = false;
        for (unsigned b : order) {
            simple_bitset in(nbits);
            for (unsigned p : g.blocks[b].preds)
                in.unite(du.reach_out[p]);
            du.reach_in[b] = in;
            simple_bitset out(nbits);
            out.transfer(gen[b], in, kill[b]);
            if (out != du.reach_out[b]) {
                du.reach_out[b] = out;
                changed = true;
            }
        }
    }

    /* The chains: within a block the latest local definition wins;
     * before any, whatever reaches the block's start. */
    du.use_defs.assign(du.uses.size(), {});
    du.from_entry.assign(du.uses.size(), 0);
    du.def_uses.assign(ndefs, {});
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
                } else {
                    for (unsigned d : defs_of_reg[r])
                        if (du.reach_in[b.id].test(d))
                            du.use_defs[u].push_back(d);
                    du.from_entry[u] = du.reach_in[b.id].test(entry_bit(r));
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
