/* aman.cc: the annotation registry and the library's predefined names.
 *
 * The registry is two views of the same definitions: a trie from the name's
 * characters to its annote_def (for lookups from annotations, which carry
 * only the interned name), and a list in registration order that owns the
 * definitions. A name enters both or neither.
 */
#include "vorl/aman.h"

#include <cstdint>
#include <unordered_map>

#include "vorl/stringtable.h"
#include "vorl/tree_string_index.h"

string_index *registered_annotes = nullptr;
annote_def_list *registration_list = nullptr;

/* Every annotation read, written or looked at asks for its definition by
 * name, and the name is nearly always the interned copy that the definition
 * holds itself. So a map from those copies answers first; other texts (and
 * unregistered names) go to the trie. An interned text stays at its address
 * until the string table is destroyed, after the registry, so a pointer
 * found here always spells its definition's name. */
namespace {
struct interned_hash {
    size_t operator()(const char *p) const
    {
        return static_cast<size_t>((reinterpret_cast<uintptr_t>(p) * 0x9E3779B97F4A7C15ull) >> 32);
    }
};
std::unordered_map<const char *, annote_def *, interned_hash> by_interned_name;

/* In front of the map, the last definitions found there, one per slot by
 * the text's address: a procedure's annotations use a handful of names
 * over and over, and a slot costs a compare where the map costs a hash,
 * a division and a chain. Only answers from the map are kept, so a slot is
 * as valid as the map; it is emptied whenever the map changes. */
const unsigned recent_slots = 64;
struct recent_lookup {
    const char *name;
    annote_def *def;
};
recent_lookup recent[recent_slots];

unsigned recent_slot(const char *p)
{
    return static_cast<unsigned>(
        (reinterpret_cast<uintptr_t>(p) * 0x9E3779B97F4A7C15ull) >> 58);
}

void forget_recent()
{
    for (recent_lookup &r : recent)
        r = recent_lookup{nullptr, nullptr};
}
}  // namespace

annote_def::annote_def(const char *n, boolean b)
    : nm(n != nullptr ? lexicon->enter(n)->sp : nullptr), out(b)
{
}

struct_annote_def::struct_annote_def(const char *n, boolean b,
                                     cvt_from_imm_f f, cvt_to_imm_f t,
                                     ann_free_f d, ann_print_f p)
    : annote_def(n, b), from_f(f), to_f(t), free_f(d), pr_f(p)
{
    /* An output annotation is written through its immediate view. */
    vorl_assert((t != NULL) || (!b));
}

void init_aman()
{
    registered_annotes = new tree_string_index(' ', '~', 4);
    registration_list = new annote_def_list;
    by_interned_name.clear();
    forget_recent();
}

void free_aman()
{
    delete registered_annotes;
    registered_annotes = nullptr;
    by_interned_name.clear();
    forget_recent();
    if (registration_list != nullptr) {
        while (!registration_list->is_empty())
            delete registration_list->pop();
        delete registration_list;
        registration_list = nullptr;
    }
}

void register_annote(annote_def *def)
{
    vorl_assert(registered_annotes != NULL);
    if (registered_annotes->exists(def->name())) {
        error_line(1, nullptr, "Attempt to register annote name '%s' twice",
                   def->name());
        return;
    }
    registered_annotes->enter(def->name(), def);
    by_interned_name[def->name()] = def;
    forget_recent();
    registration_list->append(def);
}

annote_def *lookup_annote(const char *name)
{
    if (name == nullptr)
        return nullptr;
    vorl_assert(registered_annotes != NULL);
    recent_lookup &r = recent[recent_slot(name)];
    if (r.name == name)
        return r.def;
    auto found = by_interned_name.find(name);
    if (found != by_interned_name.end()) {
        r = recent_lookup{name, found->second};
        return found->second;
    }
    return static_cast<annote_def *>(registered_annotes->lookup(name));
}

char *k_fill;
char *k_repeat_init;
char *k_multi_init;
char *k_enable_exceptions;
char *k_line;
char *k_reg_num;
char *k_fields;
char *k_call_by_ref;
char *k_orig_type;
char *k_common_block;
char *k_common_field;
char *k_common_shape;
char *k_history;
char *k_version_history;
char *k_source_file_name;
char *k_int_type;
char *k_float_type;
char *k_void_type;
char *k_ptr_type;
char *k_array_type;
char *k_func_type;
char *k_group_type;
char *k_struct_type;
char *k_union_type;
char *k_enum_type;
char *k_null_type;
char *k_const_type;
char *k_volatile_type;
char *k_call_by_ref_type;
char *k_is_big_endian;
char *k_char_is_signed;
char *k_addressable_size;
char *k_C_type_size;
char *k_C_type_align;
char *k_array_align;
char *k_struct_align;
char *k_ptr_diff_type;
char *k_base_symtab;
char *k_block_symtab;
char *k_proc_symtab;
char *k_var_counter;
char *k_label_counter;
char *k_next_inum;
char *k_next_sym_id;
char *k_next_type_id;
char *k_param;
char *k_symbols;
char *k_types;
char *k_var_defs;
char *k_sym_annotes;
char *k_type_annotes;
char *k_var_def_annotes;
char *k_labelsym;
char *k_procsym;
char *k_varsym;
char *k_var_def;
char *k_block;
char *k_for;
char *k_loop;
char *k_if;
char *k_list_end;
char *k_file_symtab_ptr;
char *k_proc_in_file;
char *k_file_num;
char *k_clone;

