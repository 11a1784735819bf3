// Call-by-reference parameters: each rewrite of the conversion to the
// reference form and back on small flat lists, the illegal uses that keep a
// parameter in pointer form, the assertions, the modifier stripping, and
// the conversion through read_proc / write_proc on a real file.
#include "fileset_fixture.h"

#include "renumber.h"
#include "vorl/callbyref.h"

using namespace vorl_files;

namespace {

// A procedure p with the pointer-form parameters x and y (int, through a
// pointer type Pa carrying "call_by_ref"), z (the same for a 64-bit int),
// a plain parameter n and the locals a, q (int*) and vp (void*).
class cbr : public ::testing::Test {
public:
    global_symtab *globs = nullptr;
    file_symtab *fs = nullptr;
    proc_sym *p = nullptr;
    proc_symtab *pst = nullptr;
    tree_node_list *body = nullptr;
    type_node *int_t = nullptr, *long_t = nullptr, *pa = nullptr, *pl = nullptr;
    type_node *intp = nullptr, *voidp = nullptr;
    var_sym *x = nullptr, *y = nullptr, *z = nullptr, *n = nullptr;
    var_sym *a = nullptr, *q = nullptr, *vp = nullptr;

    void SetUp() override
    {
        new_file_set();
        globs = fileset->globals();
        fs = new file_symtab("cbr.f", nullptr);
        globs->add_child(fs);
        func_type *ft = (func_type *)globs->install_type(new func_type(type_void));
        p = globs->new_proc(ft, src_fortran, "p");
        pst = new proc_symtab("p");
        fs->add_child(pst);
        p->set_block(new tree_proc(new tree_node_list, pst));
        body = p->block()->body();
        int_t = type_signed;
        long_t = globs->install_type(new base_type(TYPE_INT, 64, TRUE));
        pa = annotated_ptr(int_t);
        pl = annotated_ptr(long_t);
        intp = int_t->ptr_to();
        voidp = type_void->ptr_to();
        x = param(pa, "x");
        y = param(pa, "y");
        z = param(pl, "z");
        n = param(int_t, "n");
        a = pst->new_var(int_t, "a");
        q = pst->new_var(intp, "q");
        vp = pst->new_var(voidp, "vp");
        number();
    }
    void TearDown() override
    {
        write_scope = nullptr;
        p->flush_proc();
        globs->remove_child(fs);
        delete fs;
        end_file_set();
    }

    type_node *annotated_ptr(type_node *ref)
    {
        ptr_type *pt = new ptr_type(ref);
        pt->append_annote(k_call_by_ref, new immed_list);
        return globs->install_type(pt);
    }
    var_sym *param(type_node *t, const char *name)
    {
        var_sym *v = pst->new_var(t, name);
        v->set_param();
        pst->params()->append(v);
        return v;
    }
    void number()
    {
        globs->number_globals();
        fs->number_globals();
        pst->number_locals();
    }

    instruction *put(instruction *i)
    {
        body->append(new tree_instr(i));
        return i;
    }
    static in_rrr *rrr(if_ops o, type_node *t, operand d, operand s1 = operand(),
                       operand s2 = operand())
    {
        return new in_rrr(o, t, d, s1, s2);
    }
    static in_ldc *ldc(type_node *t, immed v, operand d = operand())
    {
        return new in_ldc(t, d, v);
    }
    static void fields(instruction *i, const char *what)
    {
        i->append_annote(k_fields, new immed_list(immed(what)));
    }

    // Every parameter goes to the reference form (the body is empty, so
    // nothing is rewritten); the test then writes a reference-form body.
    void to_reference_form()
    {
        make_ref_params(p);
        number();
    }

