/* vorl-opcode-sample: writes a VORL program that uses the opcodes vorl-cc
 * never writes (min, max, abs, mod, divfloor, divceil, rot, nop) so that the
 * back end's translation of them can be run and checked (the lit test
 * tests/lit/vorl-to-c/opcodes.test). Usage: vorl-opcode-sample out.vorl.
 *
 * The program's main computes each case of a table (opcode, type, two
 * constant operands) and prints the result with printf, one line each:
 * integers as "%lld" after a conversion to 64 bits, floats as "%g" after
 * a conversion to double. The target is the host's (64-bit pointers).
 */
#include <cstdio>
#include <cstring>

#include "vorl/vorl.h"

// Builds one procedure as a flat instruction list and writes it to a file. The setup in main
// creates the types, symbols and format strings, then points `body` at the new procedure's list.
// After that put and ldc append to this shared list, so the order of their calls is the order of
// the generated code. Each table case becomes its operands, the operation and a print of the
// result.
static tree_node_list *body;

// Returns its argument, so an instruction already in the list can also serve as an operand of a
// later one. `body` must be set first.
static instruction *put(instruction *i)
{
    body->append(new tree_instr(i));
    return i;
}

static instruction *ldc(type_node *t, const immed &v)
{
    return put(new in_ldc(t, operand(), v));
}

/* A file-level string with its characters as initial data. */
static var_sym *string_var(file_symtab *f, global_symtab *g, const char *name, const char *text)
{
    // Counts the terminating null: "%lld\n" gives n = 6, array bounds 0 to 5 and six character
    // immediates after the leading 8.
    int n = (int)strlen(text) + 1;
    type_node *arr = g->install_type(new array_type(type_char, array_bound(0), array_bound(n - 1)));
    var_sym *v = f->new_var(arr, name);
    var_def *d = f->define_var(v, 8);
    immed_list *il = new immed_list;
    il->append(immed(8));
    for (int k = 0; k < n; k++) il->append(immed((int)text[k]));
    d->append_annote(k_multi_init, il);
    return v;
}

// `type` points to the library's type variable and is dereferenced when the case is built. io_abs
// ignores `b`.
struct int_case {
    if_ops op;
    type_node **type;
    long long a, b;
};

struct float_case {
    if_ops op;
    double a, b;
};

