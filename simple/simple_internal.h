/* simple_internal.h: state shared by the simple form's conversions and the
 * driver, but not by hooks: the interned names of the four annotations that
 * attach simple records to VORL objects. */
#ifndef SIMPLE_SIMPLE_INTERNAL_H
#define SIMPLE_SIMPLE_INTERNAL_H

/* "simple_reg": a list of one integer, the register number (written to
 * files); "simple_machine_reg", "simple_sym", "simple_type": raw pointers
 * to in-memory simple records (never written). */
extern char *k_simple_reg;
extern char *k_simple_machine_reg;
extern char *k_simple_sym;
extern char *k_simple_type;

#endif /* SIMPLE_SIMPLE_INTERNAL_H */
