/* c_body.cc: procedures and their instructions in C.
 *
 * A procedure with a body becomes a C function whose parameters are the
 * procedure table's parameters; its other variables become C locals (those
 * with a definition, static locals, are hoisted to file scope, see
 * c_data.cc). The body must be one flat list of instructions (structured
 * nodes and nested blocks are refused). Each instruction becomes one C
 * statement in list order: a value that feeds a later instruction is kept
 * in a temporary `vorl_t<n>` declared at the top of the function, a result
 * that goes to a variable is assigned to it. Labels, branches and multiway
 * branches become labels, gotos and switches.
 *
 * The semantics of each opcode for the operand types is spelled out in C
 * without undefined behaviour where the instruction has a defined result:
 * integer arithmetic in unsigned types of at least 32 bits, shift counts
 * reduced modulo that width, division of the most negative number by -1
 * wrapping, loads and stores through byte copies. The rules are listed in
 * docs/vorl-to-c.md.
 */
#include <algorithm>
#include <cstring>

#include "c_writer.h"
#include "emitted_table.h"
#include "tools/c_annotes.h"

// Turns one procedure into the text of one C function. run() sets the order: signature() names the
// parameters and builds the head, locals() names and declares the other variables, then emit()
// walks the instruction list. emit() handles the sub-expressions of an instruction before the
// instruction itself; emit_op() picks the statement, and assign() puts a result into a temporary
// or a variable. Declarations and statements grow in two separate spools, so a temporary first
// needed deep in the body can still be declared at the top; run() joins the two at the end. The
// state belongs to a single procedure, so a writer is used once.
class body_writer {
public:
    body_writer(c_writer &w, proc_sym *p) : w(w), p(p) {}
    void run();

private:
    c_writer &w;
    proc_sym *p;
    proc_symtab *st = nullptr;
    text_spool decls;    /* locals and temporaries */
    text_spool code;     /* the statements */
    std::string head;    /* the function's C declarator without ';' */
    // Maps an instruction to the number of its temporary. An entry of 0 means the instruction has
    // been entered but has no temporary that val() could read.
    emitted_table emitted;
    std::map<label_sym *, std::string> labels;
    std::set<std::string> local_taken;
    // Kept apart from local_taken because C labels have a name space of their own: a label and a
    // variable may share a name.
    std::set<std::string> label_taken;
    // Starts at 1, since 0 in the emitted table stands for no temporary.
    unsigned next_temp = 1;

    void signature();
    void locals();
    void emit(instruction *i);
    void emit_op(instruction *i);
    void stmt(const std::string &s) { code += "    " + s + "\n"; }

    std::string label(label_sym *l);
    std::string val(operand o);
    std::string var_addr(var_sym *v, long extra_bits);
    std::string as(operand o, type_node *t);
    void assign(instruction *i, const std::string &e);

    std::string arith(instruction *i);
    std::string call(in_cal *c);
};

/* ---- names and values ---- */

/* Whether an address points to a volatile object: its pointer type's
 * referent is volatile (a load, store or copy through it must happen). */
static boolean points_to_volatile(operand a)
{
    // Qualifiers of the pointer itself are dropped here, while those of the referent are kept for
    // the test below. An address whose type is not a pointer counts as not volatile.
    type_node *pt = a.type() != nullptr ? a.type()->unqual() : nullptr;
    if (pt == nullptr || !pt->is_ptr()) return FALSE;
    type_node *r = ((ptr_type *)pt)->ref_type();
    return r != nullptr && r->is_volatile();
}

// The C name is made at the first request, whether that comes from a branch or from the label
// instruction, and is then kept in labels. A forward goto and the label it jumps to therefore
// agree.
std::string body_writer::label(label_sym *l)
{
    if (l == nullptr) fail("a branch or label instruction without its label");
    auto f = labels.find(l);
    if (f != labels.end()) return f->second;
    std::string base = l->name() ? l->name() : "L";
    for (char &c : base)
        if (!isalnum((unsigned char)c) && c != '_') c = '_';
    // C identifiers cannot be empty or begin with a digit, so a label named "1" becomes "L_1".
    if (base.empty() || isdigit((unsigned char)base[0])) base = "L_" + base;
    std::string n = base;
    // Replacing characters can make two names equal. If "a.b" has taken "a_b", a second label
    // "a_b" finds it in use and becomes "a_b_1".
    for (unsigned k = 1; label_taken.count(n); k++) n = base + "_" + std::to_string(k);
    label_taken.insert(n);
    return labels[l] = n;
}

