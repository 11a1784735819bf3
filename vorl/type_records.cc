/* type_records.cc: types in files.
 *
 * A reference to a type is its ID. A type itself is written once, by its
 * symbol table, as one annotation whose name gives the kind of type and
 * whose immediates hold the fields, every referenced type again by ID. The
 * table reads its types in two phases: scan_from_annote makes every type
 * empty, with its ID, and only then cvt_from_annote fills each in, so that
 * records may refer forwards, backwards and to themselves.
 *
 * Relies on the annotation registry (the record names), immediates,
 * streams, and the symbol tables for ID lookups and visibility. Guarantees:
 * writing refuses references that a reader could not resolve; reading
 * allocates only what the record's immediates account for, once
 * check_type_record has passed it, and check_type_cycles refuses graphs on
 * which the type operations would not end.
 *
 * Record layouts (u: unsigned immediate, i: integer, s: string):
 *   !int_type! !float_type! !void_type!: [id u][size i][signed i]
 *   !enum_type!: [id u][name s][size i][signed i][n u]([member s][value i])*n
 *   !ptr_type!: [id u][referent id u]
 *   !array_type!: [id u][element id u][lower bound][upper bound]
 *     bound: [1 i][value i] | [0 i][variable sym id u] | [0 i][0 u]
 *   !func_type!: [id u][return id u][n u][flags u][argument id u]*n
 *     flags: bit 0 varargs, bit 1 argument list unknown; n all ones means
 *     no arguments and an unknown list
 *   !group_type! !struct_type! !union_type!:
 *     [id u][name s][size i][n u]([field s][field type id u][offset i])*n
 *   !const_type! !volatile_type! !call_by_ref_type! !null_type!:
 *     [id u][base id u]
 */
#include "vorl/types.h"

#include <cstdlib>
#include <unordered_map>
#include <utility>
#include <vector>

#include "vorl/aman.h"
#include "vorl/annote.h"
#include "vorl/fileset.h"
#include "vorl/immed.h"
#include "vorl/symbols.h"
#include "vorl/symtab.h"
#include "vorl/vorlstreams.h"

static const unsigned unknown_arg_count = 0xffffffffu;

/* ------------------------------------------------------------- references */

/* TYPE: [type id] */
void type_node::write(out_stream *os)
{
    /* Nearly every instruction writes its type: write_check's own test,
     * inline; its calls report the failure. */
    if (write_scope == nullptr || table == nullptr || !write_scope->is_ancestor(table) || id == 0)
        write_check();
    os->write_int((int)id);
}

type_node *type_node::read(in_stream *is, base_symtab *syms)
{
    unsigned tid = (unsigned)is->read_int();
    type_node *t = syms ? syms->lookup_type_id(tid) : nullptr;
    vorl_assert_message(t != nullptr,
                        ("type_node::read - type ID %u not found", tid));
    return t;
}

void type_node::write_check()
{
    vorl_assert(write_scope != NULL);
    vorl_assert_message(id != 0,
                        ("attempt to write reference to type with no "
                         "type_id"));
    vorl_assert_message(write_scope->is_visible(this),
                        ("attempt to write reference to type #%u used "
                         "outside its scope",
                         id));
}

/* References inside a record are checked only while a table is written. */
static void check_ref(type_node *t)
{
    if (write_scope) t->write_check();
}

static type_node *lookup_or_fail(base_symtab *syms, unsigned tid,
                                 const char *cls)
{
    type_node *t = syms ? syms->lookup_type_id(tid) : nullptr;
    vorl_assert_message(t != nullptr,
                        ("%s::cvt_from_annote - type ID %u not found", cls,
                         tid));
    return t;
}

/* ---------------------------------------------------------------- records */