    // The body in a compact form, one node a line: "[dst =] op.type srcs",
    // a flat reference as #k (k = position of the node named, from 1), a
    // sub-expression in parentheses, annotations of "fields" as {text}.
    std::string type_name(type_node *t)
    {
        if (t == nullptr) return "null";
        if (t == int_t) return "int";
        if (t == long_t) return "long";
        if (t == type_void) return "void";
        if (t == pa) return "Pa";
        if (t == pl) return "Pl";
        if (t->is_same(intp)) return "int*";
        if (t->is_same(voidp)) return "void*";
        if (t->is_modifier()) {
            const char *m = t->op() == TYPE_CALL_BY_REF ? "cbr " :
                            t->op() == TYPE_CONST ? "const " : "mod ";
            return m + type_name(((modifier_type *)t)->base());
        }
        if (t->is_ptr()) return type_name(((ptr_type *)t)->ref_type()) + "*";
        return "?";
    }
    std::string op_text(operand r)
    {
        if (r.is_null()) return "-";
        if (r.is_symbol()) return r.symbol()->name();
        if (r.is_expr()) return "(" + instr_text(r.instr()) + ")";
        int k = 1;
        for (tree_node_list_e *e = body->head(); e != nullptr; e = e->next(), k++)
            if (e->contents->is_instr() && ((tree_instr *)e->contents)->instr() == r.instr())
                return "#" + std::to_string(k);
        return "#?";
    }
    std::string instr_text(instruction *i)
    {
        std::string s;
        if (i->dst_op().is_symbol()) s = std::string(i->dst_op().symbol()->name()) + " = ";
        s += std::string(if_ops_name(i->opcode())) + "." + type_name(i->result_type());
        if (i->opcode() == io_ldc) {
            immed v = ((in_ldc *)i)->value();
            if (v.is_symbol())
                s += " <" + std::string(v.symbol()->name()) + "," +
                     std::to_string(v.offset()) + ">";
            else if (v.is_integer())
                s += " " + std::to_string(v.integer());
        }
        unsigned shown = i->num_srcs();
        while (shown > 0 && i->src_op(shown - 1).is_null()) shown--;
        for (unsigned k = 0; k < shown; k++)
            s += (k == 0 ? " " : ", ") + op_text(i->src_op(k));
        if (i->are_annotations())
            for (annote_list_e *e = i->annotes()->head(); e != nullptr; e = e->next())
                if (e->contents->name() == k_fields) {
                    immed_list *il = (immed_list *)e->contents->data();
                    s += " {" + std::string(il->head()->contents.string()) + "}";
                }
        return s;
    }
    std::string shape()
    {
        std::string s;
        for (tree_node_list_e *e = body->head(); e != nullptr; e = e->next()) {
            if (!e->contents->is_instr()) {
                s += "<node>\n";
                continue;
            }
            s += instr_text(((tree_instr *)e->contents)->instr()) + "\n";
        }
        return s;
    }
    static bool has_orig_type(var_sym *v)
    {
        return v->are_annotations() && v->annotes()->peek_annote(k_orig_type) != nullptr;
    }
};

// ------------------------------------------------ to the reference form

struct make_case {
    const char *name;
    void (*build)(cbr *);
    const char *after;
};

const make_case make_cases[] = {
    // t1 = cpy x; a = lod t1: the cpy only carried the pointer value within
    // the expression, so the load takes the address of x directly.
    {"CopyOfThePointerDisappears",
     [](cbr *t) {
         instruction *t1 = t->put(t->rrr(io_cpy, t->pa, operand(), operand(t->x)));
         t->put(t->rrr(io_lod, t->int_t, operand(t->a), operand(t1)));
     },
     "ldc.Pa <x,0>\na = lod.int #1\n"},
    // x + 4 is the address of x at bit offset 32; the add's "fields" moves.
    {"PointerPlusConstantIsAnAddressWithOffset",
     [](cbr *t) {
         instruction *k = t->put(t->ldc(type_ptr_diff, immed(4)));
         instruction *s = t->put(t->rrr(io_add, t->pa, operand(), operand(t->y), operand(k)));
         t->fields(s, "f");
         t->put(t->rrr(io_str, type_void, operand(), operand(s), operand(t->a)));
     },
     "ldc.Pa <y,32> {f}\nstr.void #1, a\n"},
    // The constant may come first.
    {"ConstantPlusPointer",
     [](cbr *t) {
         instruction *k = t->put(t->ldc(type_ptr_diff, immed(2)));
         t->put(t->rrr(io_add, t->pa, operand(t->q), operand(k), operand(t->x)));
     },
     "ldc.Pa <x,16>\nq = cpy.Pa #1\n"},
    // An add of the pointer and a variable keeps the pointer value.
    {"PointerPlusVariableUsesThePointerValue",
     [](cbr *t) {
         t->put(t->rrr(io_add, t->pa, operand(t->q), operand(t->x), operand(t->n)));
     },
     "ldc.Pa <x,0>\nq = add.Pa #1, n\n"},
    {"LoadThroughThePointer",
     [](cbr *t) {
         t->put(t->rrr(io_lod, t->int_t, operand(t->a), operand(t->x)));
     },
     "a = cpy.int x\n"},
    // A store of a value computed in the same expression: the computation
    // writes x and the store goes.
    {"StoreOfAnExpressionValue",
     [](cbr *t) {
         instruction *s = t->put(t->rrr(io_add, t->int_t, operand(), operand(t->a), operand(t->n)));
         t->put(t->rrr(io_str, type_void, operand(), operand(t->x), operand(s)));
     },
     "x = add.int a, n\n"},
    // A value from an earlier expression (a node writing a variable stands
    // between) is copied in.
    {"StoreOfAValueFromAnotherExpression",
     [](cbr *t) {
         instruction *s = t->put(t->rrr(io_neg, t->int_t, operand(), operand(t->n)));
         t->put(t->rrr(io_cpy, t->int_t, operand(t->a), operand(t->n)));
         t->put(t->rrr(io_str, type_void, operand(), operand(t->x), operand(s)));
         t->put(t->rrr(io_str, type_void, operand(), operand(t->y), operand(t->a)));
     },
     "neg.int n\na = cpy.int n\nx = cpy.int #1\ny = cpy.int a\n"},
    {"StoreThroughAnOrdinaryPointer",
     [](cbr *t) {
         t->put(t->rrr(io_str, type_void, operand(), operand(t->q), operand(t->x)));
     },
     "ldc.Pa <x,0>\nstr.void q, #1\n"},
    {"BlockCopyBetweenParameters",
     [](cbr *t) {
         t->put(t->rrr(io_memcpy, type_void, operand(), operand(t->x), operand(t->y)));
     },
     "x = cpy.int y\n"},
    {"BlockCopyFromAParameter",
     [](cbr *t) {
         t->put(t->rrr(io_memcpy, type_void, operand(), operand(t->q), operand(t->x)));
     },
     "str.void q, x\n"},
    {"BlockCopyIntoAParameter",
     [](cbr *t) {
         t->put(t->rrr(io_memcpy, type_void, operand(), operand(t->x), operand(t->q)));
     },
     "x = lod.int q\n"},
    // The pointer value converted: the address of x, with the fields.
    {"ConversionOfThePointer",
     [](cbr *t) {
         instruction *cv = t->rrr(io_cvt, t->voidp, operand(t->vp), operand(t->x));
         t->fields(cv, "g");
         t->put(cv);
     },
     "ldc.void* <x,0> {g}\nvp = cpy.void* #1\n"},
    // Any other use of the pointer value takes x's address.
    {"PointerValueReturned",
     [](cbr *t) {
         t->put(t->rrr(io_ret, type_void, operand(), operand(t->x)));
     },
     "ldc.Pa <x,0>\nret.void #1\n"},
    // A parameter without "call_by_ref" is an ordinary pointer or value.
    {"OtherVariablesAreLeftAlone",
     [](cbr *t) {
         t->put(t->rrr(io_lod, t->int_t, operand(t->a), operand(t->q)));
         t->put(t->rrr(io_add, t->int_t, operand(t->a), operand(t->n), operand(t->a)));
     },
     "a = lod.int q\na = add.int n, a\n"},
};

class CallByRefMake : public cbr, public ::testing::WithParamInterface<make_case> {};

TEST_P(CallByRefMake, RewritesTheFlatList)
{
    GetParam().build(this);
    make_ref_params(p);
    EXPECT_EQ(shape(), GetParam().after);
    for (var_sym *v : {x, y, z}) {
        EXPECT_TRUE(v->type()->is_call_by_ref()) << v->name();
        EXPECT_TRUE(has_orig_type(v)) << v->name();
    }
    EXPECT_EQ(((modifier_type *)x->type())->base(), int_t);
    EXPECT_EQ(((modifier_type *)z->type())->base(), long_t);
    EXPECT_EQ(x->type(), y->type());  // installed once, shared
    EXPECT_EQ(n->type(), int_t);
}

INSTANTIATE_TEST_SUITE_P(Cases, CallByRefMake, ::testing::ValuesIn(make_cases),
                         [](const ::testing::TestParamInfo<make_case> &i) {
                             return std::string(i.param.name);
                         });

TEST_F(cbr, AddressTakenMarksFollowTheAddressLoads)
{
    put(rrr(io_ret, type_void, operand(), operand(x)));
    EXPECT_FALSE(x->is_addr_taken());
    make_ref_params(p);
    EXPECT_TRUE(x->is_addr_taken());
    EXPECT_FALSE(y->is_addr_taken());
    undo_ref_params(p);
    EXPECT_FALSE(x->is_addr_taken());
    EXPECT_EQ(shape(), "ret.void x\n");
}

// A parameter written as a pointer, or whose own address is taken, or
// used as a loop index, stays in pointer form with a warning; the others
// are converted.
TEST_F(cbr, IllegalUsesKeepTheParameterInPointerForm)
{
    put(rrr(io_cpy, pa, operand(x), operand(q)));         // x = q
    put(rrr(io_lod, int_t, operand(a), operand(x)));      // a = *x
    put(ldc(pa->ptr_to(), immed(y, 0), operand(vp)));     // vp = &y
    put(rrr(io_lod, int_t, operand(a), operand(z)));      // a = *z
    testing::internal::CaptureStderr();
    make_ref_params(p);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("illegal use of call-by-reference pointer \"x\" -- not converted"),
              std::string::npos) << err;
    EXPECT_NE(err.find("illegal use of call-by-reference pointer \"y\" -- not converted"),
              std::string::npos) << err;
    EXPECT_EQ(err.find("\"z\""), std::string::npos) << err;
    EXPECT_EQ(x->type(), pa);
    EXPECT_EQ(y->type(), pa);
    EXPECT_FALSE(has_orig_type(x));
    EXPECT_FALSE(has_orig_type(y));
    EXPECT_TRUE(z->type()->is_call_by_ref());
    EXPECT_EQ(shape(), "x = cpy.Pa q\na = lod.int x\nvp = ldc.Pa* <y,0>\na = cpy.int z\n");
}

