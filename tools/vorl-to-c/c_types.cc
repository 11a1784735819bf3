/* c_types.cc: how VORL types are spelled in the generated C.
 *
 * Integers become the C integer type of their width and signedness
 * (enumerations likewise), floats the C floating type of their width,
 * pointers the unsigned integer `vorl_rt_ptr` of the pointer width, and
 * arrays, structures and unions a block of their size in bytes aligned as
 * the target aligns the type (`vorl_rt_blob_<bytes>_<align>`), defined on
 * first use. Loads and stores of each type go through helpers that copy the
 * bytes, also made on first use; those of volatile objects through helpers
 * that make one volatile access. Modifiers (const, volatile) are otherwise
 * looked through.
 */
#include <cstdio>
#include <cstring>

#include "c_writer.h"

c_kind c_writer::kind(type_node *t)
{
    if (t == nullptr) fail("value without a type");
    t = t->unqual();
    if (t == nullptr) fail("modifier type without a base");
    switch (t->op()) {
    case TYPE_INT:
    case TYPE_ENUM:
        return ((base_type *)t)->is_signed() ? CK_SINT : CK_UINT;
    case TYPE_FLOAT: return CK_FLOAT;
    case TYPE_VOID: return CK_VOID;
    case TYPE_PTR: return CK_PTR;
    case TYPE_ARRAY:
    case TYPE_STRUCT:
    case TYPE_UNION:
    case TYPE_GROUP: return CK_BLOB;
    case TYPE_FUNC: return CK_FUNC;
    default: break;
    }
    fail("unexpected type operator %d", (int)t->op());
}

int c_writer::width(type_node *t)
{
    c_kind k = kind(t);
    int w = k == CK_PTR ? target.size[C_ptr] : t->unqual()->size();
    if (k == CK_SINT || k == CK_UINT || k == CK_PTR) {
        if (w != 8 && w != 16 && w != 32 && w != 64)
            fail("integer or pointer type of %d bits has no C equivalent", w);
    } else if (k == CK_FLOAT) {
        if (w != 32 && w != 64 && w != target.size[C_longdouble])
            fail("floating-point type of %d bits has no C equivalent", w);
    }
    return w;
}

std::string c_writer::int_ctype(int bits, boolean is_signed)
{
    const char *s = "";
    switch (bits) {
    case 8: s = is_signed ? "signed char" : "unsigned char"; break;
    case 16: s = is_signed ? "short" : "unsigned short"; break;
    case 32: s = is_signed ? "int" : "unsigned int"; break;
    case 64: s = is_signed ? "long long" : "unsigned long long"; break;
    default: fail("integer type of %d bits has no C equivalent", bits);
    }
    return s;
}

int c_writer::bytes_of(type_node *t)
{
    int bits = t->unqual()->size();
    if (bits % target.addressable_size != 0)
        fail("type of %d bits is not a whole number of bytes", bits);
    return bits / target.addressable_size;
}

/* The target's alignment of the C type of that size, among the given ones. */
static int c_type_align(int bits, const C_types *cands, int n)
{
    for (int k = 0; k < n; k++)
        if (target.size[cands[k]] == bits) return target.align[cands[k]];
    return bits;
}

int c_writer::align_of(type_node *t)
{
    static const C_types ints[] = {C_char, C_short, C_int, C_long, C_longlong};
    static const C_types flts[] = {C_float, C_double, C_longdouble};
    t = t->unqual();
    int bits = 8;
    switch (kind(t)) {
    case CK_SINT:
    case CK_UINT: bits = c_type_align(t->size(), ints, 5); break;
    case CK_FLOAT: bits = c_type_align(t->size(), flts, 3); break;
    case CK_PTR: bits = target.align[C_ptr]; break;
    case CK_BLOB:
        if (t->is_array()) {
            type_node *e = ((array_type *)t)->elem_type();
            if (e == nullptr) fail("array type without an element type");
            return align_of(e);
        } else {
            struct_type *st = (struct_type *)t;
            int a = 1;
            for (unsigned k = 0; k < st->num_fields(); k++) {
                type_node *f = st->field_type(k);
                if (f == nullptr) fail("structure %s has a field without a type",
                                       st->name() ? st->name() : "(unnamed)");
                int fa = align_of(f);
                if (fa > a) a = fa;
            }
            return a;
        }
    default: break;
    }
    if (bits < target.addressable_size) return 1;
    return byte_alignment(bits, "a type of the target");
}

int c_writer::byte_alignment(long bits, const char *what)
{
    long a = bits / target.addressable_size;
    if (bits % target.addressable_size != 0 || a <= 0 || (a & (a - 1)) != 0 || a > 0x10000000)
        fail("alignment of %ld bits of %s is not a power of two bytes", bits,
             what != nullptr ? what : "(unnamed)");
    return (int)a;
}

void c_writer::add_helper(const std::string &name, const std::string &text)
{
    if (helper_text.count(name)) return;
    helper_text[name] = text;
    helper_order.push_back(name);
}

/* The blob type of t, defined on first use. Its alignment is the type's,
 * lowered where needed so that it divides the size: the C size of the
 * blob must be the VORL size exactly. */
static std::string blob_name(c_writer &w, type_node *t, int *bytes_out)
{
    int bytes = w.bytes_of(t);
    int align = w.align_of(t);
    while (align > 1 && bytes % align != 0) align /= 2;
    *bytes_out = bytes;
    char nm[64];
    snprintf(nm, sizeof nm, "vorl_rt_blob_%d_%d", bytes, align);
    return nm;
}

