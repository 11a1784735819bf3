/* c_data.cc: variables of file scope and their initial data.
 *
 * Variables of the global table are C variables with external linkage
 * (defined when the file defines them, else extern); those of the file
 * table, and static locals hoisted out of their procedures, are static.
 * Their alignment is the definition's. Initial data (the annotations of
 * the definitions, in the format of docs/initial-data.md) is stored by a
 * constructor function that runs before main: every variable of static
 * storage starts as zero bytes in C, and the constructor writes the pieces
 * of data the definition gives, bytes and addresses alike.
 */
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "c_writer.h"
#include "tools/bytes_init.h"
#include "tools/c_annotes.h"

void c_writer::declare_var(var_sym *v, boolean hoisted)
{
    base_symtab *t = v->parent();
    boolean global = !hoisted && t != nullptr && t->kind() == SYMTAB_GLOBAL;
    std::string q;
    if (!global) q = "static ";
    else if (!v->has_var_def()) q = "extern ";
    if (v->type()->is_volatile()) q += "volatile ";
    /* An array of unknown size (`extern int a[];`): another unit holds the
     * object, so it is declared without a size, not as a block of no bytes
     * that gcc would take for an empty object. */
    type_node *ut = v->type()->unqual();
    boolean unknown_size = global && !v->has_var_def() && ut->is_array() &&
                           ((array_type *)ut)->are_bounds_unknown();
    if (kind(v->type()) == CK_VOID) fail("variable `%s' has type void", v->name());
    std::string decl = unknown_size
                           ? q + "unsigned char " + name_of(v) + "[]" + asm_label(v) +
                                 " __attribute__((aligned(" +
                                 std::to_string(align_of(v->type())) + ")))"
                           : q + ctype(v->type()) + " " + name_of(v) + asm_label(v);
    var_def *d = nullptr;
    if (v->has_var_def()) {
        d = t->lookup_var_def(v);
        if (d == nullptr && t->kind() == SYMTAB_GLOBAL) d = v->definition();
    }
    if (d != nullptr && d->alignment() > target.addressable_size)
        decl += " __attribute__((aligned(" +
                std::to_string(byte_alignment(d->alignment(), v->name())) + ")))";
    std::string attrs = attributes_of(v);
    var_decls += decl + attrs + ";\n";
    if (d != nullptr && v->peek_annote(c_annotes.weak) != nullptr) {
        /* The initial data of a weak definition goes to this file's own
         * object through a name that binds here: another file's strong
         * definition of the name, chosen by the linker, keeps its own. */
        std::string own = "vorl_rt_own_" + name_of(v);
        for (unsigned k = 1; file_scope_names.count(own); k++)
            own = "vorl_rt_own_" + name_of(v) + "_" + std::to_string(k);
        file_scope_names.insert(own);
        own_names[v] = own;
        var_decls += "static " + ctype(v->type()) + " " + own_names[v] + " __attribute__((alias(" +
                     c_string_literal(linker_name_of(v)) + ")));\n";
    }
}

/* The bytes of initial data waiting to be stored as one string copy. */
struct pending_bytes {
    long start = 0;          /* byte offset of bytes[0] */
    std::string bytes;
};

static long whole_bytes(long bits, var_sym *v)
{
    if (bits % target.addressable_size != 0)
        fail("initial data of `%s' is not in whole bytes", v->name());
    return bits / target.addressable_size;
}

/* The value of an integer immediate, as a 64-bit pattern. */
static unsigned long long int_bits(const immed &x)
{
    if (x.is_integer()) return (unsigned long long)(long long)x.integer();
    const char *s = x.ext_integer();
    char *end = nullptr;
    errno = 0;
    unsigned long long r = s[0] == '-' ? (unsigned long long)strtoll(s, &end, 10)
                                       : strtoull(s, &end, 10);
    if (errno || *end) fail("integer constant %s does not fit 64 bits", s);
    return r;
}

