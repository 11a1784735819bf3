/* cfg_dot.cc: Graphviz text of a procedure's graph (see cfg_dot.h). The
 * graph and the loops come from the simple form's analyses; the listing
 * lines from fprint_instr, with tabs expanded so that the columns line up
 * in a box (Graphviz has no tabs). */
#include "tools/vorl-cfg/cfg_dot.h"

#include <map>
#include <vector>

#include "simple/cfg.h"
#include "simple/check.h"
#include "simple/dominators.h"
#include "simple/loops.h"
#include "simple/operands.h"

namespace {

/* A text inside a double-quoted DOT string. */
std::string quoted(const std::string &s)
{
    // A backslash goes before each quote and backslash, so that a listing line holding "a\n"
    // reaches the picture as written instead of ending the DOT string or starting an escape.
    // Anything meant as a DOT escape must be added after this call.
    std::string q;
    for (char c : s) {
        if (c == '"' || c == '\\')
            q += '\\';
        q += c;
    }
    return q;
}

/* The listing line with its tabs expanded to stops of four. */
std::string printed(simple_instr *s)
{
    std::string line;
    for (char c : instr_listing_line(s)) {
        // The fill depends on the length so far: after 5 characters a tab adds 3 spaces to reach
        // column 8, and at column 4 it adds a full 4.
        if (c == '\t')
            line.append(4 - line.size() % 4, ' ');
        else
            line += c;
    }
    return line;
}

// Node names are global to the digraph, so the kind letter keeps block 3 of procedure 0 in the
// graph (p0_b3) apart from its dominator tree node (p0_d3).
std::string node(unsigned proc, char kind, unsigned block)
{
    return "p" + std::to_string(proc) + "_" + kind + std::to_string(block);
}

/* The label of each successor edge of b: which way a branch goes, or the
 * selector values of an mbr's table. */
std::map<unsigned, std::string> edge_labels(const simple_cfg &g, const simple_block &b)
{
    std::map<unsigned, std::string> labels;
    const simple_instr *last = b.last;
    if (last == nullptr)
        return labels;
    auto add = [&](unsigned to, const std::string &text) {
        if (to == NO_BLOCK)
            return;
        // Several ways to one successor share one label: an mbr with offset 5 whose default and
        // table entries 0 and 2 reach the same block gives "default,5,7".
        std::string &l = labels[to];
        l += (l.empty() ? "" : ",") + text;
    };
    if (last->opcode == BTRUE_OP || last->opcode == BFALSE_OP) {
        // BFALSE_OP jumps when its condition is false, so its target edge gets "false" and the
        // fall-through "true".
        bool on_true = last->opcode == BTRUE_OP;
        add(g.block_of_label(last->u.bj.target), on_true ? "true" : "false");
        // The fall-through is taken to be the next block by number, and the exit block never gets
        // this label.
        if (b.id + 1 < g.exit)
            add(b.id + 1, on_true ? "false" : "true");
    } else if (last->opcode == MBR_OP) {
        add(g.block_of_label(last->u.mbr.deflab), "default");
        // The sum is made in signed long, so an offset of -2 counts -2, -1, 0 and does not wrap.
        for (unsigned k = 0; k < last->u.mbr.ntargets; k++)
            add(g.block_of_label(last->u.mbr.targets[k]),
                std::to_string((long)last->u.mbr.offset + (long)k));
    }
    return labels;
}

} // namespace

std::string dot_graph_begin()
{
    return "digraph cfg {\n"
           "  node [shape=box, fontname=\"monospace\", fontsize=10];\n"
           "  edge [fontname=\"monospace\", fontsize=9];\n";
}

std::string dot_graph_end()
{
    return "}\n";
}

std::string dot_procedure(simple_instr *list, const char *proc_name, unsigned index,
                          bool dominators)
{
    simple_cfg g = build_cfg(list);
    simple_dominators d = compute_dominators(g);
    simple_loops loops = find_loops(g, d);
    std::string out;
    out += "  subgraph cluster_p" + std::to_string(index) + " {\n";
    out += "    label=\"Procedure " + quoted(proc_name) + "\";\n";
    for (const simple_block &b : g.blocks) {
        std::string n = node(index, 'b', b.id);
        if (b.id == g.entry || b.id == g.exit) {
            out += "    " + n + " [shape=ellipse, label=\"" +
                   (b.id == g.entry ? "entry" : "exit") + "\"];\n";
            continue;
        }
        std::string label = "B" + std::to_string(b.id) + "\\l";
        // The instructions of all blocks are linked through next, so the walk must stop at b.last
        // or it would run on into the following block.
        for (simple_instr *s = b.first; s != nullptr; s = s == b.last ? nullptr : s->next)
            label += quoted(printed(s)) + "\\l";
        out += "    " + n + " [label=\"" + label + "\"" +
               (g.reachable(b.id) ? "" : ", style=dashed") + "];\n";
    }
    for (const simple_block &b : g.blocks) {
        std::map<unsigned, std::string> labels = edge_labels(g, b);
        for (unsigned s : b.succs) {
            std::vector<std::string> attrs;
            // Testing with count first leaves edges without a label bare, where labels[s] alone
            // would insert an empty one.
            if (labels.count(s))
                attrs.push_back("label=\"" + labels[s] + "\"");
            if (loops.is_back_edge(b.id, s)) {
                attrs.push_back("color=red");
                attrs.push_back("style=dashed");
                // Without this the edge would take part in the ranking and could pull the loop
                // head below its body.
                attrs.push_back("constraint=false");
            }
            out += "    " + node(index, 'b', b.id) + " -> " + node(index, 'b', s);
            if (!attrs.empty()) {
                out += " [";
                for (size_t k = 0; k < attrs.size(); k++)
                    out += (k ? ", " : "") + attrs[k];
                out += "]";
            }
            out += ";\n";
        }
    }
    out += "  }\n";
    if (!dominators)
        return out;
    out += "  subgraph cluster_p" + std::to_string(index) + "_dom {\n";
    out += "    label=\"Dominators of " + quoted(proc_name) + "\";\n";
    out += "    node [shape=ellipse];\n";
    // Nodes are declared before the edges, since a node first met in an edge would fall outside
    // this labelling.
    for (unsigned b : g.rpo)
        out += "    " + node(index, 'd', b) + " [label=\"" +
               (b == g.entry ? std::string("entry")
                             : b == g.exit ? std::string("exit") : "B" + std::to_string(b)) +
               "\"];\n";
    for (unsigned b = 0; b < g.size(); b++)
        for (unsigned c : d.children[b])
            out += "    " + node(index, 'd', b) + " -> " + node(index, 'd', c) + ";\n";
    out += "  }\n";
    return out;
}