int main(int argc, char *argv[])
{
    init_vorl(argc, argv);
    if (argc != 2) {
        fprintf(stderr, "usage: vorl-opcode-sample out.vorl\n");
        return 1;
    }
    file_set_entry *fse = fileset->add_file(nullptr, argv[1]);
    target.size[C_ptr] = 64;
    target.align[C_ptr] = 64;
    global_symtab *g = fileset->globals();
    file_symtab *f = fse->symtab();

    type_node *pchar = g->install_type(new ptr_type(type_char));
    func_type *pft = (func_type *)g->install_type(new func_type(type_signed, pchar, TRUE));
    proc_sym *printf_p = g->new_proc(pft, src_c, "printf");
    type_node *pfp = g->install_type(new ptr_type(pft));
    var_sym *ifmt = string_var(f, g, "int_format", "%lld\n");
    var_sym *ffmt = string_var(f, g, "float_format", "%g\n");

    func_type *mft = (func_type *)g->install_type(new func_type(type_signed, 0, FALSE, TRUE));
    proc_sym *mainp = g->new_proc(mft, src_c, "main");
    proc_symtab *pst = new proc_symtab("main");
    f->add_child(pst);
    mainp->set_block(new tree_proc(new tree_node_list, pst));
    // Every put below dereferences this list, so it has to be fetched before the first instruction
    // is made.
    body = mainp->block()->body();

    // Appends the conversion, both address constants and then the call, so each operand precedes
    // its use. `t` must match the format: type_s64 for "%lld", type_double for "%g".
    auto print = [&](var_sym *fmt, type_node *t, instruction *value) {
        instruction *wide = put(new in_rrr(io_cvt, t, operand(), operand(value)));
        instruction *pa = ldc(pfp, immed(printf_p, 0));
        instruction *fa = ldc(pchar, immed(fmt, 0));
        in_cal *c = new in_cal(type_signed, operand(), operand(pa), 2);
        c->set_argument(0, operand(fa));
        c->set_argument(1, operand(wide));
        put(c);
    };

    // With this value, abs and division by -1 give 2147483648, one more than a signed 32-bit
    // integer holds.
    const long long int_min = -2147483647LL - 1;
    // Signs are mixed because rounding depends on them: -7 / 2 is -3.5, so divfloor gives -4 and
    // divceil -3. The rotate counts include a negative one and 36, which exceeds the 32-bit width.
    static const int_case ints[] = {
        {io_min, &type_signed, -3, 5},
        {io_max, &type_signed, -3, 5},
        {io_min, &type_unsigned, 0xffffffffLL, 1},
        {io_max, &type_unsigned, 0xffffffffLL, 1},
        {io_abs, &type_signed, -7, 0},
        {io_abs, &type_signed, int_min, 0},
        {io_mod, &type_signed, -7, 2},
        {io_mod, &type_signed, 7, -2},
        {io_mod, &type_signed, -7, -2},
        {io_mod, &type_signed, int_min, -1},
        {io_mod, &type_unsigned, 7, 3},
        {io_divfloor, &type_signed, -7, 2},
        {io_divfloor, &type_signed, 7, 2},
        {io_divfloor, &type_signed, 6, -3},
        {io_divfloor, &type_signed, int_min, -1},
        {io_divceil, &type_signed, 7, 2},
        {io_divceil, &type_signed, -7, 2},
        {io_divceil, &type_signed, -6, 3},
        {io_divceil, &type_unsigned, 7, 2},
        {io_rot, &type_unsigned, 0x80000001LL, 1},
        {io_rot, &type_unsigned, 1, -1},
        {io_rot, &type_unsigned, 0x12345678LL, 36},
        {io_rot, &type_u8, 0x81, 1},
        {io_rot, &type_s64, 1, 63},
    };
    for (const int_case &c : ints) {
        type_node *t = *c.type;
        // The cast keeps the low 32 bits: 0xffffffff becomes -1, the same bit pattern, and `t`
        // decides how it is read.
        instruction *a = ldc(t, immed((int)c.a));
        instruction *b = c.op == io_abs ? nullptr : ldc(type_signed, immed((int)c.b));
        // A rotate count stays signed whatever the type of the rotated value, so -1 remains a
        // negative count.
        if (b != nullptr && c.op != io_rot) b->set_result_type(t);
        instruction *r = put(new in_rrr(c.op, t, operand(), operand(a),
                                        b ? operand(b) : operand()));
        print(ifmt, type_s64, r);
    }
    // The quotients 3.5 and -3.5 are exact in binary, so the expected results are 3, 4 and -4.
    static const float_case flts[] = {
        {io_min, -0.5, 2.0},
        {io_max, -0.5, 2.0},
        {io_abs, -2.5, 0},
        {io_divfloor, 7.0, 2.0},
        {io_divceil, 7.0, 2.0},
        {io_divfloor, -7.0, 2.0},
    };
    for (const float_case &c : flts) {
        instruction *a = ldc(type_double, immed(c.a));
        instruction *b = c.op == io_abs ? nullptr : ldc(type_double, immed(c.b));
        instruction *r = put(new in_rrr(c.op, type_double, operand(), operand(a),
                                        b ? operand(b) : operand()));
        print(ffmt, type_double, r);
    }
    put(new in_rrr(io_nop, type_void));
    // The nested ldc runs before put, so the constant 0 lands in the list ahead of the return that
    // uses it.
    put(new in_rrr(io_ret, type_void, operand(), operand(ldc(type_signed, immed(0)))));
    // Writing comes before the flush, which gives up the body; `body` is not used after this.
    mainp->write_proc(fse);
    mainp->flush_proc();
    delete fileset;
    return 0;
}