/* A count or size from the front of an initial-data annotation. */
static long count_of(immed_list_iter &it, const char *what, var_sym *v)
{
    if (it.is_empty()) fail("\"%s\" annotation of `%s' is too short", what, v->name());
    immed x = it.step();
    if (!x.is_int_const()) fail("\"%s\" annotation of `%s' has a count that is not an integer",
                                what, v->name());
    long long n = (long long)int_bits(x);
    if (n < 0) fail("\"%s\" annotation of `%s' has a negative count", what, v->name());
    return (long)n;
}

void c_writer::init_var(var_sym *v, var_def *d)
{
    if (!d->are_annotations()) return;
    long size = bytes_of(v->type());
    auto own = own_names.find(v);
    std::string base = "(vorl_rt_ptr)&" + (own != own_names.end() ? own->second : name_of(v));
    std::string code;
    pending_bytes pend;
    auto addr = [&](long off) { return "(" + base + " + " + std::to_string(off) + ")"; };
    auto flush = [&]() {
        if (!pend.bytes.empty())
            code += "    __builtin_memcpy((void *)" + addr(pend.start) + ", " +
                    c_string_literal(pend.bytes) + ", " + std::to_string(pend.bytes.size()) + ");\n";
        pend.bytes.clear();
    };
    /* One item of `bytes` bytes at byte offset `off`. */
    auto item = [&](long off, long bytes, const immed &x) {
        if (off + bytes > size) fail("initial data beyond the end of `%s'", v->name());
        if (x.is_int_const() || x.is_flt()) {
            unsigned char b[8];
            if (x.is_flt() && bytes == 4) {
                float f = (float)x.flt();
                memcpy(b, &f, 4);
            } else if (x.is_flt() && bytes == 8) {
                double f = x.flt();
                memcpy(b, &f, 8);
            } else if (x.is_int_const() && bytes <= 8) {
                unsigned long long u = int_bits(x);
                for (long k = 0; k < bytes; k++)
                    b[target.is_big_endian ? bytes - 1 - k : k] = (unsigned char)(u >> (8 * k));
            } else {
                fail("initial value of %ld bytes in `%s' has no C form", bytes, v->name());
            }
            if (pend.bytes.empty() || pend.start + (long)pend.bytes.size() != off) {
                flush();
                pend.start = off;
            }
            pend.bytes.append((const char *)b, bytes);
            return;
        }
        flush();
        type_node *t = nullptr;
        if (x.is_symbol()) {
            /* An address converted to an integer may be narrower. */
            long bits = bytes * target.addressable_size;
            t = bits == target.size[C_ptr] ? type_ptr
                : bits == 8 ? type_u8 : bits == 16 ? type_u16 : bits == 32 ? type_u32
                : bits == 64 ? type_u64 : nullptr;
            if (t == nullptr) fail("address in a %ld-byte item of `%s'", bytes, v->name());
        } else if (x.is_ext_flt()) {
            if (bytes * target.addressable_size != target.size[C_longdouble])
                fail("long double constant in a %ld-byte item of `%s'", bytes, v->name());
            t = type_longdouble;
        } else {
            fail("initial value of immediate kind '%c' in `%s'", (char)x.kind(), v->name());
        }
        code += "    " + store_helper(t) + "(" + addr(off) + ", " + constant(x, t) + ");\n";
    };

    const char *k_bytes_init = bytes_init_name();
    long pos = 0; /* bits */
    annote_list_iter ai(d->annotes());
    while (!ai.is_empty()) {
        annote *an = ai.step();
        const char *nm = an->name();
        if (nm != k_fill && nm != k_repeat_init && nm != k_multi_init && nm != k_bytes_init) continue;
        immed_list *il = an->immeds();
        if (il == nullptr) fail("\"%s\" annotation of `%s' without values", nm, v->name());
        immed_list_iter it(il);
        if (nm == k_fill) {
            long bits = count_of(it, nm, v);
            long byte = count_of(it, nm, v);
            long off = whole_bytes(pos, v), n = whole_bytes(bits, v);
            if (off + n > size) fail("initial data beyond the end of `%s'", v->name());
            if (byte & 0xff) {
                flush();
                code += "    __builtin_memset((void *)" + addr(off) + ", " +
                        std::to_string(byte & 0xff) + ", " + std::to_string(n) + ");\n";
            }
            pos += bits;
        } else if (nm == k_repeat_init) {
            long count = count_of(it, nm, v), bits = count_of(it, nm, v);
            if (it.is_empty()) fail("\"repeat_init\" annotation of `%s' without a value", v->name());
            immed x = it.step();
            long off = whole_bytes(pos, v), n = whole_bytes(bits, v);
            if (n == 0 || count > size || off + count * n > size)
                fail("initial data beyond the end of `%s'", v->name());
            if (count * n <= 256) {
                for (long k = 0; k < count; k++) item(off + k * n, n, x);
            } else {
                /* One item, then copies of it doubling in length. */
                item(off, n, x);
                flush();
                code += "    { unsigned long long vorl_rt_k;\n"
                        "      for (vorl_rt_k = " + std::to_string(n) + "; vorl_rt_k < " +
                        std::to_string(count * n) + "; vorl_rt_k *= 2)\n"
                        "        __builtin_memcpy((void *)(" + addr(off) + " + vorl_rt_k), (void *)" +
                        addr(off) + ", vorl_rt_k * 2 <= " + std::to_string(count * n) + " ? vorl_rt_k : " +
                        std::to_string(count * n) + " - vorl_rt_k); }\n";
            }
            pos += count * bits;
        } else if (nm == k_bytes_init) {
            long bits = count_of(it, nm, v);
            immed x = it.is_empty() ? immed() : it.step();
            if (!x.is_string()) fail("\"bytes_init\" annotation of `%s' without its text", v->name());
            const char *text = x.string();
            if (!it.is_empty()) fail("\"bytes_init\" annotation of `%s' has more than its text", v->name());
            long off = whole_bytes(pos, v), n = whole_bytes(bits, v);
            if (off + n > size) fail("initial data beyond the end of `%s'", v->name());
            /* The bytes join those pending before them, as items do. */
            if (pend.bytes.empty() || pend.start + (long)pend.bytes.size() != off) {
                flush();
                pend.start = off;
            }
            size_t before = pend.bytes.size(), bad = 0;
            if (!bytes_init_decode(text, pend.bytes, &bad))
                fail("\"bytes_init\" annotation of `%s' has a malformed text at character %zu",
                     v->name(), bad);
            if ((long)(pend.bytes.size() - before) != n)
                fail("\"bytes_init\" annotation of `%s' says %ld bytes but its text spells %zu",
                     v->name(), n, pend.bytes.size() - before);
            pos += bits;
        } else {
            long bits = count_of(it, nm, v);
            long n = whole_bytes(bits, v);
            if (n == 0) fail("\"multi_init\" annotation of `%s' with items of no size", v->name());
            while (!it.is_empty()) {
                immed x = it.step();
                item(whole_bytes(pos, v), n, x);
                pos += bits;
            }
        }
    }
    flush();
    if (!code.empty()) init_code += "    /* " + name_of(v) + " */\n" + code;
}

