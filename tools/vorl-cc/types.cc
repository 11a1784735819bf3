/* types.cc: the target machine and the VORL types of C types.
 *
 * The target parameters written into the file (`target`) are read from
 * clang's description of the target the file was compiled for: sizes and
 * alignments of the C types, plain char's signedness, byte order and the
 * type of a pointer difference. Types come from clang's canonical types
 * (typedefs are gone, qualifiers stay): base types by size and signedness,
 * pointers, arrays with constant bounds from 0, functions with their
 * argument lists, and structures, unions and enumerations named after
 * their tags, with field offsets from clang's record layout. Everything is
 * installed in the global symbol table, so equal unnamed types are shared
 * and every type is visible from every table.
 *
 * Relies on translator.h. Guarantees: one VORL type per canonical C type;
 * a structure is entered in the cache before its fields are made, so
 * structures that reach themselves through pointers work. Types the
 * translator does not support (bit-fields, variable-length arrays,
 * complex, vector, atomic and 128-bit types) are refused.
 */
#include "tools/vorl-cc/translator.h"

#include "clang/AST/RecordLayout.h"
#include "clang/AST/Type.h"
#include "clang/Basic/TargetInfo.h"

namespace vorl_cc {

static C_types c_type_of(const clang::ASTContext &ctx, clang::QualType t)
{
    if (ctx.hasSameType(t, ctx.IntTy)) return C_int;
    if (ctx.hasSameType(t, ctx.LongTy)) return C_long;
    if (ctx.hasSameType(t, ctx.LongLongTy)) return C_longlong;
    if (ctx.hasSameType(t, ctx.ShortTy)) return C_short;
    return C_long;
}

void translator::set_target()
{
    const clang::TargetInfo &ti = ctx.getTargetInfo();
    target.is_big_endian = ti.isBigEndian() ? TRUE : FALSE;
    target.addressable_size = (int)ctx.getCharWidth();
    target.char_is_signed = ctx.CharTy->isSignedIntegerType() ? TRUE : FALSE;
    const clang::QualType c_types[num_C_types] = {
        ctx.CharTy,  ctx.ShortTy,  ctx.IntTy,        ctx.LongTy,        ctx.LongLongTy,
        ctx.FloatTy, ctx.DoubleTy, ctx.LongDoubleTy, ctx.VoidPtrTy};
    for (int k = 0; k < num_C_types; k++) {
        target.size[k] = (int)ctx.getTypeSize(c_types[k]);
        target.align[k] = (int)ctx.getTypeAlign(c_types[k]);
    }
    /* C puts no minimum alignment on arrays or structures beyond their
     * members' own. */
    target.array_align = (int)ctx.getCharWidth();
    target.struct_align = (int)ctx.getCharWidth();
    target.ptr_diff_type = c_type_of(ctx, ctx.getPointerDiffType());
    /* The predefined type globals follow the target now in force. */
    globals->predefine_types();
}

/* install_type finds an equal type by walking every type of the global
 * table, and a pointer type is asked for at nearly every address; the
 * answer for one pointee never changes (the first equal type in the table
 * stays first), so each is asked once. */
type_node *translator::int_type(int bits, bool is_signed)
{
    type_node *&known = int_types[bits * 2 + (is_signed ? 1 : 0)];
    if (known == nullptr)
        known = globals->install_type(new base_type(TYPE_INT, bits, is_signed ? TRUE : FALSE));
    return known;
}

type_node *translator::pointer_to(type_node *t)
{
    /* A type not yet in a table may be replaced by an equal one there and
     * freed: only installed ones are remembered. */
    if (t == nullptr || t->parent() == nullptr) return globals->install_type(new ptr_type(t));
    type_node *&known = pointer_types[t];
    if (known == nullptr) known = globals->install_type(new ptr_type(t));
    return known;
}

int64_t translator::bits_of(clang::QualType t)
{
    if (t->isIncompleteType() || t->isFunctionType()) return 0;
    return (int64_t)ctx.getTypeSize(t);
}

int64_t translator::pointee_bytes(clang::QualType p, site where)
{
    clang::QualType e = p->getPointeeType();
    if (e.isNull()) refuse(where, "pointer arithmetic on a non-pointer");
    if (e->isVoidType() || e->isFunctionType()) return 1;
    if (e->isIncompleteType()) refuse(where, "pointer arithmetic on an incomplete type");
    if (e->isVariablyModifiedType()) refuse(where, "variable-length array");
    return (int64_t)ctx.getTypeSizeInChars(e).getQuantity();
}

type_node *translator::value_type(clang::QualType t, site where)
{
    return vtype(t.getUnqualifiedType(), where);
}

type_node *translator::vtype(clang::QualType t, site where)
{
    /* Values come in runs of one type: the last answer is looked at first
     * (a type, once made, stays the answer for its key). */
    if (t.getAsOpaquePtr() == last_vtype_key && last_vtype != nullptr) return last_vtype;
    clang::QualType c = ctx.getCanonicalType(t);
    c.removeLocalRestrict();
    auto it = type_cache.find(c.getAsOpaquePtr());
    if (it != type_cache.end()) {
        last_vtype_key = t.getAsOpaquePtr();
        last_vtype = it->second;
        return it->second;
    }

    type_node *result;
    if (c->isArrayType()) {
        /* Clang keeps an array's qualifiers on the array; in C they belong
         * to the elements (a const array is an array of const elements). */
        result = array_of(ctx.getAsArrayType(c), where);
    } else if (c.isLocalConstQualified() || c.isLocalVolatileQualified()) {
        type_node *base = vtype(c.getLocalUnqualifiedType(), where);
        if (c.isLocalVolatileQualified())
            base = globals->install_type(new modifier_type(TYPE_VOLATILE, base));
        if (c.isLocalConstQualified())
            base = globals->install_type(new modifier_type(TYPE_CONST, base));
        result = base;
    } else {
        result = make_type(c, where);
    }
    type_cache[c.getAsOpaquePtr()] = result;
    last_vtype_key = t.getAsOpaquePtr();
    last_vtype = result;
    return result;
}

type_node *translator::make_type(clang::QualType c, clang::SourceLocation where)
{
    const clang::Type *ty = c.getTypePtr();
    if (c.hasAddressSpace()) refuse(where, "address space qualifier");
    if (const auto *bt = llvm::dyn_cast<clang::BuiltinType>(ty)) {
        if (bt->isVoidType()) return type_void;
        if (bt->getKind() == clang::BuiltinType::Int128 ||
            bt->getKind() == clang::BuiltinType::UInt128)
            refuse(where, "128-bit integer type");
        if (bt->isInteger()) return int_type((int)ctx.getTypeSize(c), bt->isSignedInteger());
        if (bt->getKind() == clang::BuiltinType::Float ||
            bt->getKind() == clang::BuiltinType::Double ||
            bt->getKind() == clang::BuiltinType::LongDouble)
            return globals->install_type(new base_type(TYPE_FLOAT, (int)ctx.getTypeSize(c)));
        refuse(where, std::string("type '") + c.getAsString() + "'");
    }
    if (const auto *pt = llvm::dyn_cast<clang::PointerType>(ty))
        return pointer_to(vtype(pt->getPointeeType(), where));
    if (const auto *rt = llvm::dyn_cast<clang::RecordType>(ty)) return record_type(rt, where);
    if (const auto *et = llvm::dyn_cast<clang::EnumType>(ty)) return enum_type_of(et, where);
    if (const auto *ft = llvm::dyn_cast<clang::FunctionType>(ty)) return function_type(ft, where);
    if (llvm::isa<clang::ComplexType>(ty)) refuse(where, "complex number");
    if (llvm::isa<clang::VectorType>(ty)) refuse(where, "vector type");
    if (llvm::isa<clang::AtomicType>(ty)) refuse(where, "_Atomic type");
    refuse(where, std::string("type '") + c.getAsString() + "'");
}

type_node *translator::array_of(const clang::ArrayType *at, clang::SourceLocation where)
{
    type_node *elem = vtype(at->getElementType(), where);
    if (const auto *ca = llvm::dyn_cast<clang::ConstantArrayType>(at)) {
        uint64_t n = ca->getSize().getZExtValue();
        if (n == 0)
            return globals->install_type(new array_type(elem, array_bound(0), array_bound()));
        if (n - 1 > (uint64_t)INT32_MAX ||
            (uint64_t)ctx.getTypeSize(clang::QualType(ca, 0)) > (uint64_t)INT32_MAX)
            refuse(where, "array larger than 2^31 bits");
        return globals->install_type(
            new array_type(elem, array_bound(0), array_bound((int)(n - 1))));
    }
    /* A variable-length array stands only in the type of a value (a cast
     * to a pointer to one): as an array of unknown size, since no object
     * of such a type and no arithmetic on its size is taken (the
     * declarations, sizeof and pointer arithmetic refuse them). */
    if (llvm::isa<clang::IncompleteArrayType>(at) || llvm::isa<clang::VariableArrayType>(at))
        return globals->install_type(new array_type(elem, array_bound(0), array_bound()));
    refuse(where, "variable-length array");
}

type_node *translator::record_type(const clang::RecordType *rt, clang::SourceLocation where)
{
    const clang::RecordDecl *rd = rt->getDecl();
    const clang::RecordDecl *def = rd->getDefinition();
    std::string name = rd->getName().str();
    if (name.empty()) {
        if (const clang::TypedefNameDecl *td = rd->getTypedefNameForAnonDecl())
            name = td->getName().str();
        else
            name = (rd->isUnion() ? "__anon_union" : "__anon_struct") +
                   std::to_string(++anon_counter);
    }
    type_ops op = rd->isUnion() ? TYPE_UNION : TYPE_STRUCT;
    if (def == nullptr) {
        /* Only ever pointed to: a structure of unknown size and fields. */
        struct_type *st = new struct_type(op, 0, name.c_str(), 0);
        globals->add_type(st);
        type_cache[clang::QualType(rt, 0).getAsOpaquePtr()] = st;
        return st;
    }
    if (def->isInvalidDecl()) refuse(where, "invalid structure");
    const clang::ASTRecordLayout &layout = ctx.getASTRecordLayout(def);
    unsigned n = 0;
    for (const clang::FieldDecl *f : def->fields()) {
        if (f->isBitField()) refuse(f, "bit-field");
        n++;
    }
    struct_type *st =
        new struct_type(op, (int)ctx.toBits(layout.getSize()), name.c_str(), n);
    globals->add_type(st);
    type_cache[clang::QualType(rt, 0).getAsOpaquePtr()] = st;
    unsigned k = 0;
    for (const clang::FieldDecl *f : def->fields()) {
        std::string fname = f->getName().str();
        if (fname.empty()) fname = "__anon" + std::to_string(k);
        st->set_field_name(k, fname.c_str());
        st->set_offset(k, (int)layout.getFieldOffset(f->getFieldIndex()));
        st->set_field_type(k, vtype(f->getType(), f->getLocation()));
        k++;
    }
    return st;
}

type_node *translator::enum_type_of(const clang::EnumType *et, clang::SourceLocation)
{
    const clang::EnumDecl *ed = et->getDecl();
    const clang::EnumDecl *def = ed->getDefinition();
    std::string name = ed->getName().str();
    if (name.empty()) {
        if (const clang::TypedefNameDecl *td = ed->getTypedefNameForAnonDecl())
            name = td->getName().str();
        else
            name = "__anon_enum" + std::to_string(++anon_counter);
    }
    clang::QualType it = ed->getIntegerType();
    if (it.isNull()) it = ctx.IntTy;
    unsigned n = 0;
    if (def != nullptr)
        for (auto *e : def->enumerators()) {
            (void)e;
            n++;
        }
    enum_type *t = new enum_type(name.c_str(), (int)ctx.getTypeSize(it),
                                 it->isSignedIntegerType() ? TRUE : FALSE, n);
    unsigned k = 0;
    if (def != nullptr)
        for (const clang::EnumConstantDecl *e : def->enumerators()) {
            const llvm::APSInt &v = e->getInitVal();
            if (v.getMinSignedBits() > 32 && !(v.isUnsigned() && v.getActiveBits() <= 32))
                refuse(e, "enumeration constant wider than 32 bits");
            t->set_member(k, e->getName().str().c_str());
            int32_t iv = v.isSigned() ? (int32_t)v.getSExtValue() : (int32_t)v.getZExtValue();
            if (t->is_signed() || iv >= 0)
                t->set_value(k, iv);
            else
                refuse(e, "enumeration constant out of range of its type");
            k++;
        }
    globals->add_type(t);
    return t;
}

type_node *translator::function_type(const clang::FunctionType *ft, clang::SourceLocation where)
{
    /* A procedure type says nothing of how arguments travel: a function
     * that takes them otherwise than by the C convention (regparm,
     * stdcall, ms_abi, ...) could not be called right from C again. */
    if (ft->getCallConv() != clang::CC_C || ft->getHasRegParm())
        refuse(where, "calling convention attribute");
    type_node *ret = value_type(ft->getReturnType(), where);
    func_type *f;
    if (const auto *p = llvm::dyn_cast<clang::FunctionProtoType>(ft)) {
        f = new func_type(ret, p->getNumParams(), p->isVariadic() ? TRUE : FALSE, TRUE);
        for (unsigned k = 0; k < p->getNumParams(); k++)
            f->set_arg_type(k, value_type(p->getParamType(k), where));
    } else {
        f = new func_type(ret);
    }
    return globals->install_type(f);
}

}  // namespace vorl_cc