/* The address of v plus extra bits, as a vorl_rt_ptr expression; a
 * sub-variable is reached through its root variable. */
std::string body_writer::var_addr(var_sym *v, long extra_bits)
{
    // Offsets are kept in bits and written in addressable units: with units of 8 bits, a
    // sub-variable 32 bits into its root gives " + 4". An offset inside a unit has no C address
    // and is refused.
    long bits = extra_bits + v->root_offset();
    if (bits % target.addressable_size != 0)
        fail("address of `%s' at a bit offset that is not a whole byte", v->name());
    std::string a = "(vorl_rt_ptr)&" + w.name_of(v->root_ancestor());
    long bytes = bits / target.addressable_size;
    if (bytes == 0) return "(" + a + ")";
    return "(" + a + " + " + std::to_string(bytes) + ")";
}

// Gives the text that reads an operand in its own type. A plain variable is read by name, a
// sub-variable through a load helper at its address in the root variable, and an instruction
// through the temporary that assign() gave it. An instruction operand must therefore have been
// emitted before its user.
std::string body_writer::val(operand o)
{
    if (o.is_null()) fail("an instruction lacks a source operand");
    if (o.is_symbol()) {
        var_sym *v = o.symbol();
        if (v->parent_var() != nullptr)
            return w.load_helper(v->type(), v->type()->is_volatile()) + "(" + var_addr(v, 0) + ")";
        return w.name_of(v);
    }
    // A zero entry fails as well as a missing one: that instruction is still being emitted, or its
    // result went somewhere other than a temporary.
    unsigned *t = emitted.find(o.instr());
    if (t == nullptr || *t == 0)
        fail("instruction %u is used before its value is computed", o.instr()->number());
    return "vorl_t" + std::to_string(*t);
}

/* The operand's value as a C value of type t. */
std::string body_writer::as(operand o, type_node *t)
{
    std::string v = val(o);
    c_kind kt = w.kind(t), ko = w.kind(o.type());
    // C has no cast to or from a block type, so a block passes unchanged and must have the same C
    // type on both sides. Scalars get a cast below.
    if (kt == CK_BLOB || ko == CK_BLOB) {
        if (kt != ko || w.ctype(t) != w.ctype(o.type()))
            fail("a block of %d bits used as a value of another type",
                 o.type()->unqual()->size());
        return v;
    }
    if (kt == CK_VOID || ko == CK_VOID || kt == CK_FUNC || ko == CK_FUNC)
        fail("a void value used as an operand");
    return "((" + w.ctype(t) + ")(" + v + "))";
}

// Writes the statement that evaluates e and delivers it to the destination of i: a fresh
// temporary, a sub-variable through a store helper, or a variable by name. With no destination, e
// is still evaluated, as a void expression.
void body_writer::assign(instruction *i, const std::string &e)
{
    operand d = i->dst_op();
    if (d.is_instr()) {
        type_node *t = i->result_type();
        if (w.kind(t) == CK_VOID || w.kind(t) == CK_FUNC)
            fail("a %s instruction without a result type feeds another instruction",
                 if_ops_name(i->opcode()));
        unsigned k = next_temp++;
        std::string n = "vorl_t" + std::to_string(k);
        // The declaration goes to decls while the assignment goes to code, so the temporary is in
        // scope for the whole function whatever the gotos do. The number is then recorded for
        // val(); this relies on emit() having entered i already.
        decls += "    " + w.ctype(t) + " " + n + ";\n";
        *emitted.find(i) = k;
        stmt(n + " = " + e + ";");
    } else if (d.is_symbol()) {
        var_sym *v = d.symbol();
        if (v->parent_var() != nullptr)
            stmt(w.store_helper(v->type(), v->type()->is_volatile()) + "(" + var_addr(v, 0) +
                 ", " + e + ");");
        else
            stmt(w.name_of(v) + " = " + e + ";");
    } else {
        stmt("(void)(" + e + ");");
    }
}

/* ---- arithmetic ---- */

static boolean is_int_like(c_kind k)
{
    // Pointers pass as integers, which lets them be shifted or switched on. Loads and stores use
    // the same test for their address, so a plain integer is accepted there too.
    return k == CK_SINT || k == CK_UINT || k == CK_PTR;
}