TEST_F(cbr, ForIndexIsAnIllegalUse)
{
    label_sym *c = pst->new_label("c"), *b = pst->new_label("b");
    body->append(new tree_for(x, FOR_SLT, c, b, new tree_node_list, operand(n),
                              operand(n), operand(n), new tree_node_list));
    testing::internal::CaptureStderr();
    make_ref_params(p);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("illegal use of call-by-reference pointer \"x\" -- not converted"),
              std::string::npos) << err;
    EXPECT_EQ(x->type(), pa);
    EXPECT_TRUE(y->type()->is_call_by_ref());
}

TEST_F(cbr, NoParameterInPointerFormChangesNothing)
{
    proc_sym *r = globs->new_proc(p->type(), src_fortran, "r");
    proc_symtab *rst = new proc_symtab("r");
    fs->add_child(rst);
    r->set_block(new tree_proc(new tree_node_list, rst));
    var_sym *m = rst->new_var(intp, "m");
    m->set_param();
    rst->params()->append(m);
    var_sym *b = rst->new_var(int_t, "b");
    instruction *l = new in_rrr(io_lod, int_t, operand(b), operand(m));
    r->block()->body()->append(new tree_instr(l));
    make_ref_params(r);
    undo_ref_params(r);
    EXPECT_EQ(m->type(), intp);
    EXPECT_FALSE(m->are_annotations() && m->annotes()->peek_annote(k_orig_type));
    ASSERT_EQ(r->block()->body()->count(), 1);
    EXPECT_EQ(((tree_instr *)r->block()->body()->head()->contents)->instr(), l);
    EXPECT_EQ(l->opcode(), io_lod);
    EXPECT_EQ(l->src_op(0), operand(m));
    r->flush_proc();
}

