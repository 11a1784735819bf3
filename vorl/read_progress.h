/* read_progress.h: the objects that the readers of procedure bodies have
 * begun to build and not yet handed to an owner.
 *
 * A reading constructor builds its object from the file, and the caller
 * links it into the tree only once it is whole. An error that jumps to the
 * library's hook (_vorl_longjmp_env) in between leaves the object, and all
 * that it holds already (the nodes of a list, the lists of a node), owned
 * by nothing. So each reader notes the object it begins and lets go of it
 * when the object is whole; the jump destroys what is still noted,
 * innermost first.
 */
#ifndef VORL_READ_PROGRESS_H
#define VORL_READ_PROGRESS_H

class instruction;
class tree_node;
class tree_node_list;
class annote;
class immed_list;

/* Notes an object whose reading begins. Each of its members must hold a
 * value its destructor accepts (a null list, no sources yet) by then. */
void begin_reading(instruction *i);
void begin_reading(tree_node *t);
void begin_reading(tree_node_list *l);
void begin_reading(annote *an);
void begin_reading(immed_list *il);
/* Lets go of the object, which must be noted: it is whole, and owned or
 * about to be. */
void end_reading(instruction *i);
void end_reading(tree_node *t);
void end_reading(tree_node_list *l);
void end_reading(annote *an);
void end_reading(immed_list *il);
/* An instruction's destructor lets go of it if it is noted: a reader may
 * keep an instruction it read (a table's marks) until it destroys it. */
void forget_reading(instruction *i);

#endif /* VORL_READ_PROGRESS_H */
