/* c_names.cc: the C identifiers of VORL symbols.
 *
 * Variables and procedures of the global table keep their names, so that
 * the program links with the C library and with other units. The others
 * (the file table's, static locals hoisted to file scope, locals,
 * parameters) keep theirs when they are valid C identifiers that clash with
 * nothing, and get a numbered suffix otherwise. Names the back end makes
 * itself start with "vorl_rt_" or are "vorl_t" and a number; a symbol with
 * such a name is renamed. A global whose name C cannot spell as it is (a
 * `$` or UTF-8 name, a keyword, a name of the back end's) is written
 * under a name "vorl_rt_asm_..." declared with its own name as assembler
 * name, so that the linker finds it.
 */
#include <cctype>
#include <cstring>

#include "c_writer.h"
#include "tools/c_annotes.h"

static const char *const c_keywords[] = {
    "auto", "break", "case", "char", "const", "continue", "default", "do",
    "double", "else", "enum", "extern", "float", "for", "goto", "if",
    "inline", "int", "long", "register", "restrict", "return", "short",
    "signed", "sizeof", "static", "struct", "switch", "typedef", "union",
    "unsigned", "void", "volatile", "while", "_Bool", "_Complex",
    "_Imaginary", "asm", "typeof", "main"};

/* Names a local or file-scope symbol may not take as they are. "main" is
 * listed because only the global procedure may be called main. */
static boolean reserved(const std::string &n)
{
    for (const char *k : c_keywords)
        if (n == k) return TRUE;
    if (n.compare(0, 8, "vorl_rt_") == 0) return TRUE;
    if (n.size() > 6 && n.compare(0, 6, "vorl_t") == 0) {
        boolean digits = TRUE;
        for (size_t k = 6; k < n.size(); k++)
            if (!isdigit((unsigned char)n[k])) digits = FALSE;
        if (digits) return TRUE;
    }
    return FALSE;
}

static boolean valid_identifier(const char *s)
{
    if (s == nullptr || *s == '\0') return FALSE;
    if (!isalpha((unsigned char)*s) && *s != '_') return FALSE;
    for (const char *p = s; *p; p++)
        if (!isalnum((unsigned char)*p) && *p != '_') return FALSE;
    return TRUE;
}

/* The name with every character that C does not take made '_'. */
static std::string sanitized(const char *s)
{
    std::string r = s ? s : "";
    for (char &c : r)
        if (!isalnum((unsigned char)c) && c != '_') c = '_';
    if (r.empty() || isdigit((unsigned char)r[0])) r = "v_" + r;
    return r;
}

const std::string &c_writer::name_of(sym_node *s)
{
    auto l = local_names.find(s);
    if (l != local_names.end()) return l->second;
    auto g = global_names.find(s);
    if (g != global_names.end()) return g->second;
    fail("symbol %s is used outside its scope", s->name());
}

std::string c_writer::unique_file_name(const std::string &base)
{
    std::string n = base;
    for (unsigned k = 1; reserved(n) || file_scope_names.count(n); k++)
        n = base + "_" + std::to_string(k);
    file_scope_names.insert(n);
    return n;
}

void c_writer::name_global(sym_node *s)
{
    if (global_names.count(s)) return;
    base_symtab *t = s->parent();
    boolean external_linkage = t != nullptr && t->kind() == SYMTAB_GLOBAL;
    if (external_linkage) {
        std::string n = s->name() ? s->name() : "";
        if (n.empty()) fail("a global symbol without a name");
        if (linker_names.count(n)) fail("two global symbols are both called `%s'", s->name());
        linker_names.insert(n);
        if (!valid_identifier(s->name()) || (reserved(n) && !(n == "main" && s->is_proc()))) {
            /* The linker still sees the symbol's own name: C refers to it
             * under a name of the back end's with that assembler name. */
            std::string base = "vorl_rt_asm_" + sanitized(s->name());
            std::string c = base;
            for (unsigned k = 1; file_scope_names.count(c); k++) c = base + "_" + std::to_string(k);
            file_scope_names.insert(c);
            global_names[s] = c;
            asm_names[s] = n;
            return;
        }
        if (file_scope_names.count(n))
            fail("two global symbols are both called `%s'", s->name());
        file_scope_names.insert(n);
        global_names[s] = n;
    } else {
        global_names[s] = unique_file_name(sanitized(s->name()));
    }
}

std::string c_writer::asm_label(sym_node *s)
{
    auto a = asm_names.find(s);
    if (a == asm_names.end()) return "";
    return " __asm__(" + c_string_literal(a->second) + ")";
}

std::string c_writer::linker_name_of(sym_node *s)
{
    auto a = asm_names.find(s);
    return a != asm_names.end() ? a->second : name_of(s);
}

void c_writer::name_local(sym_node *s, std::set<std::string> &taken)
{
    std::string base = sanitized(s->name());
    std::string n = base;
    for (unsigned k = 1; reserved(n) || file_scope_names.count(n) || taken.count(n); k++)
        n = base + "_" + std::to_string(k);
    taken.insert(n);
    local_names[s] = n;
}

void c_writer::forget_locals()
{
    local_names.clear();
}

/* The only datum of an annotation, if it has exactly one. */
static boolean only_datum(immed_list *l, immed &out)
{
    if (l == nullptr || l->count() != 1) return FALSE;
    immed_list_iter it(l);
    out = it.step();
    return TRUE;
}

/* One string datum of an annotation, or a fault naming the symbol. */
static const char *string_datum(sym_node *s, const char *annote_name)
{
    immed v;
    if (!only_datum((immed_list *)s->peek_annote(annote_name), v) || !v.is_string())
        fail("\"%s\" annotation of `%s' without its string", annote_name, s->name());
    return v.string();
}

std::string c_writer::attributes_of(sym_node *s)
{
    std::string a;
    if (s->peek_annote(c_annotes.weak) != nullptr) a += " __attribute__((weak))";
    if (s->peek_annote(c_annotes.section) != nullptr)
        a += " __attribute__((section(" + c_string_literal(string_datum(s, c_annotes.section)) + ")))";
    if (s->peek_annote(c_annotes.alias) != nullptr) {
        const char *target = string_datum(s, c_annotes.alias);
        sym_node *t = s->is_proc() ? file_table->lookup_sym(target, SYM_PROC, TRUE)
                                   : (sym_node *)file_table->lookup_var(target, TRUE);
        if (t == nullptr) fail("`%s' is an alias of `%s', which the file does not have", s->name(), target);
        a += " __attribute__((alias(" + c_string_literal(linker_name_of(t)) + ")))";
    }
    for (char *which : {c_annotes.constructor, c_annotes.destructor}) {
        immed_list *l = (immed_list *)s->peek_annote(which);
        if (l == nullptr) continue;
        a += which == c_annotes.constructor ? " __attribute__((constructor" : " __attribute__((destructor";
        immed priority;
        if (only_datum(l, priority) && priority.is_integer())
            a += "(" + std::to_string(priority.integer()) + ")";
        a += "))";
    }
    return a;
}