type_node *type_node::scan_from_annote(annote *an)
{
    char *n = an->name();
    type_node *t = nullptr;
    type_ops o = TYPE_VOID;
    if (n == k_int_type) {
        t = new base_type();
        o = TYPE_INT;
    } else if (n == k_float_type) {
        t = new base_type();
        o = TYPE_FLOAT;
    } else if (n == k_void_type) {
        t = new base_type();
        o = TYPE_VOID;
    } else if (n == k_enum_type) {
        t = new enum_type();
        o = TYPE_ENUM;
    } else if (n == k_ptr_type) {
        t = new ptr_type();
        o = TYPE_PTR;
    } else if (n == k_array_type) {
        t = new array_type();
        o = TYPE_ARRAY;
    } else if (n == k_func_type) {
        t = new func_type();
        o = TYPE_FUNC;
    } else if (n == k_group_type) {
        t = new struct_type();
        o = TYPE_GROUP;
    } else if (n == k_struct_type) {
        t = new struct_type();
        o = TYPE_STRUCT;
    } else if (n == k_union_type) {
        t = new struct_type();
        o = TYPE_UNION;
    } else if (n == k_const_type) {
        t = new modifier_type();
        o = TYPE_CONST;
    } else if (n == k_volatile_type) {
        t = new modifier_type();
        o = TYPE_VOLATILE;
    } else if (n == k_call_by_ref_type) {
        t = new modifier_type();
        o = TYPE_CALL_BY_REF;
    } else if (n == k_null_type) {
        t = new modifier_type();
        o = TYPE_NULL;
    } else {
        vorl_fail_message(("type_node::scan_from_annote: unknown type kind"));
    }
    t->set_op(o);
    /* The ID stays in the record; cvt_from_annote checks it. */
    t->set_type_id((*an->immeds())[0].unsigned_int());
    return t;
}

void type_node::cvt_to_annote_base(annote *an)
{
    an->immeds()->append(immed(id));
}

void type_node::cvt_from_annote(annote *an, base_symtab *)
{
    vorl_assert(id == an->immeds()->pop().unsigned_int());
}

static annote *new_record(char *name, type_node *t)
{
    annote *an = new annote(name);
    t->cvt_to_annote_base(an);
    return an;
}

/* Base types. RECORD: [id u][size i][signed i] */

annote *base_type::cvt_to_annote()
{
    char *name = nullptr;
    switch (oper) {
    case TYPE_INT: name = k_int_type; break;
    case TYPE_FLOAT: name = k_float_type; break;
    case TYPE_VOID: name = k_void_type; break;
    default:
        vorl_fail_message(("base_type::cvt_to_annote - invalid type "
                           "operator"));
    }
    annote *an = new_record(name, this);
    immed_list *iml = an->immeds();
    iml->append(immed(sz));
    iml->append(immed(sgn ? 1 : 0));
    return an;
}

void base_type::cvt_from_annote(annote *an, base_symtab *syms)
{
    type_node::cvt_from_annote(an, syms);
    immed_list *iml = an->immeds();
    sz = iml->pop().integer();
    sgn = (iml->pop().integer() != 0);
}

/* Enumerations. RECORD: [id u][name s][size i][signed i][n u]
 * ([member s][value i]) x n */

annote *enum_type::cvt_to_annote()
{
    annote *an = new_record(k_enum_type, this);
    immed_list *iml = an->immeds();
    iml->append(immed(my_name));
    iml->append(immed(sz));
    iml->append(immed(sgn ? 1 : 0));
    iml->append(immed(nvals));
    for (unsigned i = 0; i < nvals; i++) {
        iml->append(immed(names[i]));
        iml->append(immed(vals[i]));
    }
    return an;
}

void enum_type::cvt_from_annote(annote *an, base_symtab *syms)
{
    type_node::cvt_from_annote(an, syms);
    immed_list *iml = an->immeds();
    my_name = iml->pop().string();
    sz = iml->pop().integer();
    sgn = (iml->pop().integer() != 0);
    unsigned n = iml->pop().unsigned_int();
    resize(n);
    /* Stored as read: a file's values are not held to the size. */
    for (unsigned i = 0; i < n; i++) {
        names[i] = iml->pop().string();
        vals[i] = iml->pop().integer();
    }
}

/* Pointers. RECORD: [id u][referent id u] */

