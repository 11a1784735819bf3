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
 * The values come from clang's constant evaluation of the initialiser
 * (APValue), walked with the type and clang's record layout.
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
            if (const auto *vd = llvm::dyn_cast<clang::VarDecl>(d))
                s = var_for(vd);
            else if (const auto *fd = llvm::dyn_cast<clang::FunctionDecl>(d))
                s = proc_for(fd);
        } else if (const clang::Expr *e = b.dyn_cast<const clang::Expr *>()) {
            if (const auto *sl = llvm::dyn_cast<clang::StringLiteral>(e))
                s = string_var(sl);
            else if (const auto *pe = llvm::dyn_cast<clang::PredefinedExpr>(e))
                s = string_var(pe->getFunctionName());
            else if (const auto *cl = llvm::dyn_cast<clang::CompoundLiteralExpr>(e))
                s = literal_var(cl);
        }
        if (s == nullptr) return false;
        if (off < 0 || off * 8 > INT32_MAX) refuse(where, "address outside its variable in an initialiser");
        items.push_back({offset, bits, immed(s, (int)(off * 8))});
        return true;
    }
    case clang::APValue::Array: {
        const clang::ArrayType *at = ctx.getAsArrayType(t);
        if (at == nullptr) return false;
        clang::QualType elem = at->getElementType();
        int64_t esize = bits_of(elem);
        unsigned n = v.getArrayInitializedElts();
        for (unsigned k = 0; k < n; k++)
            if (!data_of(v.getArrayInitializedElt(k), elem, offset + k * esize, items, where))
                return false;
        if (v.hasArrayFiller()) {
            std::vector<data_item> filler;
            if (!data_of(v.getArrayFiller(), elem, 0, filler, where)) return false;
            if (!filler.empty())
                for (unsigned k = n; k < v.getArraySize(); k++)
                    for (const data_item &d : filler)
                        items.push_back({offset + k * esize + d.offset, d.size, d.value});
        }
        return true;
    }
    case clang::APValue::Struct: {
        const clang::RecordDecl *rd = t->getAsRecordDecl();
        if (rd == nullptr) return false;
        const clang::ASTRecordLayout &layout = ctx.getASTRecordLayout(rd);
        unsigned k = 0;
        for (const clang::FieldDecl *f : rd->fields()) {
            if (k >= v.getStructNumFields()) break;
            if (!data_of(v.getStructField(k), f->getType(),
                         offset + (int64_t)layout.getFieldOffset(k), items, where))
                return false;
            k++;
        }
        return true;
    }
    case clang::APValue::Union:
        if (const clang::FieldDecl *f = v.getUnionField())
            return data_of(v.getUnionValue(), f->getType(), offset, items, where);
        return true;
    default:
        return false;
    }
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
    const clang::APValue *val = vd->evaluateValue();
    if (val == nullptr) refuse(init, "initialiser that is not a constant");
    std::vector<data_item> items;
    if (!data_of(*val, vd->getType(), 0, items, init->getBeginLoc()))
        refuse(init, "initial value that cannot be written as data");
    attach_data(def, items, bits_of(vd->getType()));
}

}  // namespace vorl_cc