// Builds the expression for an arithmetic instruction. Operands are cast to the result type,
// integer work is done in the unsigned type uw, and the outcome is cast back. For a signed 16-bit
// add, 30000 + 30000 is 60000 in uw and becomes -5536 after the last cast.
std::string body_writer::arith(instruction *i)
{
    type_node *t = i->result_type();
    c_kind k = w.kind(t);
    if (k == CK_VOID || k == CK_BLOB || k == CK_FUNC)
        fail("%s instruction of a non-scalar type", if_ops_name(i->opcode()));
    std::string ct = w.ctype(t);
    int bits = w.width(t);
    // Narrower types are widened by hand, because C would promote them to signed int: 65535 *
    // 65535 overflows a signed 32-bit int but fits an unsigned one.
    int wide = bits < 32 ? 32 : bits;
    std::string uw = c_writer::int_ctype(k == CK_FLOAT ? 32 : wide, FALSE);
    std::string sw = c_writer::int_ctype(k == CK_FLOAT ? 32 : wide, TRUE);
    boolean sgn = k == CK_SINT;
    if_ops op = i->opcode();
    auto A = [&]() { return as(i->src_op(0), t); };
    auto B = [&]() { return as(i->src_op(1), t); };
    auto cast = [&](const std::string &e) { return "((" + ct + ")(" + e + "))"; };
    auto helper = [&](const char *what) {
        // The name carries the widened size, not the type's own: signed 16-bit division asks for
        // "vorl_rt_div_s32". need_helper() is told of each name that is used.
        std::string nm = std::string("vorl_rt_") + what + "_" + (sgn ? "s" : "u") +
                         std::to_string(wide);
        w.need_helper(nm);
        return nm;
    };
    // Picks the variant of a math builtin by width: "f" for 32 bits, none for 64, and the long
    // double "l" for any other width.
    auto fsuffix = [&]() { return bits == 32 ? "f" : bits == 64 ? "" : "l"; };

    const char *sym = nullptr;
    switch (op) {
    case io_add: sym = "+"; break;
    case io_sub: sym = "-"; break;
    case io_mul: sym = "*"; break;
    case io_and: sym = "&"; break;
    case io_ior: sym = "|"; break;
    case io_xor: sym = "^"; break;
    default: break;
    }
    if (sym != nullptr) {
        if (k == CK_FLOAT) {
            if (*sym == '&' || *sym == '|' || *sym == '^')
                fail("%s instruction of a floating-point type", if_ops_name(op));
            return cast(A() + " " + sym + " " + B());
        }
        return cast("(" + uw + ")" + A() + " " + sym + " (" + uw + ")" + B());
    }

    switch (op) {
    case io_neg:
        // A plain minus, because subtracting from zero would turn 0.0 into 0.0 instead of -0.0.
        if (k == CK_FLOAT) return cast("-" + A());
        // Subtracting in the unsigned type lets the most negative value wrap to itself, where a
        // signed negation would overflow.
        return cast("0u - (" + uw + ")" + A());
    case io_not:
        if (k == CK_FLOAT) fail("not instruction of a floating-point type");
        return cast("~(" + uw + ")" + A());
    case io_div:
        if (k == CK_FLOAT) return cast(A() + " / " + B());
        if (!sgn) return cast("(" + uw + ")" + A() + " / (" + uw + ")" + B());
        // Signed operands go to a helper because C leaves the most negative number divided by -1
        // undefined; unsigned division has no such case.
        return cast(helper("div") + "(" + A() + ", " + B() + ")");
    case io_rem:
        if (k == CK_FLOAT) return cast("__builtin_fmod" + std::string(fsuffix()) + "(" + A() + ", " + B() + ")");
        if (!sgn) return cast("(" + uw + ")" + A() + " % (" + uw + ")" + B());
        return cast(helper("rem") + "(" + A() + ", " + B() + ")");
    case io_mod:
        if (k == CK_FLOAT) fail("mod instruction of a floating-point type");
        if (!sgn) return cast("(" + uw + ")" + A() + " % (" + uw + ")" + B());
        return cast(helper("mod") + "(" + A() + ", " + B() + ")");
    case io_divfloor:
    case io_divceil: {
        boolean fl = op == io_divfloor;
        if (k == CK_FLOAT)
            return cast(std::string(fl ? "__builtin_floor" : "__builtin_ceil") + fsuffix() +
                        "(" + A() + " / " + B() + ")");
        // For unsigned operands the floor is what C's division gives already: 7 / 2 is 3. The
        // ceiling, 4, needs a helper even when unsigned.
        if (!sgn && fl) return cast("(" + uw + ")" + A() + " / (" + uw + ")" + B());
        return cast(helper(fl ? "divfloor" : "divceil") + "(" + A() + ", " + B() + ")");
    }
    case io_min:
    case io_max: {
        std::string a = A(), b = B();
        // Both operands have been cast to the result type, so the comparison is made in that type.
        // When they are equal, or either is a NaN, the comparison is false and the second operand
        // is the result.
        return cast(a + (op == io_min ? " < " : " > ") + b + " ? " + a + " : " + b);
    }
    case io_abs: {
        std::string a = A();
        if (k == CK_FLOAT) return cast("__builtin_fabs" + std::string(fsuffix()) + "(" + a + ")");
        if (!sgn) return a;
        // Both arms are unsigned, so taking the absolute value of the most negative number wraps
        // instead of overflowing, and the outer cast gives that same number back.
        return cast(a + " < 0 ? 0u - (" + uw + ")" + a + " : (" + uw + ")" + a);
    }
    case io_lsl:
    case io_lsr:
    case io_asr:
    case io_rot: {
        if (!is_int_like(k)) fail("%s instruction of a non-integer type", if_ops_name(op));
        operand c = i->src_op(1);
        if (!is_int_like(w.kind(c.type())))
            fail("%s instruction with a shift count that is not an integer", if_ops_name(op));
        // Shifts first cast the value to its own width and only then widen it, so the bits that
        // enter from the left are right. An 8-bit -1 shifted right logically by 4 goes through 255
        // and gives 15; widened directly it would bring in ones. The arithmetic shift widens
        // through the signed type to copy the sign.
        std::string ut = c_writer::int_ctype(bits, FALSE), stype = c_writer::int_ctype(bits, TRUE);
        std::string a = val(i->src_op(0));
        if (op == io_rot) {
            // Rotation uses the helper of the value's own width, not the widened one, since bits
            // leaving one end must come back at the other end of the value itself.
            std::string nm = "vorl_rt_rot_u" + std::to_string(bits);
            w.need_helper(nm);
            return cast(nm + "((" + ut + ")(" + a + "), (unsigned)(" + val(c) + "))");
        }
        // The mask follows the widened type: for 32 bits or fewer it is 31, so a count of 33
        // shifts by 1. An 8-bit value shifted left by 9 is thus cleared, not shifted by 1.
        std::string cnt = "((unsigned)(" + val(c) + ") & " + std::to_string(wide - 1) + "u)";
        if (op == io_lsl) return cast("(" + uw + ")(" + ut + ")(" + a + ") << " + cnt);
        if (op == io_lsr) return cast("(" + uw + ")(" + ut + ")(" + a + ") >> " + cnt);
        return cast("(" + sw + ")(" + stype + ")(" + a + ") >> " + cnt);
    }
    default: break;
    }
    fail("unexpected opcode %s", if_ops_name(op));
}