// ------------------------------------------------- back to pointer form

struct undo_case {
    const char *name;
    void (*build)(cbr *);
    const char *after;
};

class CallByRefUndo : public cbr, public ::testing::WithParamInterface<undo_case> {};

const undo_case undo_cases[] = {
    // Writing x directly becomes a store through its pointer with the
    // instruction as the stored value.
    {"WriteOfTheParameter",
     [](cbr *t) {
         t->put(t->rrr(io_add, t->int_t, operand(t->x), operand(t->a), operand(t->n)));
     },
     "str.void x, (add.int a, n)\n"},
    {"CopyBetweenParameters",
     [](cbr *t) {
         t->put(t->rrr(io_cpy, t->int_t, operand(t->x), operand(t->y)));
     },
     "memcpy.void x, y\n"},
    {"CopyOutOfAParameter",
     [](cbr *t) {
         t->put(t->rrr(io_cpy, t->int_t, operand(t->a), operand(t->x)));
     },
     "a = lod.int x\n"},
    {"CopyOfAParameterWithoutDestination",
     [](cbr *t) {
         t->put(t->rrr(io_cpy, t->int_t, operand(), operand(t->x)));
     },
     "cpy.int (lod.int x)\n"},
    {"CopyIntoAParameter",
     [](cbr *t) {
         t->put(t->rrr(io_cpy, t->int_t, operand(t->x), operand(t->a)));
     },
     "str.void x, a\n"},
    // The value of a flat-list copy into x comes along as the stored value.
    {"CopyIntoAParameterOfAnEarlierValue",
     [](cbr *t) {
         instruction *k = t->put(t->ldc(t->int_t, immed(7)));
         t->put(t->rrr(io_cpy, t->int_t, operand(t->x), operand(k)));
     },
     "ldc.int 7\nstr.void x, #1\n"},
    {"LoadIntoAParameter",
     [](cbr *t) {
         t->put(t->rrr(io_lod, t->int_t, operand(t->x), operand(t->q)));
     },
     "memcpy.void x, q\n"},
    {"StoreOfAParameter",
     [](cbr *t) {
         t->put(t->rrr(io_str, type_void, operand(), operand(t->q), operand(t->x)));
     },
     "memcpy.void q, x\n"},
    // Any other use reads the value through the pointer.
    {"ValueUse",
     [](cbr *t) {
         t->put(t->rrr(io_add, t->int_t, operand(t->a), operand(t->x), operand(t->n)));
     },
     "a = add.int (lod.int x), n\n"},
    // An address load used by a later instruction is folded into it; of
    // the parameter's own pointer type it is just the parameter.
    {"AddressLoadUsedLater",
     [](cbr *t) {
         instruction *l = t->put(t->ldc(t->pa, immed(t->x, 0)));
         t->put(t->rrr(io_lod, t->int_t, operand(t->a), operand(l)));
     },
     "a = lod.int x\n"},
    {"AddressLoadOfThePlainPointerType",
     [](cbr *t) {
         instruction *l = t->put(t->ldc(t->intp, immed(t->x, 0)));
         t->put(t->rrr(io_str, type_void, operand(), operand(l), operand(t->n)));
     },
     "str.void x, n\n"},
    // Another pointer type, or a field annotation, needs a conversion.
    {"AddressLoadOfAnotherType",
     [](cbr *t) {
         instruction *l = t->put(t->ldc(t->voidp, immed(t->x, 0)));
         t->put(t->rrr(io_cpy, t->voidp, operand(t->vp), operand(l)));
     },
     "vp = cpy.void* (cvt.void* x)\n"},
    {"AddressLoadWithFields",
     [](cbr *t) {
         instruction *l = t->put(t->ldc(t->pa, immed(t->x, 0)));
         t->fields(l, "h");
         t->put(t->rrr(io_ret, type_void, operand(), operand(l)));
     },
     "ret.void (cvt.Pa x {h})\n"},
    // A part of the parameter at a byte offset: pointer plus bytes.
    {"AddressLoadWithOffset",
     [](cbr *t) {
         instruction *l = t->put(t->ldc(t->pa, immed(t->z, 32)));
         t->fields(l, "k");
         t->put(t->rrr(io_lod, t->int_t, operand(t->a), operand(l)));
     },
     "a = lod.int (add.Pa z, (ldc.int 4) {k})\n"},
    // An address load whose value nothing uses, written to a variable.
    {"AddressLoadIntoAVariable",
     [](cbr *t) {
         t->put(t->ldc(t->pa, immed(t->x, 0), operand(t->vp)));
         t->put(t->ldc(t->pa, immed(t->y, 64), operand(t->q)));
     },
     "vp = cpy.Pa x\nq = add.Pa y, (ldc.int 8)\n"},
    // An address load that writes a parameter stores through it.
    {"AddressLoadIntoAParameter",
     [](cbr *t) {
         t->put(t->ldc(t->intp, immed(t->a, 0), operand(t->x)));
     },
     "str.void x, (ldc.int* <a,0>)\n"},
    // A child variable of a reference parameter is reached through the
    // parameter's pointer at the child's offset.
    {"ChildOfAParameter",
     [](cbr *t) {
         var_sym *hi = t->z->build_child(32, t->int_t, "hi");
         t->put(t->rrr(io_cpy, t->int_t, operand(t->a), operand(hi)));
         t->put(t->rrr(io_neg, t->int_t, operand(hi), operand(t->n)));
     },
     "a = lod.int (add.int* z, (ldc.int 4))\n"
     "str.void (add.int* z, (ldc.int 4)), (neg.int n)\n"},
};