/* An integer literal of that value, typed wide enough by its suffix. */
static std::string int_literal(long long v)
{
    if (v == -2147483647LL - 1) return "(-2147483647-1)";
    if (v == (-9223372036854775807LL - 1)) return "(-9223372036854775807LL-1)";
    if (v >= -2147483647LL && v <= 2147483647LL) return std::to_string(v);
    return std::to_string(v) + "LL";
}

/* A C floating literal of d, exact (hexadecimal), for a double. */
static std::string float_literal(double d)
{
    if (d != d) return "__builtin_nan(\"\")";
    if (d == __builtin_inf()) return "__builtin_inf()";
    if (d == -__builtin_inf()) return "(-__builtin_inf())";
    char b[64];
    snprintf(b, sizeof b, "%a", d);
    return std::string("(") + b + ")";
}

/* The decimal text of an extended float as a C literal; its characters are
 * checked so that nothing but a number reaches the C text. */
static std::string ext_float_literal(const char *text, boolean long_double)
{
    std::string s = text ? text : "";
    std::string low;
    for (char c : s) low += (char)tolower((unsigned char)c);
    boolean neg = !low.empty() && low[0] == '-';
    std::string mag = !low.empty() && (low[0] == '-' || low[0] == '+') ? low.substr(1) : low;
    if (mag == "inf" || mag == "infinity")
        return neg ? "(-__builtin_infl())" : "__builtin_infl()";
    if (mag == "nan") return neg ? "(-__builtin_nanl(\"\"))" : "__builtin_nanl(\"\")";
    /* A decimal number and nothing after it: "1-2" or "1e+" would read as
     * 1 elsewhere and as something else (or nothing) in C. */
    boolean digit = FALSE;
    for (char c : s) {
        if (isdigit((unsigned char)c)) digit = TRUE;
        else if (!strchr("+-.eE", c)) fail("floating constant \"%s\" is not a number", s.c_str());
    }
    char *end = nullptr;
    strtold(s.c_str(), &end);
    if (!digit || end == nullptr || *end != '\0')
        fail("floating constant \"%s\" is not a number", s.c_str());
    if (s.find_first_of(".eE") == std::string::npos) s += ".0";
    return "(" + s + (long_double ? "L" : "") + ")";
}

