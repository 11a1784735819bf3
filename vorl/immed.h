/* immed.h: immediate values, the one small tagged value of the IR.
 *
 * An `immed` holds an integer, a string, a floating-point number, a symbol
 * address, a type, an operand or an instruction; integers and floats that
 * the machine types cannot hold are kept as their decimal text. Immediates
 * are the constants of load-constant instructions, the data of annotations
 * and the fields of every record into which tables, symbols and types are
 * turned for writing. The kind's character is also its tag in files.
 *
 * Relies on operand.h and symaddr.h for the two value members of the union
 * (both plain data), on the string table for interning, and on the stream
 * primitives for the record. Guarantees: an immediate owns nothing (texts
 * belong to `lexicon`, symbols and types to their tables); an `immed_list`
 * owns the instructions its `im_instr` and expression-operand immediates
 * refer to, and deletes them with itself.
 */
#ifndef VORL_IMMED_H
#define VORL_IMMED_H

#include <cstdio>

#include "vorl/misc.h"
#include "vorl/dlist.h"
#include "vorl/operand.h"
#include "vorl/symaddr.h"

class sym_node;
class type_node;
class instruction;
class in_stream;
class out_stream;
class base_symtab;
class replacements;
class tree_node_list;

/* Each kind is the code of its tag character. */
enum immed_kinds {
    im_int = 'i',
    im_extended_int = 'l',
    im_string = 's',
    im_float = 'f',
    im_extended_float = 'g',
    im_symbol = 'p',
    im_type = 'h',
    im_op = 'o',
    im_instr = 'I',
    im_undef = 'u'
};

/* The plain part: usable in unions and copied bitwise. */
struct immed_dataonly {
    union {
        int ival;
        char *sval;                   /* string, extended int/float text;
                                         interned, owned by lexicon */
        double fval;
        sym_node *ysym;               /* symbol not owned; offset in yoff */
        type_node *hval;              /* not owned */
        operand_dataonly opval;       /* named instruction: see immed_list */
        instruction *instrval;        /* see immed_list */
    } v;
    /* The bit offset of a symbol's address, beside the one-word union
     * rather than in it with the symbol: so an immediate is 16 bytes, not
     * 24, and a load-constant instruction or an immediate list record fits
     * a smaller pool. 0 for the other kinds. */
    unsigned yoff;
    immed_kinds knd;
};

class immed : public immed_dataonly {
    /* The value of a record whose tag byte has been read. */
    void read_value(char tag, in_stream *is, base_symtab *syms);

public:
    immed() { knd = im_undef; v.ival = 0; yoff = 0; }
    immed(int i) { knd = im_int; v.ival = i; yoff = 0; }
    /* A long beyond 32 bits becomes an extended integer ("%ld"). */
    immed(long l);
    /* Above 2^31 - 1 an extended integer with the "%u" / "%lu" text. */
    immed(unsigned u);
    immed(unsigned long u);
    immed(const char *s);
    /* k is im_extended_int or im_extended_float; text is interned. */
    immed(immed_kinds k, const char *text);
    immed(double d) { knd = im_float; v.fval = d; yoff = 0; }
    /* A null symbol gives im_undef. */
    immed(sym_node *s, int offset);
    immed(const sym_addr_dataonly &a) { knd = im_symbol; v.ysym = a.sym; yoff = a.off; }
    immed(type_node *t) { knd = im_type; v.hval = t; yoff = 0; }
    immed(const operand_dataonly &o) { knd = im_op; v.opval = o; yoff = 0; }
    immed(instruction *i) { knd = im_instr; v.instrval = i; yoff = 0; }
    immed(const immed_dataonly &d) : immed_dataonly(d) {}
    /* Reads an immediate record; references resolve in syms outwards. */
    immed(in_stream *is, base_symtab *syms);
    /* Reads the value of a record whose tag byte, tag, has been read. */
    immed(char tag, in_stream *is, base_symtab *syms);

    immed_kinds kind() const { return knd; }
    boolean is_integer() const { return knd == im_int; }
    boolean is_ext_integer() const { return knd == im_extended_int; }
    boolean is_int_const() const { return is_integer() || is_ext_integer(); }
    boolean is_string() const { return knd == im_string; }
    boolean is_flt() const { return knd == im_float; }
    boolean is_ext_flt() const { return knd == im_extended_float; }
    boolean is_float_const() const { return is_flt() || is_ext_flt(); }
    boolean is_symbol() const { return knd == im_symbol; }
    boolean is_type() const { return knd == im_type; }
    boolean is_op() const { return knd == im_op; }
    boolean is_instr() const { return knd == im_instr; }
    boolean is_error() const { return knd == im_undef; }

    /* Whether the value converts to a 32-bit unsigned / signed number. */
    boolean is_unsigned_int() const;
    boolean is_unsigned_long() const;
    boolean is_long_int() const;

    /* Accessors: each asserts the kind. */
    int integer() const;
    char *ext_integer() const;
    char *string() const;
    double flt() const;
    char *ext_flt() const;
    double force_double() const;
    sym_node *symbol() const;     /* null for im_undef */
    unsigned offset() const;
    sym_addr addr() const;
    type_node *type() const;
    operand op() const;
    instruction *instr() const;

    /* Conversions of im_int / im_extended_int to 32-bit values. */
    unsigned unsigned_int() const;
    unsigned unsigned_long() const;
    int long_int() const;

    sym_addr_dataonly get_y() const { return sym_addr_dataonly{v.ysym, yoff}; }
    void set_y(const sym_addr_dataonly &a)
    {
        v.ysym = a.sym;
        yoff = a.off;
    }

    /* Equal kinds and values; im_undef never equals anything. */
    boolean operator==(const immed &r) const;
    boolean operator!=(const immed &r) const { return !(*this == r); }

    /* Strings with backslashes before backslash and double quote. */
    void print(FILE *fp) const;
    /* Strings as they are, between double quotes. */
    void rawprint(FILE *fp) const;

    /* IMMED: [tag byte][value by kind], see immed_records.cc */
    void write(out_stream *os) const;

    immed clone_helper(replacements *r, boolean no_copy = FALSE) const;
    void find_exposed_refs(base_symtab *dst_scope, replacements *r) const;

    /* Numbers the instructions of a flat list 1, 2, 3, ... in order. */
    static void instr_list_number(tree_node_list *list);
};

/* Interned decimal texts. double_to_string uses 19 digits after the point
 * in exponent form, the form a float immediate is written in. */
char *int_to_string(int i);
char *unsigned_to_string(unsigned u);
char *long_to_string(long l);
char *unsigned_long_to_string(unsigned long u);
char *double_to_string(double d);

DECLARE_DLIST_CLASSES(immed_list_base, immed_list_e, immed_list_iter, immed)

class immed_list : public immed_list_base {
public:
    immed_list() {}
    immed_list(const immed &a) : immed_list_base(a) {}
    immed_list(const immed &a, const immed &b) : immed_list_base(a, b) {}
    immed_list(const immed &a, const immed &b, const immed &c)
        : immed_list_base(a, b, c) {}
    /* Pops every element, deleting the instruction of each im_instr and of
     * each im_op whose operand names an instruction. */
    ~immed_list() override;

    /* A copy for use in dst_scope (null: the same scope). */
    immed_list *clone(base_symtab *dst_scope = nullptr);
    /* no_copy FALSE: a new list of clones; TRUE: this list, elements
     * replaced by their clones. */
    immed_list *clone_helper(replacements *r, boolean no_copy = FALSE);
    void find_exposed_refs(base_symtab *dst_scope, replacements *r);
};

#endif /* VORL_IMMED_H */
