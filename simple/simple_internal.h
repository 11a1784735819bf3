/* simple_internal.h: state shared by the simple form's conversions and the
 * driver, but not by hooks: the interned names of the four annotations that
 * attach simple records to VORL objects. */
#ifndef SIMPLE_SIMPLE_INTERNAL_H
#define SIMPLE_SIMPLE_INTERNAL_H

#include <string>

/* "simple_reg": a list of one integer, the register number (written to
 * files); "simple_machine_reg", "simple_sym", "simple_type": raw pointers
 * to in-memory simple records (never written). */
extern char *k_simple_reg;
extern char *k_simple_machine_reg;
extern char *k_simple_sym;
extern char *k_simple_type;

/* Interns the four names; only "simple_reg" is registered, for output. */
void init_simple_annotes();

/* The lowering's errors (simplify.cc, convert.cc) end ", in procedure P"
 * for the procedure being lowered or whose list a pass is building, as the
 * raising's do; errors over the file's globals name none. */
[[noreturn]] void lowering_fault(const std::string &msg, const char *file, int line);
#define lower_error(msg) lowering_fault((msg), __FILE__, __LINE__)

class var_sym;

/* The root of v's variable tree, whose spill and register properties every
 * variable of the tree shares. Found in amortised constant time: trees
 * read from a file may be as deep as the file is long, and asking each
 * variable's own accessors walks the whole chain every time. The roots
 * are remembered until forget_var_roots, which every conversion calls
 * first, since variables come and go between procedures. */
var_sym *var_root(var_sym *v);
void forget_var_roots();

#endif /* SIMPLE_SIMPLE_INTERNAL_H */