/* ---- calls ---- */

/* The procedure an address operand names directly, or null. */
static proc_sym *direct_callee(operand a)
{
    if (!a.is_instr() || a.instr()->opcode() != io_ldc) return nullptr;
    immed v = ((in_ldc *)a.instr())->value();
    // With an offset the address is not the procedure's entry, so it cannot be called by name.
    if (!v.is_symbol() || v.symbol() == nullptr || !v.symbol()->is_proc() || v.offset() != 0)
        return nullptr;
    return (proc_sym *)v.symbol();
}

/* The pointer type "R (*)(A, B)" made from the call's own result and
 * argument types. */
static std::string call_fptr(c_writer &w, in_cal *c)
{
    std::string fpt = w.ctype(c->result_type()) + " (*)(";
    for (unsigned k = 0; k < c->num_args(); k++)
        fpt += (k ? ", " : "") + w.ctype(c->argument(k).type());
    // An empty list is written "(void)", because "()" could mean a function without a prototype.
    return fpt + (c->num_args() ? ")" : "void)");
}

/* Whether a call can use the procedure type ft as its prototype: the same
 * number of arguments (at least as many for varargs), blocks of the same C
 * type, and a result where the procedure has one. */
static boolean fits(c_writer &w, func_type *ft, in_cal *c)
{
    // The reverse mismatch is allowed: a call without a result may use a procedure that returns
    // one, and the value is dropped.
    boolean void_call = w.kind(c->result_type()) == CK_VOID;
    if (ft->return_type() == nullptr) return FALSE;
    if (!void_call && w.kind(ft->return_type()) == CK_VOID) return FALSE;
    if (!void_call && (w.kind(c->result_type()) == CK_BLOB) !=
                          (w.kind(ft->return_type()) == CK_BLOB))
        return FALSE;
    // Without a known argument list there is nothing to compare, so any arguments fit; call() then
    // passes them unconverted.
    if (!ft->args_known()) return TRUE;
    unsigned n = ft->num_args();
    if (ft->has_varargs() ? c->num_args() < n : c->num_args() != n) return FALSE;
    for (unsigned k = 0; k < n; k++) {
        type_node *a = ft->arg_type(k);
        if (a == nullptr) return FALSE;
        c_kind ka = w.kind(a), ko = w.kind(c->argument(k).type());
        if ((ka == CK_BLOB || ko == CK_BLOB) &&
            (ka != ko || w.ctype(a) != w.ctype(c->argument(k).type())))
            return FALSE;
        if (ka == CK_VOID || ka == CK_FUNC) return FALSE;
    }
    return TRUE;
}

