/* immed_records.cc: the file record of an immediate.
 *
 * IMMED: [tag byte = the kind's character][value by kind]
 *   i  [int]                     l, s  [cached string]
 *   f  [cached string: the decimal text of the float, 19-digit exponent
 *       form for an im_float, the text itself for an im_extended_float]
 *   p  [symbol ID][offset]       h  [type ID]
 *   o  [IMMED: u | p with offset 0 | I]
 *   I  [instruction list record holding the flattened expression]
 *   u  nothing
 * The reader canonicalises: an `l` text that is exactly the "%d" form of a
 * 32-bit value becomes an im_int, an `f` text that is exactly the 19-digit
 * form of a double becomes an im_float, and an `i` too wide for 32 bits
 * becomes an im_extended_int with its exact decimal text.
 *
 * Relies on the symbol-address, type, operand, instruction and tree-list
 * records for the kinds that refer to other objects. A tag that names no
 * kind, an operand record holding anything but a null, symbol-address or
 * instruction record (another operand record above all) and instruction
 * records nested beyond any sensible depth end the program with an error
 * naming the file, instead of misreading the rest or exhausting the stack.
 */
#include "vorl/immed.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "vorl/aman.h"
#include "vorl/annote.h"
#include "vorl/instruction.h"
#include "vorl/stringtable.h"
#include "vorl/symbols.h"
#include "vorl/trees.h"
#include "vorl/types.h"
#include "vorl/vorlstreams.h"

/* Instruction records inside instruction records (through the annotations
 * of their instructions) are legal but never deep in a real file. Reading
 * them recurses once per level, and so do printing, writing, cloning and
 * destroying them (through the annotations); the expressions themselves
 * are walked without recursion at any depth. */
static const int max_instr_record_depth = 200;
static int instr_record_depth = 0;

/* An error's jump abandons the reads this counts. */
static const bool instr_record_depth_forgotten_on_jump =
    (on_vorl_jump([] { instr_record_depth = 0; }), true);

/* The expression as a flat list of its own: flattened, numbered 1, 2, ...,
 * written, and put back together; the instruction comes out unchanged. */
static void write_instr_record(instruction *i, out_stream *os)
{
    tree_node_list temp_list;
    temp_list.append(new tree_instr(i));
    temp_list.flatten();
    immed::instr_list_number(&temp_list);
    temp_list.write(os);
    temp_list.cvt_to_trees();
    tree_node_list_iter iter(&temp_list);
    while (!iter.is_empty()) {
        tree_node *node = iter.step();
        vorl_assert(node->is_instr());
        tree_instr *ti = static_cast<tree_instr *>(node);
        if (ti->instr() == i)
            ti->remove_instr(i);
    }
}

/* An operand immediate holds a null, a variable or an instruction; any
 * other record there is a fault of the file. */
static void illegal_kind_in_op(in_stream *is)
{
    error_line(1, nullptr, "immed::immed - illegal kind in op in file \"%s\"",
               is->name());
}

/* The written text of a double: double_to_string's, kept by the double's
 * bits in a small table, since a program repeats its floating constants
 * and formatting twenty digits costs far more than interning the text. */
static char *float_text(double d)
{
    struct slot {
        uint64_t bits;
        char text[40];   /* empty: unused */
    };
    static slot slots[64];
    uint64_t bits;
    memcpy(&bits, &d, sizeof(bits));
    slot &s = slots[(bits * 0x9E3779B97F4A7C15ull) >> 58];
    if (s.text[0] != 0 && s.bits == bits) return lexicon->enter(s.text)->sp;
    char *text = double_to_string(d);
    if (strlen(text) < sizeof(s.text)) {
        s.bits = bits;
        strcpy(s.text, text);
    }
    return text;
}

