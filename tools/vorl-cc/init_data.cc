/* init_data.cc: the initial data of variables with storage.
 *
 * A variable with a definition (a global, a file or procedure static, a
 * string literal's array, the template a local aggregate is initialised
 * from) carries its initial contents as annotations on its definition, in
 * the format of docs/initial-data.md:
 *
 *   ["fill": bits byte]               bits/8 bytes, each holding byte
 *   ["repeat_init": count bits value] count items of bits each, all value
 *   ["multi_init": bits v1 v2 ...]    one item of bits per value
 *
 * The annotations describe the storage from offset 0 upwards, each piece
 * starting where the one before ended; the storage beyond the last piece
 * is zero, and a variable without any is all zero (as C's static storage
 * is). A value is an integer (an extended integer, as decimal text, when it
 * does not fit 32 bits), a floating-point number (long double as decimal
 * text) or a symbol address (symbol and offset in bits) for pointers.
 *
 * The initialiser is walked in clang's semantic form (designators
 * resolved, omitted parts marked) with clang's record layout; each scalar
 * part is folded by clang's constant evaluator (which in C folds scalars
 * only), string literals give their characters. The same walk serves the
 * templates from which local aggregates are initialised.
 *
 * Relies on translator.h. Guarantees: zero bits are never written as
 * items; runs of at least four equal items become one "repeat_init"; a
 * large array filled by a constant ({0}, or a filler value) costs no
 * more than its initialised elements.
 */
#include "tools/vorl-cc/translator.h"

#include <algorithm>

#include "clang/AST/APValue.h"
#include "clang/AST/RecordLayout.h"
#include "llvm/ADT/SmallString.h"

