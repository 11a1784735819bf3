/* regmap.h: the register map of one procedure, and the machine registers.
 *
 * Every register operand of the simple form is a shared simple_reg record.
 * reg_map finds the record of a pseudo or temporary register by its number
 * and hands out new numbers; it owns the records entered into it and
 * deletes them in empty(). Machine registers are kept apart, in four fixed
 * classes that live for the whole run (all empty in this configuration).
 *
 * The map was laid out as a fixed number of hash buckets of association
 * lists; a procedure with a hundred thousand temporaries would then walk a
 * thousand list elements per lookup. It keeps the same interface and
 * numbering behaviour, but finds registers in constant time: numbers below
 * a bound that grows with use go to a dense array, others to a hash table.
 */
#ifndef SIMPLE_REGMAP_H
#define SIMPLE_REGMAP_H

#include <unordered_map>
#include <vector>

#include "simple/simple.h"
#include "vorl/misc.h"

class reg_map {
    int size;                              /* buckets asked for; the dense array
                                              starts with as many slots */
    std::vector<simple_reg *> dense;       /* owned records, by number */
    std::unordered_map<int, simple_reg *> sparse;  /* owned: numbers beyond dense */
    size_t entered;                        /* registers entered since empty() */
    int nxt;                               /* next number next_num hands out */

    simple_reg **slot(int r, boolean grow);
    void adopt_sparse();

public:
    explicit reg_map(int sz);
    ~reg_map();
    reg_map(const reg_map &) = delete;
    reg_map &operator=(const reg_map &) = delete;

    int next_num() { return nxt++; }
    /* Number r is taken by a register entered later: next_num continues
     * above it. */
    void reserve(int r)
    {
        if (r >= nxt)
            nxt = r + 1;
    }
    /* Enters reg under r (the map takes ownership); a number already
     * present is the error "duplicate register in register table". */
    void set_reg(int r, simple_reg *reg);
    simple_reg *get_reg(int r);
    /* Deletes every register record and restarts numbering at 1. */
    void empty();
};

/* Machine registers: four classes (0 callee-saved general, 1 caller-saved
 * general, 2 callee-saved floating point, 3 caller-saved floating point). */
extern int num_machine_regs[4];
extern simple_reg **machine_regs[4];
extern int callee_gpr_regs[];
extern int caller_gpr_regs[];
extern int callee_fpr_regs[];
extern int caller_fpr_regs[];

void init_machine_regs();
void assign_reg_nums(int reg_type, int *regs, simple_type *t);

#endif /* SIMPLE_REGMAP_H */
