/* attributes.cc: the GNU attributes of declarations that change what a
 * program does.
 *
 * Those the VORL program can carry become annotations on the symbol
 * (tools/c_annotes.h), which vorl-to-c writes back as the attributes: weak,
 * alias, section, constructor and destructor. Those it cannot carry are
 * refused: cleanup (a call at every exit from the variable's scope),
 * weakref and ifunc (symbols resolved by the linker in ways C does not
 * express). Every other attribute only steers optimisation, warnings or
 * the layout that clang has already computed (docs/vorl-cc.md lists them),
 * and is dropped.
 */
#include "tools/vorl-cc/translator.h"

#include "clang/AST/Attr.h"
#include "tools/c_annotes.h"

namespace vorl_cc {

std::string linker_name(const clang::NamedDecl *d)
{
    for (const clang::Decl *r : d->redecls())
        if (const auto *a = r->getAttr<clang::AsmLabelAttr>()) return a->getLabel().str();
    return d->getName().str();
}

static void annotate(sym_node *s, char *name, immed_list *data)
{
    if (s->peek_annote(name) == nullptr) s->append_annote(name, data);
    else delete data;
}

static immed_list *no_data() { return new immed_list; }

static immed_list *one(const immed &v)
{
    immed_list *l = new immed_list;
    l->append(v);
    return l;
}

/* The priority of a constructor or destructor, when one was given. */
static immed_list *priority(unsigned p)
{
    return p == 65535 ? no_data() : one(immed((int)p));
}

void translator::carry_attributes(sym_node *s, const clang::NamedDecl *d)
{
    for (const clang::Decl *r : d->redecls()) {
        for (const clang::Attr *a : r->attrs()) {
            switch (a->getKind()) {
            case clang::attr::Weak:
                annotate(s, c_annotes.weak, no_data());
                break;
            case clang::attr::Alias: {
                /* The target must be a symbol of this file; making it here
                 * gives it a symbol even when nothing else refers to it. */
                std::string target = llvm::cast<clang::AliasAttr>(a)->getAliasee().str();
                for (const clang::Decl *t : ctx.getTranslationUnitDecl()->decls()) {
                    const auto *nd = llvm::dyn_cast<clang::NamedDecl>(t);
                    if (nd == nullptr || nd->getCanonicalDecl() == d->getCanonicalDecl() ||
                        linker_name(nd) != target)
                        continue;
                    if (const auto *fd = llvm::dyn_cast<clang::FunctionDecl>(nd)) proc_for(fd);
                    else if (const auto *vd = llvm::dyn_cast<clang::VarDecl>(nd)) var_for(vd);
                    break;
                }
                annotate(s, c_annotes.alias, one(immed(target.c_str())));
                break;
            }
            case clang::attr::Section:
                annotate(s, c_annotes.section,
                         one(immed(llvm::cast<clang::SectionAttr>(a)->getName().str().c_str())));
                break;
            case clang::attr::Constructor:
                annotate(s, c_annotes.constructor,
                         priority(llvm::cast<clang::ConstructorAttr>(a)->getPriority()));
                break;
            case clang::attr::Destructor:
                annotate(s, c_annotes.destructor,
                         priority(llvm::cast<clang::DestructorAttr>(a)->getPriority()));
                break;
            case clang::attr::Cleanup:
                refuse(a->getLocation(), "cleanup attribute");
            case clang::attr::WeakRef:
                refuse(a->getLocation(), "weakref attribute");
            case clang::attr::IFunc:
                refuse(a->getLocation(), "ifunc attribute");
            default:
                break;
            }
        }
    }
}

}  // namespace vorl_cc