annote *ptr_type::cvt_to_annote()
{
    vorl_assert_message(ref != nullptr,
                        ("ptr_type::cvt_to_annote - missing ref type"));
    check_ref(ref);
    annote *an = new_record(k_ptr_type, this);
    an->immeds()->append(immed(ref->type_id()));
    return an;
}

void ptr_type::cvt_from_annote(annote *an, base_symtab *syms)
{
    type_node::cvt_from_annote(an, syms);
    unsigned rid = an->immeds()->pop().unsigned_int();
    ref = lookup_or_fail(syms, rid, "ptr_type");
}

/* Array bounds. BOUND: [1 i][value i] | [0 i][variable sym id u] |
 * [0 i][0 u] (unknown) */

void array_bound::add_to_immeds(immed_list *iml)
{
    if (is_cnst) {
        iml->append(immed(1));
        iml->append(immed(u.cnst));
    } else if (u.var) {
        if (write_scope) u.var->write_check();
        iml->append(immed(0));
        iml->append(immed(u.var->sym_id()));
    } else {
        iml->append(immed(0));
        iml->append(immed(0u));
    }
}

array_bound::array_bound(immed_list *iml, base_symtab *syms)
{
    if (iml->pop().integer() != 0) {
        is_cnst = TRUE;
        u.cnst = iml->pop().integer();
        return;
    }
    is_cnst = FALSE;
    u.var = nullptr;
    unsigned sid = iml->pop().unsigned_int();
    if (sid == 0) return;
    sym_node *s = syms ? syms->lookup_sym_id(sid) : nullptr;
    vorl_assert_message((s != nullptr) && s->is_var(),
                        ("array_bound - variable ID (%u) not found", sid));
    u.var = (var_sym *)s;
}

/* Arrays. RECORD: [id u][element id u][lower BOUND][upper BOUND] */

annote *array_type::cvt_to_annote()
{
    vorl_assert_message(elemt != nullptr,
                        ("array_type::cvt_to_annote - missing element type"));
    check_ref(elemt);
    annote *an = new_record(k_array_type, this);
    immed_list *iml = an->immeds();
    iml->append(immed(elemt->type_id()));
    low.add_to_immeds(iml);
    uppr.add_to_immeds(iml);
    return an;
}

void array_type::cvt_from_annote(annote *an, base_symtab *syms)
{
    type_node::cvt_from_annote(an, syms);
    immed_list *iml = an->immeds();
    unsigned eid = iml->pop().unsigned_int();
    low = array_bound(iml, syms);
    uppr = array_bound(iml, syms);
    elemt = lookup_or_fail(syms, eid, "array_type");
}

/* Functions. RECORD: [id u][return id u][n u][flags u][arg id u] x n */

annote *func_type::cvt_to_annote()
{
    vorl_assert_message(ret != nullptr,
                        ("func_type::cvt_to_annote - missing return type"));
    check_ref(ret);
    for (unsigned i = 0; i < nargs; i++) {
        vorl_assert_message(argts[i] != nullptr,
                            ("func_type::cvt_to_annote - missing type for "
                             "argument %u",
                             i));
        check_ref(argts[i]);
    }
    annote *an = new_record(k_func_type, this);
    immed_list *iml = an->immeds();
    iml->append(immed(ret->type_id()));
    iml->append(immed(nargs));
    unsigned flags = (vargs ? 1u : 0u) | (arg_info ? 0u : 2u);
    iml->append(immed(flags));
    for (unsigned i = 0; i < nargs; i++)
        iml->append(immed(argts[i]->type_id()));
    return an;
}

void func_type::cvt_from_annote(annote *an, base_symtab *syms)
{
    type_node::cvt_from_annote(an, syms);
    immed_list *iml = an->immeds();
    ret = lookup_or_fail(syms, iml->pop().unsigned_int(), "func_type");
    unsigned n = iml->pop().unsigned_int();
    unsigned flags = iml->pop().unsigned_int();
    vargs = (flags & 1u) ? TRUE : FALSE;
    if (n == unknown_arg_count) {
        nargs = 0;
        arg_info = FALSE;
        return;
    }
    set_num_args(n);
    for (unsigned i = 0; i < n; i++)
        argts[i] = lookup_or_fail(syms, iml->pop().unsigned_int(),
                                  "func_type");
    arg_info = (flags & 2u) ? FALSE : TRUE;
}

