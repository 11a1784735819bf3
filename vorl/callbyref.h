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

class proc_sym;

/* Pointer form to reference form, on the flat body of ps. */
void make_ref_params(proc_sym *ps);
/* Reference form back to pointer form; nothing when no parameter is in
 * reference form. */
void undo_ref_params(proc_sym *ps);

#endif /* VORL_CALLBYREF_H */