std::string c_writer::constant(const immed &v, type_node *t)
{
    c_kind k = kind(t);
    if (k == CK_VOID || k == CK_BLOB || k == CK_FUNC)
        fail("constant of a type that is not scalar");
    std::string ct = ctype(t);
    std::string lit;
    switch (v.kind()) {
    case im_int:
        lit = int_literal(v.integer());
        break;
    case im_extended_int: {
        const char *s = v.ext_integer();
        char *end = nullptr;
        errno = 0;
        if (s[0] == '-') {
            long long x = strtoll(s, &end, 10);
            if (errno || *end) fail("integer constant %s does not fit 64 bits", s);
            lit = int_literal(x);
        } else {
            unsigned long long x = strtoull(s, &end, 10);
            if (errno || *end) fail("integer constant %s does not fit 64 bits", s);
            lit = std::to_string(x) + "ULL";
        }
        break;
    }
    case im_float:
        lit = float_literal(v.flt());
        break;
    case im_extended_float:
        lit = ext_float_literal(v.ext_flt(), k == CK_FLOAT && width(t) > 64);
        break;
    case im_symbol: {
        sym_node *s = v.symbol();
        if (s == nullptr || s->is_label()) fail("address constant of a label or of nothing");
        long bits = v.offset();
        /* Offsets are unsigned 32-bit fields: an address before the symbol
         * wraps around to a large offset. */
        if (bits > 0x7fffffffL) bits -= 0x100000000L;
        sym_node *base = s;
        if (s->is_var()) {
            var_sym *vs = (var_sym *)s;
            bits += vs->root_offset();
            base = vs->root_ancestor();
        }
        if (bits % target.addressable_size != 0)
            fail("address of `%s' at a bit offset that is not a whole byte", s->name());
        long bytes = bits / target.addressable_size;
        lit = "(vorl_rt_ptr)&" + name_of(base);
        if (bytes != 0) lit = "(" + lit + " + (vorl_rt_ptr)" + int_literal(bytes) + ")";
        break;
    }
    case im_string:
        lit = "(vorl_rt_ptr)" + c_string_literal(v.string());
        break;
    default:
        fail("constant of immediate kind '%c' has no C value", (char)v.kind());
    }
    return "((" + ct + ")" + lit + ")";
}
