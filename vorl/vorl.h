/* vorl.h: the umbrella header of the VORL library. Including it gives the
 * whole library: containers, strings, diagnostics, streams, annotated
 * objects, immediates, types, symbols, symbol tables, code and files. The
 * headers are listed in layering order, each relying only on those above. */
#ifndef VORL_VORL_H
#define VORL_VORL_H

#include "vorl/misc.h"
#include "vorl/operand.h"
#include "vorl/annote.h"
#include "vorl/vorlobj.h"
#include "vorl/aman.h"
#include "vorl/opcodes.h"

#endif /* VORL_VORL_H */