TEST_P(CallByRefUndo, RewritesTheFlatList)
{
    to_reference_form();
    GetParam().build(this);
    undo_ref_params(p);
    EXPECT_EQ(shape(), GetParam().after);
    EXPECT_EQ(x->type(), pa);
    EXPECT_EQ(y->type(), pa);
    EXPECT_EQ(z->type(), pl);
    for (var_sym *v : {x, y, z}) EXPECT_FALSE(has_orig_type(v)) << v->name();
}

INSTANTIATE_TEST_SUITE_P(Cases, CallByRefUndo, ::testing::ValuesIn(undo_cases),
                         [](const ::testing::TestParamInfo<undo_case> &i) {
                             return std::string(i.param.name);
                         });

// Undo works on expression trees too (a body converted to trees after it
// was read in the reference form).
TEST_F(cbr, UndoOnExpressionTrees)
{
    to_reference_form();
    instruction *addr = ldc(pa, immed(y, 32));
    instruction *sum = rrr(io_add, int_t, operand(), operand(x), operand(n));
    put(rrr(io_str, type_void, operand(), operand(addr), operand(sum)));
    put(rrr(io_cpy, int_t, operand(a), operand(rrr(io_neg, int_t, operand(), operand(y)))));
    undo_ref_params(p);
    EXPECT_EQ(shape(),
              "str.void (add.Pa y, (ldc.int 4)), (add.int (lod.int x), n)\n"
              "a = cpy.int (neg.int (lod.int y))\n");
}

