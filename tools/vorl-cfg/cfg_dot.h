/* cfg_dot.h: a procedure's control-flow graph as Graphviz text.
 *
 * Each procedure is one cluster ("Procedure NAME") of a digraph: one box
 * per basic block holding its listing lines, an "entry" and an "exit"
 * ellipse, an edge per successor. A conditional branch labels its edges
 * "true" and "false", an mbr its table edges with their selector values
 * and "default". Back edges of natural loops are drawn apart: dashed, in
 * red, and left out of the ranking so that loops read top to bottom. With
 * dominators, a second cluster ("Dominators of NAME") holds the dominator
 * tree of the reachable blocks.
 *
 * Node names are stable, for tests and for people who post-process the
 * text: "pP_bB" for block B of the P-th procedure drawn (from 0), and
 * "pP_dB" for its node in the dominator tree.
 */
#ifndef TOOLS_VORL_CFG_CFG_DOT_H
#define TOOLS_VORL_CFG_CFG_DOT_H

#include <string>

#include "simple/simple.h"

/* The opening and closing lines of the digraph that holds the clusters. */
std::string dot_graph_begin();
std::string dot_graph_end();

/* The cluster(s) of one procedure; index numbers its node names. */
std::string dot_procedure(simple_instr *list, const char *proc_name, unsigned index,
                          bool dominators);

#endif /* TOOLS_VORL_CFG_CFG_DOT_H */
