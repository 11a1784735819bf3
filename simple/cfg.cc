/* cfg.cc: splitting a simple list into blocks and linking them (see
 * cfg.h). Linear in the list: one walk to split and place labels, one over
 * the blocks for edges, and an iterative depth-first walk for the order
 * (recursion would follow the longest path of a long procedure on the
 * stack). */
#include "simple/cfg.h"

#include "simple/operands.h"

unsigned simple_cfg::block_of(const simple_instr *s) const
{
    auto e = instr_block.find(s);
    return e != instr_block.end() ? e->second : NO_BLOCK;
}

unsigned simple_cfg::block_of_label(const simple_sym *label) const
{
    auto e = label_block.find(label);
    return e != label_block.end() ? e->second : NO_BLOCK;
}

static simple_block empty_block(unsigned id)
{
    return simple_block{id, nullptr, nullptr, 0, {}, {}};
}

static void split_blocks(simple_cfg &g, simple_instr *list)
{
    g.blocks.push_back(empty_block(0));
    /* sized once: rehashing a large procedure's table costs more than the walk */
    size_t n = 0;
    for (simple_instr *s = list; s != nullptr; s = s->next)
        n++;
    g.instr_block.reserve(n);
    bool start = true;
    for (simple_instr *s = list; s != nullptr; s = s->next) {
        if (start || s->opcode == LABEL_OP) {
            /* a label right after a block's end starts only one block */
            g.blocks.push_back(empty_block((unsigned)g.blocks.size()));
            g.blocks.back().first = s;
            start = false;
        }
        simple_block &b = g.blocks.back();
        b.last = s;
        b.length++;
        g.instr_block.emplace(s, b.id);
        if (s->opcode == LABEL_OP && s->u.label.lab != nullptr)
            g.label_block.emplace(s->u.label.lab, b.id);
        if (instr_ends_block(s))
            start = true;
    }
    g.entry = 0;
    g.exit = (unsigned)g.blocks.size();
    g.blocks.push_back(empty_block(g.exit));
}

static void link_blocks(simple_cfg &g)
{
    std::vector<unsigned> seen(g.size(), NO_BLOCK);  /* last block that added it */
    auto add = [&](unsigned from, unsigned to) {
        if (to == NO_BLOCK || seen[to] == from)
            return;
        seen[to] = from;
        g.blocks[from].succs.push_back(to);
    };
    add(g.entry, 1);
    for (unsigned b = 1; b < g.exit; b++) {
        const simple_instr *last = g.blocks[b].last;
        for (unsigned k = 0, n = instr_num_targets(last); k < n; k++)
            add(b, g.block_of_label(instr_target(last, k)));
        if (last->opcode == RET_OP)
            add(b, g.exit);
        else if (instr_falls_through(last))
            add(b, b + 1);
    }
    for (unsigned b = 0; b < g.size(); b++)
        for (unsigned s : g.blocks[b].succs)
            g.blocks[s].preds.push_back(b);
}

static void order_blocks(simple_cfg &g)
{
    std::vector<unsigned> post;
    std::vector<char> visited(g.size(), 0);
    /* (block, index of the next successor to visit) */
    std::vector<std::pair<unsigned, unsigned>> stack;
    stack.emplace_back(g.entry, 0);
    visited[g.entry] = 1;
    while (!stack.empty()) {
        auto &top = stack.back();
        const std::vector<unsigned> &succs = g.blocks[top.first].succs;
        if (top.second < succs.size()) {
            unsigned s = succs[top.second++];
            if (!visited[s]) {
                visited[s] = 1;
                stack.emplace_back(s, 0);
            }
        } else {
            post.push_back(top.first);
            stack.pop_back();
        }
    }
    g.rpo.assign(post.rbegin(), post.rend());
    g.rpo_index.assign(g.size(), NO_BLOCK);
    for (unsigned k = 0; k < g.rpo.size(); k++)
        g.rpo_index[g.rpo[k]] = k;
}

simple_cfg build_cfg(simple_instr *list)
{
    simple_cfg g;
    split_blocks(g, list);
    link_blocks(g);
    order_blocks(g);
    return g;
}