/* Aggregates. RECORD: [id u][name s][size i][n u]
 * ([field s][field type id u][offset i]) x n */

annote *struct_type::cvt_to_annote()
{
    for (unsigned i = 0; i < ntypes; i++) {
        vorl_assert_message(types[i] != nullptr,
                            ("struct_type::cvt_to_annote - missing type for "
                             "field %u",
                             i));
        check_ref(types[i]);
    }
    char *name = (oper == TYPE_GROUP)   ? k_group_type
                 : (oper == TYPE_UNION) ? k_union_type
                                        : k_struct_type;
    annote *an = new_record(name, this);
    immed_list *iml = an->immeds();
    iml->append(immed(my_name));
    iml->append(immed(sz));
    iml->append(immed(ntypes));
    for (unsigned i = 0; i < ntypes; i++) {
        iml->append(immed(names[i]));
        iml->append(immed(types[i]->type_id()));
        iml->append(immed(offsets[i]));
    }
    return an;
}

void struct_type::cvt_from_annote(annote *an, base_symtab *syms)
{
    type_node::cvt_from_annote(an, syms);
    immed_list *iml = an->immeds();
    my_name = iml->pop().string();
    sz = iml->pop().integer();
    unsigned n = iml->pop().unsigned_int();
    set_num_fields(n);
    for (unsigned i = 0; i < n; i++) {
        names[i] = iml->pop().string();
        types[i] = lookup_or_fail(syms, iml->pop().unsigned_int(),
                                  "struct_type");
        offsets[i] = iml->pop().integer();
    }
}

/* Modifiers. RECORD: [id u][base id u] */

annote *modifier_type::cvt_to_annote()
{
    char *name = nullptr;
    switch (oper) {
    case TYPE_CONST: name = k_const_type; break;
    case TYPE_VOLATILE: name = k_volatile_type; break;
    case TYPE_CALL_BY_REF: name = k_call_by_ref_type; break;
    case TYPE_NULL: name = k_null_type; break;
    default:
        vorl_fail_message(("modifier_type::cvt_to_annote - invalid type "
                           "operator"));
    }
    vorl_assert_message(typ != nullptr,
                        ("modifier_type::cvt_to_annote - missing base type"));
    check_ref(typ);
    annote *an = new_record(name, this);
    an->immeds()->append(immed(typ->type_id()));
    return an;
}

void modifier_type::cvt_from_annote(annote *an, base_symtab *syms)
{
    type_node::cvt_from_annote(an, syms);
    unsigned bid = an->immeds()->pop().unsigned_int();
    typ = lookup_or_fail(syms, bid, "modifier_type");
}

/* ------------------------------------------------------ checks on reading */

namespace {

/* Walks a record's immediates against the layout of its kind, failing on
 * the first immediate that is missing or of the wrong kind. */
class record_walker {
    immed_list_iter it;
    const char *file;
    const char *name;
    unsigned pos;

public:
    record_walker(immed_list *iml, const char *f, const char *n)
        : it(iml), file(f), name(n), pos(0)
    {
    }

    [[noreturn]] void fail(const char *what)
    {
        error_line(1, nullptr, "File '%s': malformed type record \"%s\" (%s)",
                   file, name, what);
        abort(); /* error_line with status 1 exits; this is for the compiler */
    }

    immed next()
    {
        if (it.is_empty()) fail("too few immediates");
        pos++;
        return it.step();
    }

    unsigned u()
    {
        immed v = next();
        if (!v.is_unsigned_int()) fail("an unsigned integer was expected");
        return v.unsigned_int();
    }

    int i()
    {
        immed v = next();
        if (!v.is_integer()) fail("an integer was expected");
        return v.integer();
    }

    void s()
    {
        if (!next().is_string()) fail("a string was expected");
    }

    void bound()
    {
        if (i() != 0)
            i();
        else
            u();
    }

