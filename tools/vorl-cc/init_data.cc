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
 *   ["bytes_init": bits "text"]       bits/8 bytes spelled by the text
 *                                     (tools/bytes_init.h)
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
 * A string literal of 64 bytes or more (wide ones too, as their bytes in
 * the target's order) is not split into items: its bytes stay in clang's
 * AST until they are spelled, once, as the text of a "bytes_init", so
 * that memory and time grow with the literal's length and not with a list
 * element, an immediate and a record per character.
 *
 * Relies on translator.h. Guarantees: zero bits are never written as
 * items (a "bytes_init" text spells its inner zeros as \00); runs of at least four equal items become one "repeat_init"; a
 * large array filled by a constant ({0}, or a filler value) costs no
 * more than its initialised elements.
 */
#include "tools/vorl-cc/translator.h"

#include <algorithm>

#include "clang/AST/APValue.h"
#include "clang/AST/RecordLayout.h"
#include "llvm/ADT/SmallString.h"
#include "llvm/Support/SwapByteOrder.h"
#include "tools/bytes_init.h"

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
        string_data(sl, at->getElementType(), at->getSize().getZExtValue(), p.offset, false, items);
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

/* A run of bytes shorter than this keeps the form of other items (one
 * "multi_init" item a character), so that the data of the strings of
 * ordinary programs reads as it always has; from this length on a run is
 * spelled as text, and a run of this many equal bytes inside it is a
 * "fill" or "repeat_init". */
static const size_t long_run = 64;

void translator::string_data(const clang::StringLiteral *sl, clang::QualType elem, uint64_t n,
                             int64_t offset, bool keep_zeros, std::vector<data_item> &items)
{
    int width = (int)bits_of(elem);
    bool is_signed = elem->isSignedIntegerType();
    uint64_t len = std::min<uint64_t>(n, sl->getLength());
    unsigned unit_bytes = sl->getCharByteWidth();
    /* clang holds the code units of a wide string in the host's order; as
     * bytes they are the target's only when the two orders agree. */
    bool same_order = unit_bytes == 1 || (target.is_big_endian != 0) == llvm::sys::IsBigEndianHost;
    if (width == (int)unit_bytes * 8 && same_order && len * unit_bytes >= long_run) {
        /* A wide character's bytes are not values of their own: only a
         * string of chars reads its bytes as signed. */
        items.push_back({offset, 8, immed(), sl->getBytes().take_front((size_t)(len * unit_bytes)),
                         is_signed && unit_bytes == 1});
        return;
    }
    for (uint64_t k = 0; k < len; k++) {
        uint64_t unit = sl->getCodeUnit((size_t)k);
        if (unit == 0 && !keep_zeros) continue;
        int64_t value = (int64_t)unit;
        if (is_signed && (unit & ((uint64_t)1 << (width - 1))) != 0)
            value = (int64_t)unit - ((int64_t)1 << width);
        items.push_back({offset + (int64_t)k * width, width, int_immed(value)});
    }
}

namespace {

/* Writes the pieces of one definition in order, from offset 0 on. */
struct data_writer {
    var_def *def;
    int64_t pos = 0; /* bits written so far */

    void add(char *name, immed_list *values) { def->append_annote(name, values); }

    /* Zero bits up to `offset`, as a gap. */
    void gap_to(int64_t offset)
    {
        vorl_assert_message(offset >= pos, ("attach_data - overlapping initial data"));
        if (offset == pos) return;
        immed_list *l = new immed_list;
        l->append(int_immed(offset - pos));
        l->append(immed(0));
        add(k_fill, l);
        pos = offset;
    }

    /* Scalar items sorted by offset, none a run. */
    void scalars(const std::vector<data_item> &items)
    {
        size_t i = 0;
        while (i < items.size()) {
            const data_item &first = items[i];
            gap_to(first.offset);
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
                        add(k_multi_init, multi);
                        multi = nullptr;
                    }
                    immed_list *l = new immed_list;
                    l->append(immed((int)(r - k)));
                    l->append(immed(first.size));
                    l->append(items[k].value);
                    add(k_repeat_init, l);
                } else {
                    if (multi == nullptr) {
                        multi = new immed_list;
                        multi->append(immed(first.size));
                    }
                    for (size_t q = k; q < r; q++) multi->append(items[q].value);
                }
                k = r;
            }
            if (multi != nullptr) add(k_multi_init, multi);
            pos = items[end - 1].offset + first.size;
            i = end;
        }
    }

    static immed byte_value(unsigned char c, bool is_signed)
    {
        return immed(is_signed && c >= 128 ? (int)c - 256 : (int)c);
    }

    /* Bytes [a, z) of a run at `offset`, holding no long run of one byte:
     * text when long, else one item a byte; zero bytes at the ends are
     * gaps. */
    void text(llvm::StringRef b, size_t a, size_t z, int64_t offset, bool is_signed)
    {
        while (a < z && b[a] == 0) a++;
        while (z > a && b[z - 1] == 0) z--;
        if (a == z) return;
        if (z - a < long_run) {
            std::vector<data_item> items;
            for (size_t k = a; k < z; k++)
                if (b[k] != 0)
                    items.push_back({offset + (int64_t)k * 8, 8, byte_value((unsigned char)b[k], is_signed)});
            scalars(items);
            return;
        }
        gap_to(offset + (int64_t)a * 8);
        const unsigned char *bytes = (const unsigned char *)b.data() + a;
        size_t len = bytes_init_text_length(bytes, z - a);
        char *spelled = new char[len + 1];
        bytes_init_encode(bytes, z - a, spelled);
        /* The table takes the text itself: a long run is not copied again. */
        char *interned = lexicon->enter(spelled, TRUE)->sp;
        if (interned != spelled) delete[] spelled;
        immed_list *l = new immed_list;
        l->append(int_immed((int64_t)(z - a) * 8));
        l->append(immed(interned));
        add(bytes_init_name(), l);
        pos = offset + (int64_t)z * 8;
    }

    /* A run of bytes: text, split where one byte repeats long_run times
     * or more (zeros become a gap, other bytes a "repeat_init"). */
    void run(const data_item &item)
    {
        llvm::StringRef b = item.run;
        size_t seg = 0, k = 0;
        while (k < b.size()) {
            size_t r = k + 1;
            while (r < b.size() && b[r] == b[k]) r++;
            if (r - k >= long_run) {
                text(b, seg, k, item.offset, item.run_signed);
                if (b[k] != 0) {
                    gap_to(item.offset + (int64_t)k * 8);
                    immed_list *l = new immed_list;
                    l->append(int_immed((int64_t)(r - k)));
                    l->append(immed(8));
                    l->append(byte_value((unsigned char)b[k], item.run_signed));
                    add(k_repeat_init, l);
                    pos = item.offset + (int64_t)r * 8;
                }
                seg = r;
            }
            k = r;
        }
        text(b, seg, b.size(), item.offset, item.run_signed);
    }
};

}  // namespace

void translator::attach_data(var_def *def, std::vector<data_item> &items, int64_t size)
{
    std::stable_sort(items.begin(), items.end(),
                     [](const data_item &a, const data_item &b) { return a.offset < b.offset; });
    data_writer w{def};
    std::vector<data_item> pending;
    for (const data_item &item : items) {
        if (item.run.empty()) {
            pending.push_back(item);
            continue;
        }
        w.scalars(pending);
        pending.clear();
        w.run(item);
    }
    w.scalars(pending);
    vorl_assert_message(w.pos <= size || size == 0, ("attach_data - initial data beyond the variable"));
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