// A reference parameter without its original type gets a new pointer type
// carrying "call_by_ref", installed in the procedure's table.
TEST_F(cbr, ParameterWithoutOriginalTypeGetsAnAnnotatedPointer)
{
    to_reference_form();
    type_node *byte_t = pst->install_type(new base_type(TYPE_INT, 8, FALSE));
    var_sym *w = param(pst->install_type(new modifier_type(TYPE_CALL_BY_REF, byte_t)), "w");
    put(rrr(io_lod, byte_t, operand(a), operand(w)));
    undo_ref_params(p);
    type_node *t = w->type();
    ASSERT_TRUE(t->is_ptr());
    EXPECT_EQ(((ptr_type *)t)->ref_type(), byte_t);
    EXPECT_TRUE(t->are_annotations() && t->annotes()->peek_annote(k_call_by_ref));
    EXPECT_EQ(t->parent(), pst);
    EXPECT_EQ(x->type(), pa);
    EXPECT_EQ(shape(), "a = lod.? (lod.? w)\n");
}

TEST_F(cbr, ConvertingBackAndForthKeepsTheShapes)
{
    // pointer form -> reference -> pointer: loads, stores, block copies and
    // the pointer value passed on come back as they were.
    put(rrr(io_lod, int_t, operand(a), operand(x)));
    put(rrr(io_str, type_void, operand(), operand(y), operand(a)));
    put(rrr(io_memcpy, type_void, operand(), operand(x), operand(y)));
    put(rrr(io_memcpy, type_void, operand(), operand(q), operand(x)));
    put(rrr(io_memcpy, type_void, operand(), operand(x), operand(q)));
    put(rrr(io_ret, type_void, operand(), operand(x)));
    instruction *k = put(ldc(type_ptr_diff, immed(4)));
    instruction *s = put(rrr(io_add, pl, operand(), operand(z), operand(k)));
    put(rrr(io_lod, long_t, operand(a), operand(s)));
    std::string before = shape();
    make_ref_params(p);
    EXPECT_EQ(shape(),
              "a = cpy.int x\n"
              "y = cpy.int a\n"
              "x = cpy.int y\n"
              "str.void q, x\n"
              "x = lod.int q\n"
              "ldc.Pa <x,0>\nret.void #6\n"
              "ldc.Pl <z,32>\n"
              "a = lod.long #8\n");
    undo_ref_params(p);
    EXPECT_EQ(shape(),
              "a = lod.int x\n"
              "str.void y, a\n"
              "memcpy.void x, y\n"
              "memcpy.void q, x\n"
              "memcpy.void x, q\n"
              "ret.void x\n"
              "a = lod.long (add.Pl z, (ldc.int 4))\n");
}

TEST_F(cbr, OffsetsCountAddressableUnitsBothWays)
{
    // With 16-bit units z + 4 is 64 bits on, and comes back as z + 4.
    target.addressable_size = 16;
    instruction *k = put(ldc(type_ptr_diff, immed(4)));
    instruction *s = put(rrr(io_add, pl, operand(), operand(z), operand(k)));
    put(rrr(io_lod, long_t, operand(a), operand(s)));
    make_ref_params(p);
    EXPECT_EQ(shape(), "ldc.Pl <z,64>\na = lod.long #1\n");
    undo_ref_params(p);
    EXPECT_EQ(shape(), "a = lod.long (add.Pl z, (ldc.int 4))\n");
    target = machine_params();
}

// --------------------------------------------------------- the modifiers

TEST_F(cbr, UnqualCbrStripsOnlyTheReferenceModifier)
{
    type_node *ref = globs->install_type(new modifier_type(TYPE_CALL_BY_REF, int_t));
    type_node *cref = globs->install_type(new modifier_type(TYPE_CONST, ref));
    type_node *cint = globs->install_type(new modifier_type(TYPE_CONST, int_t));
    EXPECT_EQ(unqual_cbr(int_t), int_t);
    EXPECT_EQ(unqual_cbr(pa), pa);
    EXPECT_EQ(unqual_cbr(ref), int_t);
    EXPECT_EQ(unqual_cbr(cref), cint);   // rebuilt and shared
    EXPECT_EQ(unqual_cbr(cint), cint);
    type_node *local_c = pst->install_type(new modifier_type(TYPE_CONST, ref));
    type_node *stripped = unqual_cbr(local_c);
    EXPECT_EQ(stripped->op(), TYPE_CONST);
    EXPECT_EQ(((modifier_type *)stripped)->base(), int_t);
    EXPECT_TRUE(pst->is_visible(stripped));
    EXPECT_FALSE(is_call_by_ref_var(operand(a)));
    EXPECT_FALSE(is_call_by_ref_var(operand()));
    to_reference_form();
    EXPECT_TRUE(is_call_by_ref_var(operand(x)));
    EXPECT_TRUE(is_call_by_ref_var(operand(z->build_child(0, int_t, "lo"))));
}

// ------------------------------------------------------------ assertions

using CallByRefDeathTest = cbr;

