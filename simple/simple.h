/* simple.h: the simple form, the flat three-address view of one procedure.
 *
 * A procedure in simple form is a doubly linked list of small fixed-shape
 * instruction records whose operands are numbered registers, symbols and
 * constants: no expression trees, no structured control flow. These are
 * plain records with no methods (only their own allocation functions, so
 * that the many records of a procedure come from a store rather than the
 * general heap); a pass (the do_procedure hook) can be written against
 * this header alone, without the VORL classes. The records
 * are attached to VORL objects through four annotations (simple_reg,
 * simple_machine_reg, simple_sym, simple_type); the conversions to and from
 * VORL bodies live in the other headers of this folder.
 *
 * Ownership: a list and its call arguments and branch targets belong to
 * whoever holds the list (the hook, then the raising, which frees every
 * record with free_instr). Registers are shared, never copied: they belong
 * to the register table. simple_sym and simple_type records of VORL symbols
 * and types belong to the annotation that attaches them.
 */
#ifndef SIMPLE_SIMPLE_H
#define SIMPLE_SIMPLE_H

#include <cstddef>
#include <cstdio>

typedef enum simple_type_base_enum {
    VOID_TYPE = 0,
    SIGNED_TYPE = 1,
    UNSIGNED_TYPE = 2,
    FLOAT_TYPE = 3,
    ADDRESS_TYPE = 4,
    RECORD_TYPE = 5
} simple_type_base;

typedef enum sym_kind_enum {
    VAR_SYM = 0,
    LABEL_SYM = 1,
    PROC_SYM = 2
} sym_kind;

typedef enum reg_kind_enum {
    PSEUDO_REG = 0,   /* a VORL variable, or a new variable made by a pass */
    TEMP_REG = 1,     /* one expression value: defined once, used once */
    MACHINE_REG = 2   /* a register of the target machine */
} reg_kind;

typedef enum immed_type_enum {
    IMMED_INT = 0,
    IMMED_FLOAT = 1,
    IMMED_SYMBOL = 2
} immed_type;

typedef enum simple_op_enum {
#define SIMPLE_OP(op, name, format, vorl_op) op,
#include "simple/simple_ops.h"
#undef SIMPLE_OP
    LAST_OP           /* no opcode: what an untranslatable VORL opcode maps to */
} simple_op;

typedef enum simple_format_enum {
    BASE_FORM = 0,
    BJ_FORM = 1,
    LDC_FORM = 2,
    CALL_FORM = 3,
    MBR_FORM = 4,
    LABEL_FORM = 5
} simple_format;

/* One per VORL type that has a simple equivalent. */
typedef struct simple_type_struct {
    simple_type_base base;
    int len;                    /* size of the VORL type in bits */
    void *vorl_type;            /* the type_node it stands for (not owned) */
} simple_type;

/* One per VORL symbol, and one per generated register name. */
typedef struct simple_sym_struct {
    sym_kind kind;
    char *name;                 /* interned for VORL symbols; owned for
                                   "_preg%d"-style register names */
    struct simple_type_struct *type;
    void *vorl_sym;             /* the sym_node, or null (not owned) */

    /* `new simple_sym` and `delete` draw on the simple form's record
     * store: one procedure makes one per temporary. */
    static void *operator new(size_t size);
    static void operator delete(void *p, size_t size);
} simple_sym;

typedef struct simple_reg_struct {
    reg_kind kind;
    int num;                    /* unique among one procedure's pseudo and
                                   temporary registers, from 1 */
    simple_sym *var;            /* the register's symbol record */

    static void *operator new(size_t size);
    static void operator delete(void *p, size_t size);
} simple_reg;

typedef struct simple_immed_struct {
    immed_type format;
    union {
        long ival;              /* IMMED_INT: the whole value in a type
                                   wider than 32 bits; 32 bits (with the
                                   same bits: 4294967295 is -1) otherwise */
        double fval;            /* IMMED_FLOAT */
        struct {                /* IMMED_SYMBOL: &symbol + offset */
            simple_sym *symbol;
            int offset;
        } s;
    } u;
} simple_immed;

typedef struct simple_instr_struct {
    simple_op opcode;
    simple_type *type;          /* the result type */
    struct simple_instr_struct *next, *prev;
    union {
        struct {                /* BASE_FORM */
            simple_reg *dst, *src1, *src2;
        } base;
        struct {                /* BJ_FORM; src is null for JMP_OP */
            simple_sym *target;
            simple_reg *src;
        } bj;
        struct {                /* LDC_FORM */
            simple_reg *dst;
            simple_immed value;
        } ldc;
        struct {                /* CALL_FORM; dst null when unused */
            simple_reg *dst;
            simple_reg *proc;
            unsigned nargs;
            simple_reg **args;  /* owned: nargs entries */
        } call;
        struct {                /* MBR_FORM */
            simple_reg *src;
            int offset;         /* selector value of targets[0] */
            simple_sym *deflab;
            unsigned ntargets;
            simple_sym **targets;  /* owned: ntargets entries */
        } mbr;
        struct {                /* LABEL_FORM */
            simple_sym *lab;
        } label;
    } u;

    /* `new simple_instr` (and new_instr) take a record from the store,
     * `delete` (and free_instr) give it back. Records elsewhere (on the
     * stack, in arrays) are just as valid; they are only never deleted. */
    static void *operator new(size_t size);
    static void operator delete(void *p, size_t size);
} simple_instr;

/* The seven global simple types, set when the global tables are converted. */
extern simple_type *simple_type_void;
extern simple_type *simple_type_char;
extern simple_type *simple_type_signed;
extern simple_type *simple_type_unsigned;
extern simple_type *simple_type_float;
extern simple_type *simple_type_double;
extern simple_type *simple_type_address;

extern "C" {

/* Opcode table lookups; an opcode above LABEL_OP is the error "unknown opcode". */
const char *simple_op_name(simple_op o);
simple_format_enum simple_op_format(simple_op o);

/* List services for hooks. */
simple_instr *new_instr(simple_op op, simple_type *t);
void free_instr(simple_instr *s);
simple_reg *new_register(simple_type *t, reg_kind knd);
simple_sym *new_label(void);
simple_type *get_ptr_type(simple_type *t);
/* The integer type of len bits (1 to 64), signed or unsigned: an existing
 * one of the program's global types, or a new one installed there. */
simple_type *get_int_type(int len, int is_signed);

/* The listing printer: one line per instruction, in the fixed format. */
void fprint_instr(FILE *fd, simple_instr *s);
void fprint_reg(FILE *fd, simple_reg *r);
void fprint_type(FILE *fd, simple_type *t);
void fprint_immed(FILE *fd, simple_immed *v);

/* Simple-form diagnostics: "Error: %s (%s:%d)" and exit status -1, or
 * "Warning: %s (%s:%d)" and continue. */
[[noreturn]] void _simple_error(const char *msg, const char *file, int line);
void _simple_warning(const char *msg, const char *file, int line);

/* The per-procedure hook a pass supplies. */
simple_instr *do_procedure(simple_instr *inlist, char *proc_name);

} /* extern "C" */

#define simple_error(msg) _simple_error((msg), __FILE__, __LINE__)
#define simple_warning(msg) _simple_warning((msg), __FILE__, __LINE__)

#endif /* SIMPLE_SIMPLE_H */