void immed::write(out_stream *os) const
{
    switch (knd) {
    case im_int:
        os->write_byte('i');
        os->write_int(v.ival);
        return;
    case im_extended_int:
    case im_string:
        os->write_byte(static_cast<char>(knd));
        os->write_cached(v.sval);
        return;
    case im_float:
        os->write_byte('f');
        os->write_cached(float_text(v.fval));
        return;
    case im_extended_float:
        os->write_byte('f');
        os->write_cached(v.sval);
        return;
    case im_symbol: {
        os->write_byte('p');
        sym_addr a(v.ysym, yoff);
        a.write(os);
        return;
    }
    case im_type:
        os->write_byte('h');
        v.hval->write(os);
        return;
    case im_op: {
        os->write_byte('o');
        operand o(v.opval);
        if (o.is_symbol())
            immed(static_cast<sym_node *>(o.symbol()), 0).write(os);
        else if (o.is_instr())
            immed(o.instr()).write(os);
        else
            immed().write(os);
        return;
    }
    case im_instr:
        os->write_byte('I');
        write_instr_record(v.instrval, os);
        return;
    case im_undef:
        os->write_byte('u');
        return;
    }
    vorl_fail_message(("immed::write - unknown immed kind"));
}

immed::immed(in_stream *is, base_symtab *syms)
{
    knd = im_undef;
    v.ival = 0;
    yoff = 0;
    read_value(is->read_byte(), is, syms);
}

immed::immed(char tag, in_stream *is, base_symtab *syms)
{
    knd = im_undef;
    v.ival = 0;
    yoff = 0;
    read_value(tag, is, syms);
}

void immed::read_value(char tag, in_stream *is, base_symtab *syms)
{
    switch (tag) {
    case 'i': {
        boolean overflow = FALSE;
        char *decimal = nullptr;
        int value = is->read_int(&overflow, &decimal);
        if (overflow) {
            knd = im_extended_int;
            v.sval = lexicon->enter(decimal)->sp;
        } else {
            knd = im_int;
            v.ival = value;
        }
        return;
    }
    case 'l': {
        char *text = is->read_cached();
        int value = static_cast<int>(strtol(text, nullptr, 10));
        if (int_to_string(value) == text) {
            knd = im_int;
            v.ival = value;
        } else {
            knd = im_extended_int;
            v.sval = text;
        }
        return;
    }
    case 'f': {
        char *text = is->read_cached();
        double value = atof(text);
        if (double_to_string(value) == text) {
            knd = im_float;
            v.fval = value;
        } else {
            knd = im_extended_float;
            v.sval = text;
        }
        return;
    }
    case 'g':
        /* Extended floats are written with the tag of floats. */
        vorl_assert(FALSE);
        return;
    case 's':
        knd = im_string;
        v.sval = is->read_cached();
        return;
    case 'p': {
        sym_addr a(is, syms);
        knd = im_symbol;
        v.ysym = a.sym;
        yoff = a.off;
        return;
    }
    case 'h':
        knd = im_type;
        v.hval = type_node::read(is, syms);
        return;
    case 'o': {
        char nested_tag = is->read_byte();
        /* An operand never holds an operand: refusing the tag here also
         * keeps a run of 'o' bytes from recursing without bound. */
        if (nested_tag == 'o') illegal_kind_in_op(is);
        immed nested;
        nested.read_value(nested_tag, is, syms);
        operand o;
        switch (nested.kind()) {
        case im_undef:
            break;
        case im_symbol: {
            sym_node *temp_sym = nested.symbol();
            vorl_assert(temp_sym->is_var());
            o = operand(static_cast<var_sym *>(temp_sym));
            break;
        }
        case im_instr:
            o = operand(nested.instr());
            break;
        default:
            illegal_kind_in_op(is);
        }
        knd = im_op;
        v.opval = o;
        return;
    }
    case 'I': {
        if (instr_record_depth >= max_instr_record_depth)
            error_line(1, nullptr,
                       "instruction immediates nested more than %d deep in "
                       "file \"%s\"",
                       max_instr_record_depth, is->name());
        instr_record_depth++;
        tree_node_list *temp_list = new tree_node_list(is, nullptr, syms);
        instr_record_depth--;
        temp_list->cvt_to_trees();
        vorl_assert(temp_list->count() == 1);
        tree_node *head_node = temp_list->head()->contents;
        vorl_assert(head_node->is_instr());
        tree_instr *ti = static_cast<tree_instr *>(head_node);
        instruction *i = ti->instr();
        ti->remove_instr(i);
        delete temp_list;
        knd = im_instr;
        v.instrval = i;
        return;
    }
    case 'u':
        knd = im_undef;
        return;
    default:
        error_line(1, nullptr,
                   "unknown immediate tag byte 0x%02x in file \"%s\"",
                   static_cast<unsigned char>(tag), is->name());
        return;
    }
}