namespace {

struct predefined_annote {
    char **global;
    const char *text;
    boolean output;
};

/* Registration order is observable (registration_list), so keep it. */
const predefined_annote predefined_annotes[] = {
    {&k_fill, "fill", TRUE},
    {&k_repeat_init, "repeat_init", TRUE},
    {&k_multi_init, "multi_init", TRUE},
    {&k_enable_exceptions, "enable_exceptions", TRUE},
    {&k_line, "line", TRUE},
    {&k_reg_num, "reg_num", TRUE},
    {&k_fields, "fields", TRUE},
    {&k_call_by_ref, "call_by_ref", TRUE},
    {&k_orig_type, "orig_type", FALSE},
    {&k_common_block, "common_block", TRUE},
    {&k_common_field, "common_field", FALSE},
    {&k_common_shape, "common_shape", TRUE},
    {&k_history, "history", TRUE},
    {&k_version_history, "version_history", TRUE},
    {&k_source_file_name, "source_file_name", TRUE},
    {&k_int_type, "!int_type!", TRUE},
    {&k_float_type, "!float_type!", TRUE},
    {&k_void_type, "!void_type!", TRUE},
    {&k_ptr_type, "!ptr_type!", TRUE},
    {&k_array_type, "!array_type!", TRUE},
    {&k_func_type, "!func_type!", TRUE},
    {&k_group_type, "!group_type!", TRUE},
    {&k_struct_type, "!struct_type!", TRUE},
    {&k_union_type, "!union_type!", TRUE},
    {&k_enum_type, "!enum_type!", TRUE},
    {&k_null_type, "!null_type!", TRUE},
    {&k_const_type, "!const_type!", TRUE},
    {&k_volatile_type, "!volatile_type!", TRUE},
    {&k_call_by_ref_type, "!call_by_ref_type!", TRUE},
    {&k_is_big_endian, "!k_is_big_endian!", TRUE},
    {&k_char_is_signed, "!k_char_is_signed!", TRUE},
    {&k_addressable_size, "!k_addressable_size!", TRUE},
    {&k_C_type_size, "!k_C_type_size!", TRUE},
    {&k_C_type_align, "!k_C_type_align!", TRUE},
    {&k_array_align, "!k_array_align!", TRUE},
    {&k_struct_align, "!k_struct_align!", TRUE},
    {&k_ptr_diff_type, "!k_ptr_diff_type!", TRUE},
    {&k_base_symtab, "!base_symtab!", TRUE},
    {&k_block_symtab, "!block_symtab!", TRUE},
    {&k_proc_symtab, "!proc_symtab!", TRUE},
    {&k_var_counter, "!var_counter!", TRUE},
    {&k_label_counter, "!label_counter!", TRUE},
    {&k_next_inum, "!next_inum!", TRUE},
    {&k_next_sym_id, "!next_sym_id!", TRUE},
    {&k_next_type_id, "!next_type_id!", TRUE},
    {&k_param, "!param!", TRUE},
    {&k_symbols, "!symbols!", TRUE},
    {&k_types, "!types!", TRUE},
    {&k_var_defs, "!var_defs!", TRUE},
    {&k_sym_annotes, "!sym_annotes!", TRUE},
    {&k_type_annotes, "!type_annotes!", TRUE},
    {&k_var_def_annotes, "!var_def_annotes!", TRUE},
    {&k_labelsym, "!labelsym!", TRUE},
    {&k_procsym, "!procsym!", TRUE},
    {&k_varsym, "!varsym!", TRUE},
    {&k_var_def, "!var_def!", TRUE},
    {&k_block, "!block!", TRUE},
    {&k_for, "!for!", TRUE},
    {&k_loop, "!loop!", TRUE},
    {&k_if, "!if!", TRUE},
    {&k_list_end, "!list_end!", TRUE},
    {&k_file_symtab_ptr, "!file_symtab_ptr!", TRUE},
    {&k_proc_in_file, "!proc_in_file!", TRUE},
    {&k_file_num, "!file_num!", TRUE},
    {&k_clone, "!clone!", TRUE},
};

} // namespace

void init_vorl_annotes()
{
    for (const predefined_annote &p : predefined_annotes) {
        *p.global = lexicon->enter(p.text)->sp;
        register_annote(new annote_def(*p.global, p.output));
    }
}