TEST_F(CallByRefDeathTest, MakeChecksTheProcedureAndItsParameters)
{
    proc_sym *r = globs->new_proc(p->type(), src_fortran, "r");
    EXPECT_DEATH(make_ref_params(r), lit("make_ref_params - procedure 'r' is not in memory"));
    EXPECT_DEATH(undo_ref_params(r), lit("undo_ref_params - procedure 'r' is not in memory"));

    label_sym *l = pst->new_label("lab");
    pst->params()->append(l);
    EXPECT_DEATH(make_ref_params(p),
                 lit("make_ref_params - parameter \"lab\" is not a variable"));
    EXPECT_DEATH(undo_ref_params(p),
                 lit("undo_ref_params - parameter \"lab\" is not a variable"));
    delete pst->params()->remove(pst->params()->tail());

    type_node *ref = globs->install_type(new modifier_type(TYPE_CALL_BY_REF, int_t));
    var_sym *already = param(ref, "already");
    EXPECT_DEATH(make_ref_params(p),
                 lit("make_ref_params - parameter \"already\" is already marked call-by-ref"));
    already->set_type(int_t);

    base_type *odd = new base_type(TYPE_INT, 16, TRUE);
    odd->append_annote(k_call_by_ref, new immed_list);
    param(globs->install_type(odd), "notptr");
    EXPECT_DEATH(make_ref_params(p),
                 lit("make_ref_params - call-by-reference parameter \"notptr\" is not a pointer"));
}

TEST_F(CallByRefDeathTest, MakeNeedsTheOriginalTypeOfAReferenceVariable)
{
    // A local of a reference type that was never converted has no record
    // of its pointer type: writing it, or using it as a pointer value.
    type_node *ref = globs->install_type(new modifier_type(TYPE_CALL_BY_REF, int_t));
    var_sym *loc = pst->new_var(ref, "loc");
    put(rrr(io_cpy, int_t, operand(loc), operand(n)));
    EXPECT_DEATH(make_ref_params(p), lit("illegal_ref_ptr - missing original type annotation"));
    delete body->pop();
    put(rrr(io_ret, type_void, operand(), operand(loc)));
    EXPECT_DEATH(make_ref_params(p),
                 lit("make_ref_params_source- missing original type annotation"));
}

TEST_F(CallByRefDeathTest, MakeOnAnExpressionTreeFindsNoSourceNode)
{
    // The store's value is a sub-expression, not an earlier node.
    instruction *v = rrr(io_neg, int_t, operand(), operand(n));
    v->set_number(5);
    put(rrr(io_str, type_void, operand(), operand(x), operand(v)));
    EXPECT_DEATH(make_ref_params(p), lit("cannot find source instruction 5"));
}

TEST_F(CallByRefDeathTest, UndoRefusesLoopIndexAndArrayBound)
{
    to_reference_form();
    label_sym *c = pst->new_label("c"), *b = pst->new_label("b");
    body->append(new tree_for(x, FOR_SLT, c, b, new tree_node_list, operand(n),
                              operand(n), operand(n), new tree_node_list));
    EXPECT_DEATH(undo_ref_params(p),
                 lit("call-by-reference parameter \"x\" used as FOR index"));
    delete body->pop();

    block_symtab *inner = new block_symtab("inner");
    pst->add_child(inner);
    inner->install_type(new array_type(int_t, array_bound(1), array_bound(y)));
    body->append(new tree_block(new tree_node_list, inner));
    EXPECT_DEATH(undo_ref_params(p),
                 lit("call-by-reference param \"y\" used as array bound"));
}

TEST_F(CallByRefDeathTest, UndoOfAPartAtABitOffset)
{
    to_reference_form();
    var_sym *f = z->build_child(4, globs->install_type(new base_type(TYPE_INT, 4, FALSE)), "f");
    put(rrr(io_cpy, int_t, operand(a), operand(f)));
    EXPECT_DEATH(undo_ref_params(p),
                 lit("False expression: (offset % target.addressable_size) == 0"));
}

TEST_F(CallByRefDeathTest, AddressHelpersCheckTheirArguments)
{
    to_reference_form();
    EXPECT_DEATH(cbr_immed_to_addr(immed(3), intp, nullptr),
                 lit("False expression: cbr_immed.is_symbol()"));
    EXPECT_DEATH(cbr_immed_to_addr(immed(pst->new_label("l"), 0), intp, nullptr),
                 lit("False expression: cbr_sym->is_var()"));
    EXPECT_DEATH(cbr_immed_to_addr(immed(a, 0), intp, nullptr),
                 lit("False expression: root_var->type()->is_call_by_ref()"));
    EXPECT_DEATH(cbr_op_to_addr(operand()), lit("False expression: the_op.is_symbol()"));
    target.addressable_size = 0;
    EXPECT_DEATH(cbr_immed_to_addr(immed(x, 8), intp, nullptr),
                 lit("(offset % target.addressable_size) == 0"));
    target = machine_params();
    // The direct results: the parameter, a conversion, an offset add.
    EXPECT_EQ(cbr_op_to_addr(operand(x)), operand(x));
    operand cv = cbr_immed_to_addr(immed(x, 0), voidp, nullptr);
    ASSERT_TRUE(cv.is_instr());
    EXPECT_EQ(cv.instr()->opcode(), io_cvt);
    EXPECT_EQ(cv.instr()->result_type(), voidp);
    delete cv.instr();
    target.addressable_size = 16;
    operand sum = cbr_immed_to_addr(immed(x, 32), intp, nullptr);
    ASSERT_TRUE(sum.is_instr());
    EXPECT_EQ(((in_ldc *)sum.instr()->src_op(1).instr())->value(), immed(2));
    delete sum.instr();
    target = machine_params();
}

