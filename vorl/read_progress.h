/* read_progress.h: the objects that the readers of procedure bodies have
 * begun to build and not yet handed to an owner.
 *
 * A reading constructor builds its object from the file, and the caller
 * links it into the tree only once it is whole. An error that jumps to the
 * library's hook (_vorl_longjmp_env) in between leaves the object, and all
 * that it holds already (the nodes of a list, the lists of a node), owned
 * by nothing. So each reader notes the object it begins and lets go of it
 * when the object is whole; the jump destroys what is still noted,
 * innermost first. Notes begin and end in nested order.
 */
#ifndef VORL_READ_PROGRESS_H
#define VORL_READ_PROGRESS_H

class instruction;
class tree_node;
class tree_node_list;

/* Notes an object whose reading begins. Each of its members must hold a
 * value its destructor accepts (a null list, no sources yet) by then. */
void begin_reading(instruction *i);
void begin_reading(tree_node *t);
void begin_reading(tree_node_list *l);
/* Lets go of the innermost noted object, which must be the one given. */
void end_reading(instruction *i);
void end_reading(tree_node *t);
void end_reading(tree_node_list *l);

#endif /* VORL_READ_PROGRESS_H */