// Returns the call as an expression and leaves its result to the caller. It looks for a procedure
// type, either of the procedure named directly or of the pointer's referent, and drops it if the
// call does not fit. A direct callee with a fitting type is called by name; otherwise the address
// is cast to a function pointer type first.
std::string body_writer::call(in_cal *c)
{
    operand a = c->addr_op();
    proc_sym *callee = direct_callee(a);
    func_type *ft = nullptr;
    if (callee != nullptr) {
        ft = callee->type();
    } else {
        type_node *at = a.type()->unqual();
        if (at->is_ptr()) {
            type_node *r = ((ptr_type *)at)->ref_type();
            if (r != nullptr && r->unqual()->is_func()) ft = (func_type *)r->unqual();
        }
    }
    /* A call that does not fit the procedure's type (C programs may call a
     * procedure through a declaration without prototype) goes through a
     * pointer of the call's own type. */
    if (ft != nullptr && !fits(w, ft, c)) ft = nullptr;
    std::string args;
    for (unsigned k = 0; k < c->num_args(); k++) {
        if (k) args += ", ";
        operand o = c->argument(k);
        // Arguments the prototype covers are cast to the parameter's type. The rest, such as the
        // variable part of a varargs call, keep their own type.
        if (ft != nullptr && ft->args_known() && k < ft->num_args())
            args += as(o, ft->arg_type(k));
        else
            args += val(o);
    }
    std::string fn;
    if (callee != nullptr && ft != nullptr) {
        fn = w.name_of(callee);
    } else {
        // A procedure type with unknown arguments says nothing about the ones being passed, so the
        // pointer type is then built from the call itself, unless there are no arguments.
        std::string fpt = ft != nullptr && (ft->args_known() || c->num_args() == 0)
                              ? w.fptr_type(ft)
                              : call_fptr(w, c);
        std::string addr = callee != nullptr ? "&" + w.name_of(callee) : val(a);
        fn = "((" + fpt + ")(" + addr + "))";
    }
    return fn + "(" + args + ")";
}

/* ---- instructions ---- */

void body_writer::emit(instruction *i)
{
    // An instruction may be reached both as an operand and from the list; the second visit must
    // not write it again.
    if (emitted.find(i) != nullptr) return;
    // Entered before its operands and before emit_op(), because assign() stores the temporary's
    // number through this entry without testing that it exists.
    emitted.enter(i);
    /* Sub-expressions first, so that their values are in temporaries. */
    for (unsigned k = 0; k < i->num_srcs(); k++) {
        operand s = i->src_op(k);
        if (s.is_instr() && s.is_expr()) emit(s.instr());
    }
    unsigned n = w.counting ? simple_count(i) : 0;
    if (i->opcode() == io_lab) {
        // The empty statement after the colon lets the label stand before anything, even the
        // closing brace. The count comes after the label so that arrivals by goto are counted too.
        code += label(((in_lab *)i)->label()) + ":;\n";
        if (n) stmt("vorl_rt_count += " + std::to_string(n) + ";");
        return;
    }
    // Counted before the statement, since a branch or return would leave without reaching a count
    // placed behind it.
    if (n) stmt("vorl_rt_count += " + std::to_string(n) + ";");
    emit_op(i);
}