std::string c_writer::ctype(type_node *t)
{
    switch (kind(t)) {
    case CK_VOID: return "void";
    case CK_SINT:
    case CK_UINT: return int_ctype(width(t), kind(t) == CK_SINT);
    case CK_FLOAT: {
        int w = width(t);
        return w == 32 ? "float" : w == 64 ? "double" : "long double";
    }
    case CK_PTR: return "vorl_rt_ptr";
    case CK_BLOB: {
        int bytes;
        std::string nm = blob_name(*this, t, &bytes);
        std::string align = nm.substr(nm.rfind('_') + 1);
        add_helper(nm, "typedef struct __attribute__((aligned(" + align +
                           "))) { unsigned char b[" + std::to_string(bytes) +
                           "]; } " + nm + ";\n");
        return nm;
    }
    case CK_FUNC: break;
    }
    fail("a procedure type is not the type of a value");
}

/* The suffix of the load and store helpers of t: s32, u8, f64, p, b12_4. */
static std::string helper_tag(c_writer &w, type_node *t)
{
    switch (w.kind(t)) {
    case CK_SINT: return "s" + std::to_string(w.width(t));
    case CK_UINT: return "u" + std::to_string(w.width(t));
    case CK_FLOAT: return "f" + std::to_string(w.width(t));
    case CK_PTR: return "p";
    case CK_BLOB: {
        int bytes;
        std::string nm = blob_name(w, t, &bytes);
        return "b" + nm.substr(strlen("vorl_rt_blob_"));
    }
    default: break;
    }
    fail("no value of this type can be loaded or stored");
}

std::string c_writer::load_helper(type_node *t, boolean vol)
{
    std::string ct = ctype(t);
    if (vol) return volatile_helper(t, TRUE);
    std::string nm = "vorl_rt_ld_" + helper_tag(*this, t);
    add_helper(nm, "static inline " + ct + " " + nm +
                       "(vorl_rt_ptr a)\n{\n    " + ct +
                       " v;\n    __builtin_memcpy(&v, (void *)a, sizeof v);\n"
                       "    return v;\n}\n");
    return nm;
}

std::string c_writer::store_helper(type_node *t, boolean vol)
{
    std::string ct = ctype(t);
    if (vol) return volatile_helper(t, FALSE);
    std::string nm = "vorl_rt_st_" + helper_tag(*this, t);
    add_helper(nm, "static inline void " + nm + "(vorl_rt_ptr a, " + ct +
                       " v)\n{\n    __builtin_memcpy((void *)a, &v, sizeof v);\n}\n");
    return nm;
}

/* An access of a volatile object must happen, once, where the program
 * makes it: a byte copy may be merged, hoisted out of a loop or dropped.
 * A scalar is read or written as one access of its own width through a
 * volatile lvalue whose type aliases everything and assumes no alignment
 * (so the rules of C on aliasing and alignment still do not apply); a
 * block is copied byte by byte through volatile bytes. */
std::string c_writer::volatile_helper(type_node *t, boolean is_load)
{
    std::string ct = ctype(t);
    std::string tag = helper_tag(*this, t);
    std::string nm = std::string(is_load ? "vorl_rt_vld_" : "vorl_rt_vst_") + tag;
    if (kind(t) == CK_BLOB) {
        if (is_load)
            add_helper(nm, "static inline " + ct + " " + nm + "(vorl_rt_ptr a)\n{\n    " + ct +
                               " v;\n    for (unsigned k = 0; k < sizeof v; k++)\n"
                               "        v.b[k] = ((volatile unsigned char *)a)[k];\n"
                               "    return v;\n}\n");
        else
            add_helper(nm, "static inline void " + nm + "(vorl_rt_ptr a, " + ct +
                               " v)\n{\n    for (unsigned k = 0; k < sizeof v; k++)\n"
                               "        ((volatile unsigned char *)a)[k] = v.b[k];\n}\n");
        return nm;
    }
    std::string alias = "vorl_rt_va_" + tag;
    add_helper(alias, "typedef " + ct + " __attribute__((may_alias, aligned(1))) " + alias +
                          ";\n");
    if (is_load)
        add_helper(nm, "static inline " + ct + " " + nm + "(vorl_rt_ptr a)\n{\n"
                           "    return *(volatile " + alias + " *)a;\n}\n");
    else
        add_helper(nm, "static inline void " + nm + "(vorl_rt_ptr a, " + ct +
                           " v)\n{\n    *(volatile " + alias + " *)a = v;\n}\n");
    return nm;
}

std::string c_writer::proto_params(func_type *ft)
{
    if (!ft->args_known()) return "()";
    if (ft->num_args() == 0) return ft->has_varargs() ? "()" : "(void)";
    std::string s = "(";
    for (unsigned k = 0; k < ft->num_args(); k++) {
        type_node *a = ft->arg_type(k);
        if (a == nullptr) fail("procedure type with an argument of no type");
        if (k) s += ", ";
        s += ctype(a);
    }
    if (ft->has_varargs()) s += ", ...";
    return s + ")";
}

std::string c_writer::fptr_type(func_type *ft)
{
    type_node *r = ft->return_type();
    if (r == nullptr) fail("procedure type without a return type");
    return ctype(r) + " (*)" + proto_params(ft);
}
