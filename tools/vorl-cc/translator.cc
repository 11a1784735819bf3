/* translator.cc: the walk over a whole translation unit, and the refusal of
 * constructs that vorl-cc does not translate.
 *
 * The unit is translated in two rounds. The first makes the symbols of the
 * file scope: a procedure symbol for every function and a variable for every
 * variable declared in the main file or referenced from anywhere (the
 * hundreds of unused declarations of the system headers are left out), so
 * that the names of locals can be checked against every global name before
 * any body is built. The second defines the variables with storage (their
 * initial data) and translates every function body the file defines (and
 * the static functions of headers that are used), writing each procedure
 * as soon as it is complete.
 *
 * Relies on translator.h. Guarantees: a refusal names the file and line of
 * the construct and ends the run with exit status 1.
 */
#include "tools/vorl-cc/translator.h"

#include <cstdio>
#include <cstdlib>

#include "clang/AST/Attr.h"
#include "clang/AST/Decl.h"
#include "clang/Basic/SourceManager.h"

namespace vorl_cc {

void unsupported(const clang::SourceManager &sm, clang::SourceLocation loc,
                 const std::string &what)
{
    fflush(stdout);
    clang::PresumedLoc p;
    if (loc.isValid()) p = sm.getPresumedLoc(sm.getExpansionLoc(loc));
    if (p.isValid()) {
        fprintf(stderr, "%s:%u: unsupported: %s\n", p.getFilename(), p.getLine(),
                what.c_str());
    } else {
        const clang::FileEntry *fe = sm.getFileEntryForID(sm.getMainFileID());
        fprintf(stderr, "%s: unsupported: %s\n",
                fe ? fe->getName().str().c_str() : "vorl-cc", what.c_str());
    }
    exit(1);
}

translator::translator(clang::ASTContext &c, file_set_entry *out)
    : ctx(c), sm(c.getSourceManager()), fse(out), globals(fileset->globals()),
      file(out->symtab())
{
}

void translator::refuse(clang::SourceLocation loc, const std::string &what)
{
    unsupported(sm, loc, what);
}

/* The main file's name as the command line gave it. */
static std::string main_file_name(const clang::SourceManager &sm)
{
    const clang::FileEntry *fe = sm.getFileEntryForID(sm.getMainFileID());
    return fe != nullptr ? fe->getName().str() : std::string("<stdin>");
}

static bool in_main_file(const clang::SourceManager &sm, const clang::Decl *d)
{
    return sm.isInMainFile(sm.getExpansionLoc(d->getLocation()));
}

/* Whether the unit defines the function, as a C compiler would: every
 * external definition, wherever it comes from (a C file may include another
 * one, and the program links it from this unit); an internal one when it is
 * used or written in the main file (headers are full of unused static
 * inline functions); never a gnu_inline or C99 inline definition, which
 * only stands beside an external definition in some other unit. */
static bool defines_function(clang::ASTContext &ctx, const clang::FunctionDecl *fd)
{
    if (!fd->doesThisDeclarationHaveABody()) return false;
    switch (ctx.GetGVALinkageForFunction(fd)) {
    case clang::GVA_AvailableExternally:
        return false;
    case clang::GVA_Internal:
        return in_main_file(ctx.getSourceManager(), fd) ||
               fd->getCanonicalDecl()->isReferenced();
    default:
        return true;
    }
}

/* The same for a variable's definition: external ones always. */
static bool defines_var(const clang::SourceManager &sm, const clang::VarDecl *def)
{
    return def->hasExternalFormalLinkage() || in_main_file(sm, def) ||
           def->getCanonicalDecl()->isReferenced();
}

void translator::translate_unit()
{
    set_target();

    immed_list *src = new immed_list;
    src->append(immed(main_file_name(sm).c_str()));
    fse->append_annote(k_source_file_name, src);

    clang::TranslationUnitDecl *tu = ctx.getTranslationUnitDecl();
    for (const clang::Decl *d : tu->decls()) declare_file_scope(d);

    for (const clang::Decl *d : tu->decls()) {
        if (const auto *vd = llvm::dyn_cast<clang::VarDecl>(d)) {
            /* One definition per variable, from the declaration that
             * carries the initialiser (or the tentative one). */
            if (vd != vd->getCanonicalDecl()) continue;
            const clang::VarDecl *def = vd->getActingDefinition();
            if (def == nullptr) def = vd->getDefinition();
            if (def == nullptr) continue;
            if (!defines_var(sm, def) || def->hasAttr<clang::AliasAttr>()) continue;
            define_static_data(var_for(vd), def);
        } else if (const auto *fd = llvm::dyn_cast<clang::FunctionDecl>(d)) {
            if (defines_function(ctx, fd)) define_function(fd);
        }
    }
}

void translator::declare_file_scope(const clang::Decl *d)
{
    /* Assembly at file scope defines what the C program cannot see. */
    if (llvm::isa<clang::FileScopeAsmDecl>(d)) refuse(d->getBeginLoc(), "file-scope assembly");
    if (const auto *vd = llvm::dyn_cast<clang::VarDecl>(d)) {
        if (in_main_file(sm, vd) || vd->getCanonicalDecl()->isReferenced() ||
            (vd->isThisDeclarationADefinition() && defines_var(sm, vd)))
            var_for(vd);
    } else if (const auto *fd = llvm::dyn_cast<clang::FunctionDecl>(d)) {
        /* Builtins clang declares by itself get no symbol: a call either
         * goes to the library function they stand for or is refused. */
        if (fd->isImplicit() && fd->getBuiltinID() != 0) return;
        if (in_main_file(sm, fd) || fd->getCanonicalDecl()->isReferenced() ||
            defines_function(ctx, fd))
            proc_for(fd);
    }
}

}  // namespace vorl_cc