void body_writer::emit_op(instruction *i)
{
    type_node *t = i->result_type();
    switch (i->opcode()) {
    case io_mrk:
    case io_nop:
        return;
    case io_cpy:
    case io_cvt:
        assign(i, as(i->src_op(0), t));
        return;
    case io_ldc:
        assign(i, w.constant(((in_ldc *)i)->value(), t));
        return;
    case io_lod: {
        operand a = i->src_op(0);
        if (!is_int_like(w.kind(a.type()))) fail("load from an address that is not a pointer");
        assign(i, w.load_helper(t, points_to_volatile(a)) + "(" + val(a) + ")");
        return;
    }
    case io_str: {
        operand a = i->src_op(0), v = i->src_op(1);
        if (!is_int_like(w.kind(a.type()))) fail("store to an address that is not a pointer");
        // The type of the stored value, not the referent of the address, decides how many bytes
        // are written.
        type_node *vt = v.type();
        stmt(w.store_helper(vt, points_to_volatile(a)) + "(" + val(a) + ", " + as(v, vt) + ");");
        return;
    }
    case io_memcpy: {
        /* The size is the source address's referent's (the destination's
         * when the source points to something of no size). */
        operand d = i->src_op(0), s = i->src_op(1);
        int bytes = 0;
        boolean typed = FALSE;
        // The source is looked at first, and the destination counts only while the size is still
        // 0. typed tells a referent of size 0 apart from having no typed pointer at all.
        for (operand o : {s, d}) {
            type_node *pt = o.type()->unqual();
            if (bytes == 0 && pt->is_ptr() && ((ptr_type *)pt)->ref_type() != nullptr) {
                bytes = w.bytes_of(((ptr_type *)pt)->ref_type());
                typed = TRUE;
            }
        }
        if (!typed) fail("memcpy instruction whose addresses are not typed pointers");
        if (points_to_volatile(d) || points_to_volatile(s)) {
            /* Every byte of a volatile block is read and written. */
            stmt("{ volatile unsigned char *vorl_rt_d = (volatile unsigned char *)(" + val(d) +
                 "); volatile unsigned char *vorl_rt_s = (volatile unsigned char *)(" + val(s) +
                 "); for (unsigned vorl_rt_k = 0; vorl_rt_k < " + std::to_string(bytes) +
                 "u; vorl_rt_k++) vorl_rt_d[vorl_rt_k] = vorl_rt_s[vorl_rt_k]; }");
            return;
        }
        // memmove, unlike memcpy, is defined when the two blocks overlap.
        stmt("__builtin_memmove((void *)(" + val(d) + "), (void *)(" + val(s) + "), " +
             std::to_string(bytes) + ");");
        return;
    }
    case io_seq:
    case io_sne:
    case io_sl:
    case io_sle: {
        operand a = i->src_op(0), b = i->src_op(1);
        for (operand o : {a, b}) {
            c_kind k = w.kind(o.type());
            if (k == CK_BLOB || k == CK_VOID || k == CK_FUNC)
                fail("%s instruction comparing non-scalar values", if_ops_name(i->opcode()));
        }
        const char *op = i->opcode() == io_seq ? "==" : i->opcode() == io_sne ? "!="
                         : i->opcode() == io_sl ? "<" : "<=";
        // The operands are compared in their own types; the cast to the result type applies to the
        // 0 or 1 that comes out.
        assign(i, "((" + w.ctype(t) + ")(" + val(a) + " " + op + " " + val(b) + "))");
        return;
    }
    case io_btrue:
    case io_bfalse: {
        in_bj *b = (in_bj *)i;
        std::string c = val(b->src_op());
        stmt(std::string("if (") + (i->opcode() == io_bfalse ? "!" : "") + "(" + c + ")) goto " +
             label(b->target()) + ";");
        return;
    }
    case io_jmp:
        stmt("goto " + label(((in_bj *)i)->target()) + ";");
        return;
    case io_mbr: {
        in_mbr *m = (in_mbr *)i;
        operand s = m->src_op();
        if (!is_int_like(w.kind(s.type()))) fail("multiway branch on a value that is not an integer");
        // The value and the case constants are both long long, so lower() + k cannot wrap at 32
        // bits. With a lower bound of 5 and three labels, the cases are 5, 6 and 7.
        std::string sw = "switch ((long long)(" + val(s) + ")) {";
        for (unsigned k = 0; k < m->num_labs(); k++) {
            if (m->label(k) == nullptr) fail("multiway branch with an empty label slot");
            sw += " case " + std::to_string((long long)m->lower() + k) + "LL: goto " +
                  label(m->label(k)) + ";";
        }
        // Without a default the switch would fall through to the next statement for values outside
        // the table.
        if (m->default_lab() == nullptr) fail("multiway branch without a default label");
        sw += " default: goto " + label(m->default_lab()) + "; }";
        stmt(sw);
        return;
    }
    case io_ret: {
        operand v = i->src_op(0);
        type_node *rt = p->type()->return_type();
        c_kind rk = w.kind(rt);
        if (rk == CK_VOID) {
            if (!v.is_null()) stmt("(void)(" + val(v) + ");");
            stmt("return;");
        } else if (v.is_null()) {
            // A static object starts as zero in C, and this form works for blocks as well as
            // scalars, where a literal 0 would not.
            stmt("{ static " + w.ctype(rt) + " vorl_rt_none; return vorl_rt_none; }");
        } else {
            stmt("return " + as(v, rt) + ";");
        }
        return;
    }
    case io_cal: {
        std::string e = call((in_cal *)i);
        c_kind k = w.kind(t);
        if (k == CK_VOID) {
            if (!i->dst_op().is_null()) fail("the result of a void call is used");
            stmt(e + ";");
        } else {
            // The call may have gone through a prototype whose result type differs from the
            // instruction's, so a scalar is cast; a block cannot be.
            assign(i, k == CK_BLOB ? e : "((" + w.ctype(t) + ")" + e + ")");
        }
        return;
    }
    case io_array:
    case io_gen:
        fail("%s instructions are not supported", if_ops_name(i->opcode()));
    default:
        // The remaining opcodes are taken as arithmetic, and arith() stops the run on one it does
        // not know.
        assign(i, arith(i));
        return;
    }
}

