/* callbyref.h: conversion of call-by-reference parameters.
 *
 * In files a parameter passed by reference is a pointer variable whose type
 * carries the "call_by_ref" annotation, and the body goes through the
 * pointer. In the reference form the parameter's type is the
 * call-by-reference modifier of the referenced type and the body uses the
 * parameter like the object itself. Procedure bodies are converted to the
 * reference form on request after reading and always back before writing.
 */
#ifndef VORL_CALLBYREF_H
#define VORL_CALLBYREF_H

#include "vorl/misc.h"
#include "vorl/immed.h"
#include "vorl/operand.h"

class annote;
class proc_sym;
class type_node;

/* Pointer form to reference form, on the flat body of ps. */
void make_ref_params(proc_sym *ps);
/* Reference form back to pointer form; nothing when no parameter is in
 * reference form. */
void undo_ref_params(proc_sym *ps);

/* r is a variable whose root ancestor has a call-by-reference type. */
boolean is_call_by_ref_var(operand r);
/* t without its call-by-reference modifier; other modifiers are rebuilt
 * around the result and installed where t lives. */
type_node *unqual_cbr(type_node *t);

/* The pointer value that stands for the address of the place k names
 * (inside a reference parameter), typed result_type: the parameter itself,
 * a conversion of it, or the parameter plus a constant byte offset. The
 * field annotation, when given, goes on the instruction made (the caller
 * gives it up). Used while undoing, when the parameter still has its
 * call-by-reference type. */
operand cbr_immed_to_addr(immed k, type_node *result_type, annote *field_annote);
/* The address of the reference variable the_op names, as a pointer to its
 * referenced type. */
operand cbr_op_to_addr(operand the_op);

#endif /* VORL_CALLBYREF_H */
