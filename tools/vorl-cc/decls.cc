/* decls.cc: the symbols of C declarations.
 *
 * Functions become procedure symbols with their function types: those with
 * internal linkage (static) in the file symbol table, the others in the
 * global table; declared-only functions such as printf stay external.
 * Variables of the file scope go to the same two tables; those this file
 * defines (with or without an initialiser, tentative definitions included)
 * get a variable definition in the file table, with the alignment clang
 * gives them. Locals and parameters live in the procedure's own table:
 * the locals of nested C scopes are hoisted into it, so a name already
 * visible there (an earlier local, a global, a procedure) makes the new
 * one "name_1", "name_2", ... Static locals are procedure-table variables
 * with a definition there. String literals and file-scope compound
 * literals are unnamed static arrays of the file table ("__str<n>",
 * "__lit<n>") with their characters or values as initial data.
 *
 * Relies on translator.h and on the procedure state `cur` for locals.
 * Guarantees: one symbol per canonical declaration (redeclarations share
 * it), named as the linker sees it (the assembler name of a declaration
 * that has one, so declarations of one linker name share a symbol); equal
 * string literals share one array.
 */
#include "tools/vorl-cc/translator.h"

#include <algorithm>

#include "clang/AST/Attr.h"
#include "clang/AST/Decl.h"
#include "clang/AST/Expr.h"
#include "tools/c_annotes.h"