/* ---- the function ---- */

/* K&R-style procedures (argument list unknown) receive their arguments
 * promoted, as C passes them; the parameter is then narrowed. */
static type_node *promoted(c_writer &w, type_node *t)
{
    c_kind k = w.kind(t);
    // Unsigned types below 32 bits become signed int as well, since int holds all their values.
    if ((k == CK_SINT || k == CK_UINT) && w.width(t) < 32) return type_signed;
    if (k == CK_FLOAT && w.width(t) == 32) return type_double;
    // The same pointer comes back when nothing changes; signature() compares pointers to see
    // whether narrowing is needed.
    return t;
}

// Builds the function's head and records its prototype for declare_proc(). It must run before
// locals(): parameters take their names first, and the narrowing lines open the declarations.
void body_writer::signature()
{
    func_type *ft = p->type();
    if (ft == nullptr || ft->return_type() == nullptr) fail("procedure without a type");
    boolean knr = !ft->args_known();
    std::string params;
    std::string narrow;
    unsigned k = 0;
    sym_node_list_iter it(st->params());
    while (!it.is_empty()) {
        sym_node *s = it.step();
        if (!s->is_var()) fail("a parameter that is not a variable");
        var_sym *v = (var_sym *)s;
        w.name_local(v, local_taken);
        if (k) params += ", ";
        // A char parameter c of such a procedure arrives as "vorl_rt_arg0" in the promoted type,
        // and a local c is then initialized from it with a cast.
        if (knr && promoted(w, v->type()) != v->type()) {
            std::string pn = "vorl_rt_arg" + std::to_string(k);
            params += w.ctype(promoted(w, v->type())) + " " + pn;
            narrow += "    " + w.ctype(v->type()) + " " + w.name_of(v) + " = (" +
                      w.ctype(v->type()) + ")" + pn + ";\n";
        } else {
            params += w.ctype(v->type()) + " " + w.name_of(v);
        }
        k++;
    }
    if (k == 0 && !knr) params = "void";
    boolean is_static = p->parent() != nullptr && p->parent()->kind() == SYMTAB_FILE;
    std::string rt = w.ctype(ft->return_type());
    std::string name = w.name_of(p);
    head = std::string(is_static ? "static " : "") + rt + " " + name + "(" + params + ")";
    // A procedure with an unknown argument list is declared with "()", though its definition names
    // the parameters.
    w.defined_protos[p] = (knr ? std::string(is_static ? "static " : "") + rt + " " + name + "()"
                               : head) + w.asm_label(p) + w.attributes_of(p);
    decls += narrow;
}