namespace vorl_cc {

immed int_immed(int64_t v)
{
    if (v >= INT32_MIN && v <= INT32_MAX) return immed((int)v);
    return immed(im_extended_int, std::to_string(v).c_str());
}

immed uint_immed(uint64_t v)
{
    if (v <= (uint64_t)INT32_MAX) return immed((int)v);
    return immed(im_extended_int, std::to_string(v).c_str());
}

/* A floating value of a type of `bits` bits: a double for float and
 * double, decimal text for the wider long double. */
immed float_immed(const llvm::APFloat &f, int bits)
{
    if (bits <= 64) {
        llvm::APFloat d = f;
        bool lost = false;
        d.convert(llvm::APFloat::IEEEdouble(), llvm::APFloat::rmNearestTiesToEven, &lost);
        return immed(d.convertToDouble());
    }
    llvm::SmallString<64> text;
    f.toString(text, 0, 0, false);
    return immed(im_extended_float, text.c_str());
}

bool translator::data_of(const clang::APValue &v, clang::QualType t, int64_t offset,
                         std::vector<data_item> &items, clang::SourceLocation where)
{
    switch (v.getKind()) {
    case clang::APValue::None:
    case clang::APValue::Indeterminate:
        return true;
    case clang::APValue::Int: {
        const llvm::APSInt &i = v.getInt();
        if (i.isZero()) return true;
        immed val = i.isUnsigned() ? uint_immed(i.getZExtValue()) : int_immed(i.getSExtValue());
        items.push_back({offset, (int)bits_of(t), val});
        return true;
    }
    case clang::APValue::Float: {
        const llvm::APFloat &f = v.getFloat();
        if (f.isPosZero()) return true;
        int bits = (int)bits_of(t);
        items.push_back({offset, bits, float_immed(f, bits)});
        return true;
    }
    case clang::APValue::AddrLabelDiff:
        refuse(where, "address of a label");
    case clang::APValue::LValue: {
        const clang::APValue::LValueBase &b = v.getLValueBase();
        int64_t off = v.getLValueOffset().getQuantity();
        int bits = (int)bits_of(t);
        if (!b) {
            /* A null pointer, or an integer made a pointer. */
            if (off != 0) items.push_back({offset, bits, int_immed(off)});
            return true;
        }
        sym_node *s = nullptr;
        if (const clang::ValueDecl *d = b.dyn_cast<const clang::ValueDecl *>()) {
            if (const auto *vd = llvm::dyn_cast<clang::VarDecl>(d)) {
                /* The initialiser takes the variable's address. */
                var_sym *v = var_for(vd);
                v->set_addr_taken();
                s = v;
            }
            else if (const auto *fd = llvm::dyn_cast<clang::FunctionDecl>(d))
                s = proc_for(fd);
        } else if (const clang::Expr *e = b.dyn_cast<const clang::Expr *>()) {
            if (const auto *sl = llvm::dyn_cast<clang::StringLiteral>(e))
                s = string_var(sl);
            else if (const auto *pe = llvm::dyn_cast<clang::PredefinedExpr>(e))
                s = string_var(pe->getFunctionName());
            else if (const auto *cl = llvm::dyn_cast<clang::CompoundLiteralExpr>(e))
                s = literal_var(cl);
            else if (llvm::isa<clang::AddrLabelExpr>(e))
                refuse(where, "address of a label");
        }
        if (s == nullptr) return false;
        if (off < 0 || off * 8 > INT32_MAX) refuse(where, "address outside its variable in an initialiser");
        items.push_back({offset, bits, immed(s, (int)(off * 8))});
        return true;
    }
    default:
        return false;
    }
}

/* The parts of an initialiser in the order they are written; parts left to
 * zero (implicit ones) are not listed, but counted in zeros. */
/* The expression without parentheses and the ConstantExpr node in which
 * clang wraps what it has folded (the initialiser of a file-scope compound
 * literal). */
static const clang::Expr *bare(const clang::Expr *e)
{
    for (;;) {
        e = e->IgnoreParens();
        const auto *c = llvm::dyn_cast<clang::ConstantExpr>(e);
        if (c == nullptr) return e;
        e = c->getSubExpr();
    }
}

void translator::split_init(clang::QualType t, const clang::Expr *init, int64_t offset,
                            std::vector<init_part> &parts, bool &zeros)
{
    init = bare(init);
    if (llvm::isa<clang::ImplicitValueInitExpr>(init)) {
        zeros = true;
        return;
    }
    if (llvm::isa<clang::DesignatedInitUpdateExpr>(init) || llvm::isa<clang::NoInitExpr>(init))
        refuse(init, "designated initialiser that overrides part of an earlier one");
    const auto *ile = llvm::dyn_cast<clang::InitListExpr>(init);
    if (t->isIncompleteArrayType()) {
        /* A flexible array member: its data would lie beyond the type. */
        if (ile != nullptr && ile->getNumInits() == 0) return;
        refuse(init, "initialised flexible array member");
    }
    if (t->isArrayType()) {
        const clang::ArrayType *at = ctx.getAsArrayType(t);
        clang::QualType elem = at->getElementType();
        int64_t esize = bits_of(elem);
        if (ile != nullptr && !ile->isStringLiteralInit()) {
            unsigned n = ile->getNumInits();
            for (unsigned k = 0; k < n; k++)
                split_init(elem, ile->getInit(k), offset + k * esize, parts, zeros);
            uint64_t total = ctx.getAsConstantArrayType(t)->getSize().getZExtValue();
            if (n < total) {
                const clang::Expr *filler = ile->getArrayFiller();
                if (filler == nullptr || llvm::isa<clang::ImplicitValueInitExpr>(filler))
                    zeros = true;
                else
                    for (uint64_t k = n; k < total; k++)
                        split_init(elem, filler, offset + (int64_t)k * esize, parts, zeros);
            }
            return;
        }
        /* A string literal (or a list holding only one). */
        parts.push_back({offset, t, ile != nullptr ? ile->getInit(0) : init});
        return;
    }
    if (t->isRecordType() && ile != nullptr) {
        const clang::RecordDecl *rd = t->getAsRecordDecl()->getDefinition();
        const clang::ASTRecordLayout &layout = ctx.getASTRecordLayout(rd);
        if (rd->isUnion()) {
            const clang::FieldDecl *f = ile->getInitializedFieldInUnion();
            if (f == nullptr || ile->getNumInits() == 0) {
                zeros = true;
                return;
            }
            if (bits_of(f->getType()) < bits_of(t)) zeros = true;
            split_init(f->getType(), ile->getInit(0), offset, parts, zeros);
            return;
        }
        unsigned k = 0;
        for (const clang::FieldDecl *f : rd->fields()) {
            int64_t at = offset + (int64_t)layout.getFieldOffset(f->getFieldIndex());
            if (k < ile->getNumInits())
                split_init(f->getType(), ile->getInit(k), at, parts, zeros);
            else
                zeros = true;
            k++;
        }
        return;
    }
    if (ile != nullptr) {
        /* A scalar in braces. */
        if (ile->getNumInits() == 0) {
            zeros = true;
            return;
        }
        split_init(t, ile->getInit(0), offset, parts, zeros);
        return;
    }
    if (const auto *cl = llvm::dyn_cast<clang::CompoundLiteralExpr>(init)) {
        /* (struct s){...} used as a value: its own initialiser. */
        if (ctx.hasSameUnqualifiedType(cl->getType(), t)) {
            split_init(t, cl->getInitializer(), offset, parts, zeros);
            return;
        }
    }
    parts.push_back({offset, t, init});
}

/* The constant value of a part as data, if it has one. */
bool translator::constant_part(const init_part &p, std::vector<data_item> &items)
{
    const clang::Expr *e = bare(p.init);
    if (const auto *sl = llvm::dyn_cast<clang::StringLiteral>(e)) {
        const auto *at = ctx.getAsConstantArrayType(p.type);
        int width = (int)bits_of(at->getElementType());
        bool is_signed = at->getElementType()->isSignedIntegerType();
        uint64_t n = at->getSize().getZExtValue();
        for (uint64_t k = 0; k < n && k < sl->getLength(); k++) {
            uint64_t unit = sl->getCodeUnit((size_t)k);
            if (unit == 0) continue;
            int64_t value = (int64_t)unit;
            if (is_signed && (unit & ((uint64_t)1 << (width - 1))) != 0)
                value = (int64_t)unit - ((int64_t)1 << width);
            items.push_back({p.offset + (int64_t)k * width, width, int_immed(value)});
        }
        return true;
    }
    if (p.type->isRecordType() || e->HasSideEffects(ctx)) return false;
    clang::Expr::EvalResult r;
    if (!e->EvaluateAsRValue(r, ctx) || r.HasSideEffects) return false;
    std::vector<data_item> mine;
    if (!data_of(r.Val, p.type, p.offset, mine, e->getBeginLoc())) return false;
    items.insert(items.end(), mine.begin(), mine.end());
    return true;
}

/* Appends one annotation of the three kinds to the definition. */
static void add_annote(var_def *def, char *name, immed_list *values)
{
    def->append_annote(name, values);
}

void translator::attach_data(var_def *def, std::vector<data_item> &items, int64_t size)
{
    std::stable_sort(items.begin(), items.end(),
                     [](const data_item &a, const data_item &b) { return a.offset < b.offset; });
    int64_t pos = 0;
    size_t i = 0;
    while (i < items.size()) {
        const data_item &first = items[i];
        vorl_assert_message(first.offset >= pos, ("attach_data - overlapping initial data"));
        if (first.offset > pos) {
            immed_list *l = new immed_list;
            l->append(int_immed(first.offset - pos));
            l->append(immed(0));
            add_annote(def, k_fill, l);
            pos = first.offset;
        }
        /* A run of contiguous items of one size. */
        size_t end = i + 1;
        while (end < items.size() && items[end].size == first.size &&
               items[end].offset == items[end - 1].offset + first.size)
            end++;
        immed_list *multi = nullptr;
        size_t k = i;
        while (k < end) {
            size_t r = k + 1;
            while (r < end && items[r].value == items[k].value) r++;
            if (r - k >= 4) {
                if (multi != nullptr) {
                    add_annote(def, k_multi_init, multi);
                    multi = nullptr;
                }
                immed_list *l = new immed_list;
                l->append(immed((int)(r - k)));
                l->append(immed(first.size));
                l->append(items[k].value);
                add_annote(def, k_repeat_init, l);
            } else {
                if (multi == nullptr) {
                    multi = new immed_list;
                    multi->append(immed(first.size));
                }
                for (size_t q = k; q < r; q++) multi->append(items[q].value);
            }
            k = r;
        }
        if (multi != nullptr) add_annote(def, k_multi_init, multi);
        pos = items[end - 1].offset + first.size;
        i = end;
    }
    vorl_assert_message(pos <= size || size == 0, ("attach_data - initial data beyond the variable"));
}

void translator::define_static_data(var_sym *v, const clang::VarDecl *vd)
{
    var_def *def = v->parent()->lookup_var_def(v);
    if (def == nullptr) def = file->lookup_var_def(v);
    vorl_assert_message(def != nullptr, ("define_static_data - '%s' has no definition", v->name()));
    const clang::Expr *init = vd->getInit();
    if (init == nullptr) return; /* zero */
    std::vector<init_part> parts;
    bool zeros = false;
    split_init(vd->getType(), init, 0, parts, zeros);
    std::vector<data_item> items;
    for (const init_part &p : parts)
        if (!constant_part(p, items)) refuse(p.init, "initialiser that is not a constant");
    attach_data(def, items, bits_of(vd->getType()));
}

}  // namespace vorl_cc