// ------------------------------------------- through read_proc/write_proc

using vorl_text::renumbered;

// One Fortran-style procedure whose parameters are in pointer form.
void write_fortran_program(const std::string &path)
{
    program_writer w(path);
    proc_sym *f = w.proc("sub", true, type_void);
    proc_symtab *st = program_writer::locals(f);
    ptr_type *pt = new ptr_type(type_signed);
    pt->append_annote(k_call_by_ref, new immed_list);
    type_node *pa = w.globs->install_type(pt);
    var_sym *x = st->new_var(pa, "x");
    var_sym *y = st->new_var(pa, "y");
    for (var_sym *v : {x, y}) {
        v->set_param();
        st->params()->append(v);
    }
    var_sym *t = st->new_var(type_signed, "t");
    tree_node_list *b = program_writer::body(f);
    b->append(ti(new in_rrr(io_lod, type_signed, operand(t), operand(x))));
    instruction *k = new in_ldc(type_ptr_diff, operand(), immed(4));
    b->append(ti(k));
    instruction *s = new in_rrr(io_add, pa, operand(), operand(y), operand(k));
    b->append(ti(s));
    b->append(ti(new in_rrr(io_str, type_void, operand(), operand(s), operand(t))));
    b->append(ti(new in_rrr(io_memcpy, type_void, operand(), operand(x), operand(y))));
    b->append(ti(new in_rrr(io_ret, type_void, operand(), operand(x))));
    w.finish();
}

// The body of "sub" as the library prints it, read with the given flags.
std::string print_sub(const std::string &path, bool fortran, bool trees)
{
    new_file_set();
    file_set_entry *e = fileset->add_file(path.c_str(), nullptr);
    e->reset_proc_iter();
    std::string s;
    while (proc_sym *ps = e->next_proc()) {
        ps->read_proc(trees, fortran);
        s += printed([&](FILE *fp) { ps->block()->print(fp, 0); });
        var_sym *x = ps->block()->proc_syms()->lookup_var("x", FALSE);
        EXPECT_EQ(x->type()->is_call_by_ref(), fortran);
        ps->flush_proc();
    }
    end_file_set();
    return s;
}

void copy_sub(const std::string &in, const std::string &out, bool trees, bool fortran = true)
{
    new_file_set();
    file_set_entry *e = fileset->add_file(in.c_str(), out.c_str());
    e->reset_proc_iter();
    while (proc_sym *ps = e->next_proc()) {
        ps->read_proc(trees, fortran);
        ps->write_proc(e);
        ps->flush_proc();
    }
    end_file_set();
}

TEST(CallByRefFiles, ReadInReferenceFormAndWrittenBackReadsTheSame)
{
    std::string src = test_path("_src.vorl"), out = test_path("_out.vorl");
    std::string trees_out = test_path("_trees.vorl"), plain_out = test_path("_plain.vorl");
    write_fortran_program(src);
    std::string pointer_form = print_sub(src, false, false);
    std::string reference_form = print_sub(src, true, false);
    EXPECT_NE(reference_form, pointer_form);
    EXPECT_NE(reference_form.find("cpy"), std::string::npos) << reference_form;

    copy_sub(src, out, false);
    EXPECT_EQ(renumbered(print_sub(out, false, false)), renumbered(pointer_form));
    // Converted to expression trees in between: the same flat list again.
    copy_sub(src, trees_out, true);
    EXPECT_EQ(renumbered(print_sub(trees_out, false, false)), renumbered(pointer_form));
    // And once more through the reference form.
    EXPECT_EQ(renumbered(print_sub(out, true, false)), renumbered(reference_form));
    // Read as the pass reads it, the body is written exactly as it was.
    copy_sub(src, plain_out, false, false);
    EXPECT_EQ(print_sub(plain_out, false, false), pointer_form);
    remove(src.c_str());
    remove(out.c_str());
    remove(trees_out.c_str());
    remove(plain_out.c_str());
}

}  // namespace