namespace vorl_cc {

/* The declaration whose type is the most complete: the definition when
 * there is one, else the latest redeclaration (clang merges the types of
 * redeclarations into the later ones). */
static const clang::FunctionDecl *typed_decl(const clang::FunctionDecl *fd)
{
    if (const clang::FunctionDecl *def = fd->getDefinition()) return def;
    return fd->getMostRecentDecl();
}

proc_sym *translator::proc_for(const clang::FunctionDecl *fd)
{
    const clang::FunctionDecl *canon = fd->getCanonicalDecl();
    auto it = syms.find(canon);
    if (it != syms.end()) return (proc_sym *)it->second;
    const clang::FunctionDecl *td = typed_decl(fd);
    func_type *ft = (func_type *)vtype(td->getType(), td->getLocation());
    global_symtab *tab =
        fd->getFormalLinkage() == clang::InternalLinkage ? (global_symtab *)file : globals;
    /* A library function may have been called as __builtin_name first. */
    std::string name = linker_name(fd);
    proc_sym *p = tab == globals ? globals->lookup_proc(name.c_str(), FALSE) : nullptr;
    if (p == nullptr) p = tab->new_proc(ft, src_c, name.c_str());
    p->set_userdef();
    syms[canon] = p;
    carry_attributes(p, fd);
    return p;
}

proc_sym *translator::library_proc(const clang::FunctionDecl *builtin)
{
    std::string name = builtin->getName().str();
    if (name.compare(0, 10, "__builtin_") == 0) name.erase(0, 10);
    if (proc_sym *p = globals->lookup_proc(name.c_str(), FALSE)) return p;
    func_type *ft = (func_type *)vtype(builtin->getType(), builtin->getLocation());
    return globals->new_proc(ft, src_c, name.c_str());
}

bool translator::name_taken(const char *name)
{
    base_symtab *scope = cur.table != nullptr ? (base_symtab *)cur.table : (base_symtab *)file;
    return scope->lookup_var(name, TRUE) != nullptr ||
           scope->lookup_sym(name, SYM_PROC, TRUE) != nullptr;
}

std::string translator::unique_local_name(const std::string &base)
{
    if (!name_taken(base.c_str())) return base;
    /* The search for base_<n> goes on from where the last one for this base
     * ended: names below it are all taken, and a thousand blocks that
     * each declare an `i` cost a thousand lookups, not half a million. */
    unsigned &next = cur.table != nullptr ? cur.next_suffix[base] : file_next_suffix[base];
    for (unsigned n = next > 0 ? next : 1;; n++) {
        std::string name = base + "_" + std::to_string(n);
        if (!name_taken(name.c_str())) {
            next = n + 1;
            return name;
        }
    }
}

/* The declaration whose type is complete (int a[]; int a[10];). */
static const clang::VarDecl *typed_var(const clang::VarDecl *vd)
{
    if (const clang::VarDecl *def = vd->getDefinition()) return def;
    if (const clang::VarDecl *def = vd->getActingDefinition()) return def;
    return vd->getMostRecentDecl();
}

/* The alignment in bits that a type has from its members alone, without
 * the aligned attributes of typedefs, records and fields: what a reader of
 * the VORL type can tell (the largest alignment of its scalars). */
static int64_t member_align(clang::ASTContext &ctx, clang::QualType t)
{
    t = t.getCanonicalType();
    if (const clang::ArrayType *at = ctx.getAsArrayType(t))
        return member_align(ctx, at->getElementType());
    if (const auto *rt = t->getAs<clang::RecordType>()) {
        int64_t a = 8;
        for (const clang::FieldDecl *f : rt->getDecl()->fields())
            a = std::max(a, member_align(ctx, f->getType()));
        return a;
    }
    return (int64_t)ctx.getTypeAlign(t);
}

var_sym *translator::local_var(const clang::VarDecl *vd)
{
    if (cur.table == nullptr) refuse(vd, "local variable outside a function");
    if (vd->getType()->isVariablyModifiedType()) refuse(vd, "variable-length array");
    std::string name = vd->getName().str();
    if (name.empty()) name = "__arg";
    var_sym *v =
        cur.table->new_var(vtype(vd->getType(), vd->getLocation()), unique_local_name(name).c_str());
    v->set_userdef();
    /* _Alignas, or a type declared aligned: storage without a definition
     * keeps its alignment in an annotation (a definition has its own). */
    int64_t align = (int64_t)ctx.toBits(ctx.getDeclAlign(vd));
    if (!vd->isStaticLocal() && align > member_align(ctx, vd->getType())) {
        immed_list *l = new immed_list;
        l->append(immed((int)align));
        v->append_annote(c_annotes.align, l);
    }
    return v;
}

var_sym *translator::var_for(const clang::VarDecl *vd)
{
    const clang::VarDecl *canon = vd->getCanonicalDecl();
    auto it = syms.find(canon);
    if (it != syms.end()) return (var_sym *)it->second;
    if (vd->getTLSKind() != clang::VarDecl::TLS_None) refuse(vd, "thread-local variable");

    var_sym *v;
    if (vd->isStaticLocal()) {
        /* A static local: storage of its own, named in the procedure. */
        v = local_var(vd);
        syms[canon] = v;
        cur.table->define_var(v, (int)ctx.toBits(ctx.getDeclAlign(vd)));
        define_static_data(v, vd);
        carry_attributes(v, vd);
        return v;
    }
    if (vd->isLocalVarDeclOrParm() && !vd->hasExternalStorage()) {
        v = local_var(vd);
        syms[canon] = v;
        carry_attributes(v, vd);
        return v;
    }
    /* File scope, or a block-scope extern declaration of a global. */
    const clang::VarDecl *td = typed_var(vd);
    global_symtab *tab =
        vd->getFormalLinkage() == clang::InternalLinkage ? (global_symtab *)file : globals;
    if (vd->getType()->isVariablyModifiedType()) refuse(vd, "variable-length array");
    if (vd->getStorageClass() == clang::SC_Register) refuse(vd, "global register variable");
    std::string name = linker_name(vd);
    /* Two declarations may name one object (int a __asm__("b"); int b;). */
    v = tab == globals ? globals->lookup_var(name.c_str(), FALSE) : nullptr;
    if (v == nullptr) v = tab->new_var(vtype(td->getType(), td->getLocation()), name.c_str());
    v->set_userdef();
    syms[canon] = v;
    const clang::VarDecl *def = vd->getDefinition();
    if (def == nullptr) def = vd->getActingDefinition();
    /* An alias is another name of storage defined elsewhere. */
    if (def != nullptr && !v->has_var_def() && !vd->hasAttr<clang::AliasAttr>())
        file->define_var(v, (int)ctx.toBits(ctx.getDeclAlign(def)));
    carry_attributes(v, vd);
    return v;
}

/* A name of the file scope that no visible variable has yet. */
static std::string fresh_file_name(file_symtab *file, const char *base, unsigned &counter)
{
    for (;;) {
        std::string name = base + std::to_string(++counter);
        if (file->lookup_var(name.c_str(), TRUE) == nullptr &&
            file->lookup_sym(name.c_str(), SYM_PROC, TRUE) == nullptr)
            return name;
    }
}

var_sym *translator::string_var(const clang::StringLiteral *s)
{
    string_key key(
        std::to_string(s->getCharByteWidth()) + ":" + s->getType().getAsString(), s->getBytes());
    auto it = strings.find(key);
    if (it != strings.end()) return it->second;
    static unsigned counter = 0;
    type_node *t = vtype(s->getType(), s->getBeginLoc());
    var_sym *v = file->new_var(t, fresh_file_name(file, "__str", counter).c_str());
    var_def *d = file->define_var(v, (int)ctx.getTypeAlign(s->getType()));
    strings[key] = v;

    const auto *at = ctx.getAsConstantArrayType(s->getType());
    std::vector<data_item> items;
    string_data(s, at->getElementType(), at->getSize().getZExtValue(), 0, true, items);
    attach_data(d, items, (int64_t)ctx.getTypeSize(s->getType()));
    return v;
}

var_sym *translator::bytes_var(const std::vector<uint8_t> &bytes, clang::SourceLocation where)
{
    static unsigned counter = 0;
    clang::QualType at = ctx.getConstantArrayType(ctx.UnsignedCharTy,
                                                  llvm::APInt(64, bytes.size()), nullptr,
                                                  clang::ArrayType::Normal, 0);
    var_sym *v = file->new_var(vtype(at, where), fresh_file_name(file, "__bits", counter).c_str());
    v->set_addr_taken();
    /* Aligned for any scalar the bytes are read as. */
    var_def *d = file->define_var(v, (int)ctx.getTypeAlign(ctx.LongDoubleTy));
    std::vector<data_item> items;
    for (size_t k = 0; k < bytes.size(); k++)
        items.push_back({(int64_t)k * 8, 8, int_immed(bytes[k])});
    attach_data(d, items, (int64_t)bytes.size() * 8);
    return v;
}

var_sym *translator::literal_var(const clang::CompoundLiteralExpr *e)
{
    auto it = literals.find(e);
    if (it != literals.end()) return it->second;
    static unsigned counter = 0;
    type_node *t = vtype(e->getType(), e->getBeginLoc());
    var_sym *v = file->new_var(t, fresh_file_name(file, "__lit", counter).c_str());
    var_def *d = file->define_var(v, (int)ctx.getTypeAlign(e->getType()));
    literals[e] = v;
    std::vector<init_part> parts;
    bool zeros = false;
    split_init(e->getType(), e->getInitializer(), 0, parts, zeros);
    std::vector<data_item> items;
    for (const init_part &p : parts)
        if (!constant_part(p, items)) refuse(p.init, "initialiser that is not a constant");
    attach_data(d, items, bits_of(e->getType()));
    return v;
}

}  // namespace vorl_cc