    void end()
    {
        if (!it.is_empty()) fail("too many immediates");
    }
};

} // namespace

void check_type_record(annote *an, const char *file_name)
{
    char *n = an->name();
    boolean base = (n == k_int_type) || (n == k_float_type) ||
                   (n == k_void_type);
    boolean aggregate = (n == k_group_type) || (n == k_struct_type) ||
                        (n == k_union_type);
    boolean modifier = (n == k_const_type) || (n == k_volatile_type) ||
                       (n == k_call_by_ref_type) || (n == k_null_type);
    boolean known = base || aggregate || modifier || (n == k_enum_type) ||
                    (n == k_ptr_type) || (n == k_array_type) ||
                    (n == k_func_type);
    if (!known) return; /* scan_from_annote refuses it by its own message */

    immed_list *iml = an->immeds();
    if (!iml) return;
    record_walker w(iml, file_name, n);
    w.u(); /* the type's own ID */
    if (base) {
        int size = w.i();
        int sgn = w.i();
        /* Every table's void is the one predefined void: a different one
         * would be written as a type the output never defines. */
        if (n == k_void_type && (size != 0 || sgn != 0))
            w.fail("a void type has size 0 and no sign");
    } else if (n == k_enum_type) {
        w.s();
        w.i();
        w.i();
        unsigned count = w.u();
        for (unsigned k = 0; k < count; k++) {
            w.s();
            w.i();
        }
    } else if ((n == k_ptr_type) || modifier) {
        w.u();
    } else if (n == k_array_type) {
        w.u();
        w.bound();
        w.bound();
    } else if (n == k_func_type) {
        w.u();
        unsigned count = w.u();
        w.u();
        if (count != unknown_arg_count)
            for (unsigned k = 0; k < count; k++) w.u();
    } else { /* aggregate */
        w.s();
        w.i();
        unsigned count = w.u();
        for (unsigned k = 0; k < count; k++) {
            w.s();
            w.u();
            w.i();
        }
    }
    w.end();
}

/* The components that size(), unqual(), is_same() and compatible() follow:
 * every component except the fields of aggregates, at which they stop. */
static unsigned followed_components(type_node *t)
{
    return t->is_struct() ? 0 : t->num_ref_types();
}

void check_type_cycles(type_node_list *types, const char *file_name)
{
    enum { in_progress = 0, done = 1 };
    struct info {
        int state;
        unsigned height; /* longest followed chain below, once done */
    };
    std::unordered_map<type_node *, info> seen;
    /* Depth-first, with an explicit stack: the graph comes from a file and
     * may be as deep as the file is long. */
    std::vector<std::pair<type_node *, unsigned>> stack;

    type_node_list_iter tnli(types);
    while (!tnli.is_empty()) {
        type_node *root = tnli.step();
        if (seen.count(root)) continue;
        seen[root] = {in_progress, 0};
        stack.push_back({root, 0});
        while (!stack.empty()) {
            type_node *t = stack.back().first;
            unsigned next = stack.back().second;
            if (next < followed_components(t)) {
                stack.back().second++;
                type_node *c = t->ref_type(next);
                if (!c) continue;
                auto found = seen.find(c);
                if (found == seen.end()) {
                    seen[c] = {in_progress, 0};
                    stack.push_back({c, 0});
                } else if (found->second.state == in_progress) {
                    error_line(1, nullptr,
                               "File '%s': type #%u refers back to itself "
                               "other than through a group, struct or union",
                               file_name, c->type_id());
                }
                continue;
            }
            unsigned height = 0;
            for (unsigned k = 0; k < followed_components(t); k++) {
                type_node *c = t->ref_type(k);
                if (c && (seen[c].height + 1 > height))
                    height = seen[c].height + 1;
            }
            if (height > max_type_nesting)
                error_line(1, nullptr,
                           "File '%s': type #%u is nested more than %u "
                           "levels deep",
                           file_name, t->type_id(), max_type_nesting);
            seen[t] = {done, height};
            stack.pop_back();
        }
    }
}