void body_writer::locals()
{
    /* Hoisted statics first, so that locals avoid their file-scope names. */
    sym_node_list_iter it(st->symbols());
    std::vector<var_sym *> autos;
    while (!it.is_empty()) {
        sym_node *s = it.step();
        if (!s->is_var()) continue;
        var_sym *v = (var_sym *)s;
        // Parameters were named by signature(), and sub-variables have no storage of their own:
        // they are reached through their root.
        if (v->is_param() || v->parent_var() != nullptr) continue;
        if (v->has_var_def()) {
            // The procedure's name goes in front, so count in f is hoisted as "f_count", or a
            // variant if that is taken at file scope.
            w.local_names[v] = w.unique_file_name(std::string(p->name()) + "_" +
                                                  (v->name() ? v->name() : "var"));
            w.declare_var(v, TRUE);
        } else {
            autos.push_back(v);
        }
    }
    for (var_sym *v : autos) {
        if (w.kind(v->type()) == CK_VOID) fail("local variable `%s' has type void", v->name());
        w.name_local(v, local_taken);
        std::string q = v->type()->is_volatile() ? "volatile " : "";
        std::string align;
        immed_list *a = (immed_list *)v->peek_annote(c_annotes.align);
        if (a != nullptr && a->count() == 1) {
            immed bits = immed_list_iter(a).step();
            // The annotation holds bits and the attribute takes bytes: with 8-bit units, 64
            // becomes aligned(8). Zero, negative and uneven values are refused.
            if (!bits.is_integer() || bits.integer() <= 0 || bits.integer() % target.addressable_size)
                fail("\"c_align\" annotation of `%s' is not a number of bytes", v->name());
            align = " __attribute__((aligned(" +
                    std::to_string(bits.integer() / target.addressable_size) + ")))";
        }
        decls += "    " + q + w.ctype(v->type()) + " " + w.name_of(v) + align + ";\n";
    }
    /* Initial data of the hoisted statics, now that every name is known. */
    var_def_list_iter dit(st->var_defs());
    while (!dit.is_empty()) {
        var_def *d = dit.step();
        w.init_var(d->variable(), d);
    }
}

void body_writer::run()
{
    set_fail_context(p->name());
    tree_proc *tp = p->block();
    st = tp->proc_syms();
    if (st->children() != nullptr && !st->children()->is_empty())
        fail("nested blocks (block symbol tables) are not supported; run vorl-simple first");
    signature();
    locals();
    unsigned top = 0;
    size_t count = 0;
    // A first pass over the list finds the largest instruction number and the length, to prepare
    // the emitted table. Sub-expressions hanging below an instruction are not visited, so their
    // numbers may lie above top.
    for (tree_node_list_e *e = tp->body()->head(); e != nullptr; e = e->next(), count++)
        if (e->contents->is_instr() && ((tree_instr *)e->contents)->instr() != nullptr)
            top = std::max(top, ((tree_instr *)e->contents)->instr()->number());
    emitted.expect_numbers(top, count);
    tree_node_list_iter it(tp->body());
    while (!it.is_empty()) {
        tree_node *n = it.step();
        if (!n->is_instr())
            fail("structured %s nodes are not supported; run vorl-simple first",
                 n->is_loop() ? "loop" : n->is_for() ? "for" : n->is_if() ? "if" : "block");
        emit(((tree_instr *)n)->instr());
    }
    /* A function whose last statement is a label needs a statement after it. */
    w.bodies += "\n" + head + "\n{\n";
    // Joined only now, because emitting the body kept adding temporaries to decls.
    w.append_body(decls);
    w.append_body(code);
    w.bodies += "    ;\n}\n";
    set_fail_context(nullptr);
}

// A new writer for each procedure, so temporaries, labels and local names start afresh. What
// outlives it is kept in the c_writer, such as the text in bodies and the entry in defined_protos.
void c_writer::translate_proc(proc_sym *p)
{
    body_writer b(*this, p);
    b.run();
}

void c_writer::declare_proc(proc_sym *p)
{
    // A translated procedure reuses the text recorded by signature(), which keeps declaration and
    // definition in step. Its translation must therefore come first; otherwise the prototype is
    // built from the procedure's type below.
    auto d = defined_protos.find(p);
    if (d != defined_protos.end()) {
        protos += d->second + ";\n";
        return;
    }
    func_type *ft = p->type();
    if (ft == nullptr || ft->return_type() == nullptr)
        fail("procedure `%s' without a type", p->name());
    boolean is_static = p->parent() != nullptr && p->parent()->kind() == SYMTAB_FILE;
    protos += std::string(is_static ? "static " : "extern ") + ctype(ft->return_type()) + " " +
              name_of(p) + proto_params(ft) + asm_label(p) + attributes_of(p) + ";\n";
}
