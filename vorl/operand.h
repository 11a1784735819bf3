/* operand.h: where an instruction takes a value from or puts its result.
 *
 * An operand names nothing, a variable, or an instruction whose value it
 * takes. It is a one-word value: copied freely, held by value inside
 * instructions, tree nodes, immediates and operand lists, never allocating
 * and never doing work on destruction. It owns nothing: the instruction named
 * by an expression operand belongs to the instruction that holds the operand.
 *
 * An instruction operand has two readings: an expression (the named
 * instruction is a sub-expression of the user and sits in no node of its
 * own) and a flat-list reference (the named instruction is the top of its
 * own tree_instr, earlier in the same list). `is_expr` tells them apart.
 *
 * This header stays light (misc.h, the list templates and forward
 * declarations), because the immediate value keeps an `operand_dataonly`
 * in its union. The operations that need other classes live in operand.cc.
 */
#ifndef VORL_OPERAND_H
#define VORL_OPERAND_H

#include <cstdint>
#include <cstdio>

#include "vorl/misc.h"
#include "vorl/dlist.h"

class var_sym;
class instruction;
class type_node;
class in_stream;
class out_stream;
class base_symtab;
class tree_node;
class replacements;

enum operand_kinds : uint32_t {
    OPER_NULL = 0,
    OPER_SYM = 1,
    OPER_INSTR = 2
};

/* When set, instruction operands read from a file name placeholder
 * instructions instead of being resolved (raw-symbol mode). FALSE at start. */
extern boolean _vorl_raw_syms;

/* A placeholder of raw-symbol mode belongs to the instruction whose source
 * names it: destroying that user destroys the placeholder and the free node
 * that gives it a parent. One taken out of its user is the caller's, to be
 * destroyed with its node (`delete ph->parent()`). */
boolean is_raw_placeholder(instruction *i);
/* Destroys a placeholder and its node. */
void free_raw_placeholder(instruction *i);
/* Forgets an instruction being destroyed, if it is a placeholder. */
void forget_raw_placeholder(instruction *i);
/* How many placeholders exist now. */
unsigned raw_placeholder_count();

/* The data and the read-only queries. No constructor or destructor of its
 * own, so that it may be a member of a union. */
/* The kind sits in the two low bits of the pointer: variables and
 * instructions are objects aligned to at least 8 bytes, and an operand is
 * held three or more times in most instructions, so one word in place of
 * two is a quarter of an instruction's size. */
class operand_dataonly {
protected:
    static const uintptr_t kind_mask = 3;
    uintptr_t bits;    /* pointer | kind; 0 for the null operand. The
                          pointer is not owned. */

    void set(operand_kinds k, const void *p)
    {
        bits = reinterpret_cast<uintptr_t>(p) | k;
    }
    void *pointer() const
    {
        return reinterpret_cast<void *>(bits & ~kind_mask);
    }

public:
    operand_kinds kind() const
    {
        return static_cast<operand_kinds>(bits & kind_mask);
    }
    boolean is_null() const { return kind() == OPER_NULL; }
    boolean is_symbol() const { return kind() == OPER_SYM; }
    boolean is_instr() const { return kind() == OPER_INSTR; }

    var_sym *symbol() const
    {
        vorl_assert_message(is_symbol(), ("operand::sym - wrong kind"));
        return static_cast<var_sym *>(pointer());
    }
    instruction *instr() const
    {
        vorl_assert_message(is_instr(), ("operand::instr - wrong kind"));
        return static_cast<instruction *>(pointer());
    }

    /* TRUE for an instruction operand whose instruction is a sub-expression
     * (no parent tree_instr, or a parent that holds another instruction). */
    boolean is_expr() const;

    /* Same kind and same pointer; the null operand's pointer is null. */
    boolean operator==(const operand_dataonly &r) const
    {
        return bits == r.bits;
    }
    boolean operator!=(const operand_dataonly &r) const
    {
        return !(*this == r);
    }
};

class operand : public operand_dataonly {
public:
    operand() { bits = 0; }
    operand(var_sym *s) { set(OPER_SYM, s); }
    operand(instruction *in) { set(OPER_INSTR, in); }
    operand(const operand_dataonly &o) : operand_dataonly(o) {}
    /* Reads an operand record. t is the last tree node already read into
     * the list being built (null if none); instruction operands are found
     * by number in the unbroken run of tree_instr nodes that ends at t. */
    operand(in_stream *is, base_symtab *syms, tree_node *t);

    operand &operator=(const operand_dataonly &o)
    {
        operand_dataonly::operator=(o);
        return *this;
    }

    /* These never touch the named instruction's links; linking is the
     * business of the instructions' source setters. */
    void set_null() { bits = 0; }
    void set_symbol(var_sym *s) { set(OPER_SYM, s); }
    void set_instr(instruction *in) { set(OPER_INSTR, in); }

    /* The unqualified variable type, the instruction's result type, or
     * type_void for a null operand. */
    type_node *type() const;
    /* TRUE for an instruction operand naming an io_ldc of an integer; the
     * integer goes to *c when c is given. */
    boolean is_const_int(int *c) const;
    /* Detaches the named instruction from its user (instruction::remove);
     * nothing for other kinds. */
    void remove();

    /* OPERAND: [kind byte 0|1|2][symbol id, kind 1][instr number, kind 2] */
    void write(out_stream *os) const;

    /* One token: "<nullop>", the variable, or "nd#N" (the number of i itself
     * when this operand is i's destination). */
    void print(instruction *i, FILE *fp) const;
    /* A whole sub-expression for an expression operand, else one token. */
    void print(FILE *fp) const;
    void print_source(FILE *fp) const { print(fp); }

    operand clone(base_symtab *dst_scope) const;
    operand clone_helper(replacements *r, boolean no_copy = FALSE) const;
    void find_exposed_refs(base_symtab *dst_scope, replacements *r) const;
};

/* Operands held by value; lookup compares with operator==. */
DECLARE_DLIST_CLASS(operand_list, operand)

#endif /* VORL_OPERAND_H */
