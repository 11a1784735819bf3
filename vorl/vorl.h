/* vorl.h: the umbrella header of the VORL library. Including it gives the
 * whole library: containers, strings, diagnostics, streams, annotated
 * objects, immediates, types, symbols, symbol tables, code and files. The
 * headers are listed in layering order, each relying only on those above. */
#ifndef VORL_VORL_H
#define VORL_VORL_H

#include "vorl/misc.h"
#include "vorl/lib_ver.h"
#include "vorl/machine_dependent.h"
#include "vorl/cmdparse.h"
#include "vorl/glist.h"
#include "vorl/dlist.h"
#include "vorl/mtflist.h"
#include "vorl/alist.h"
#include "vorl/stringtable.h"
#include "vorl/string_index.h"
#include "vorl/ptr_index.h"
#include "vorl/tree_string_index.h"
#include "vorl/ts_ptr_index.h"
#include "vorl/initvorl.h"
#include "vorl/vorlstreams.h"
#include "vorl/output_file.h"
#include "vorl/operand.h"
#include "vorl/immed.h"
#include "vorl/annote.h"
#include "vorl/vorlobj.h"
#include "vorl/aman.h"
#include "vorl/types.h"
#include "vorl/symbols.h"
#include "vorl/vardef.h"
#include "vorl/symaddr.h"
#include "vorl/symtab.h"
#include "vorl/opcodes.h"
#include "vorl/instruction.h"

#include "vorl/trees.h"
#include "vorl/fileset.h"

#endif /* VORL_VORL_H */
