/* stmts.cc: function bodies and statements.
 *
 * A function body becomes one flat list with no nested blocks: structured
 * statements are lowered to labels, conditional branches (io_btrue,
 * io_bfalse) and jumps (io_jmp):
 *
 *   if (c) A else B     bfalse c, Lelse; A; jmp Lend; Lelse: B; Lend:
 *   while (c) A         Ltop: bfalse c, Lbrk; A; jmp Ltop; Lbrk:
 *   do A while (c)      Ltop: A; Lcont: btrue c, Ltop; Lbrk:
 *   for (i; c; n) A     i; Ltop: bfalse c, Lbrk; A; Lcont: n; jmp Ltop; Lbrk:
 *
 * (conditions made of &&, || and ! branch directly, without computing a
 * truth value; labels nobody jumps to are left out). A switch is a
 * multiway branch (io_mbr) when its case values are dense (at least three
 * cases, a table of at most three entries per case, a selector of at most
 * 32 bits), else a chain of io_seq comparisons and io_btrue branches ending
 * in a jump to the default. Every statement is preceded by a mark (io_mrk)
 * carrying a "line" annotation with its line and file, so diagnostics
 * about its instructions name the C source line.
 *
 * Locals are initialised where they are declared: scalars by an
 * assignment, aggregates by a copy from a constant template (a static of
 * the procedure holding the constant parts of the initialiser, all the rest
 * zero) followed by stores of the parts that are not constant.
 *
 * Relies on translator.h. Guarantees: each procedure is checked
 * (check_flat_list) and written through the file set as soon as it is
 * complete; its body is then released.
 */
#include "tools/vorl-cc/translator.h"

#include <algorithm>
#include <functional>
#include <map>

#include "clang/AST/RecordLayout.h"
#include "clang/AST/StmtVisitor.h"

namespace vorl_cc {

/* Every label statement of a body, so user labels exist before any label
 * is generated and before any goto refers to them; in the order of the
 * source, found from a list of nodes still to visit (not by recursion: an
 * expression may nest 100,000 deep). */
static void collect_labels(const clang::Stmt *s, std::vector<const clang::LabelStmt *> &out)
{
    std::vector<const clang::Stmt *> todo{s};
    while (!todo.empty()) {
        s = todo.back();
        todo.pop_back();
        if (s == nullptr) continue;
        if (const auto *ls = llvm::dyn_cast<clang::LabelStmt>(s)) out.push_back(ls);
        size_t at = todo.size();
        for (const clang::Stmt *c : s->children()) todo.push_back(c);
        std::reverse(todo.begin() + at, todo.end());
    }
}

/* The unit is translated once clang has parsed all of it, when a
 * function's syntax tree has long left the processor's caches, and the
 * walks below would then wait on memory at nearly every node. Clang takes
 * a function's nodes one after the other from its allocator, from the
 * declaration to the body's compound statement, made last; that span is
 * read ahead here in address order, which memory delivers quickly. A span
 * that is not plausible (the nodes in different blocks of the allocator)
 * is left alone: reading ahead only saves time. */
static void read_ahead(const clang::FunctionDecl *fd)
{
    const char *from = reinterpret_cast<const char *>(fd);
    const char *to = reinterpret_cast<const char *>(fd->getBody());
    if (to <= from || to - from > (4 << 20)) return;
    for (const char *p = from; p <= to; p += 64) __builtin_prefetch(p);
}

void translator::define_function(const clang::FunctionDecl *fd)
{
    read_ahead(fd);
    if (fd->isVariadic()) refuse(fd, "definition of a variadic function");
    proc_sym *p = proc_for(fd);
    proc_symtab *pst = new proc_symtab(p->name());
    file->add_child(pst);
    tree_node_list *body = new tree_node_list;
    p->set_block(new tree_proc(body, pst));

    clear_memos();
    set_props_span(fd);
    cur = proc_state();
    cur.psym = p;
    cur.table = pst;
    cur.body = body;
    cur.decl = fd;

    for (const clang::ParmVarDecl *pd : fd->parameters()) {
        var_sym *v = var_for(pd);
        v->set_param();
        pst->params()->append(v);
    }
    /* Every label of a body, local ones (__label__) too, is declared in
     * the function itself: without such a declaration the body holds no
     * label statement, and the walk over the whole body is saved. */
    std::vector<const clang::LabelStmt *> labels;
    bool has_labels = false;
    for (const clang::Decl *d : fd->decls())
        if (llvm::isa<clang::LabelDecl>(d)) {
            has_labels = true;
            break;
        }
    if (has_labels) collect_labels(fd->getBody(), labels);
    for (const clang::LabelStmt *ls : labels) {
        std::string name = ls->getName();
        label_sym *l = pst->lookup_label(name.c_str(), FALSE) == nullptr
                           ? pst->new_label(name.c_str())
                           : pst->new_unique_label((name + "_").c_str());
        l->set_userdef();
        cur.user_labels[ls->getDecl()] = l;
    }

    stmt(fd->getBody());

    /* Falling off the end: return (0 from main, as C99 says). */
    bool reachable = true;
    if (!body->is_empty()) {
        instruction *last = ((tree_instr *)body->tail()->contents)->instr();
        reachable = last->opcode() != io_ret && last->opcode() != io_jmp &&
                    last->opcode() != io_mbr;
    }
    if (reachable) {
        clang::QualType rt = fd->getReturnType();
        operand v;
        if (fd->isMain() && rt->isIntegerType())
            v = int_const(value_type(rt, fd->getLocation()), 0);
        emit(new in_rrr(io_ret, type_void, operand(), v));
    }

    check_flat_list();
    p->write_proc(fse);
    p->flush_proc();
    cur = proc_state();
}

void translator::stmt(const clang::Stmt *s)
{
    if (s == nullptr) return;
    /* The memos pay off within an expression; once they outgrow the cache
     * they cost a miss a lookup, so a long function empties them between
     * statements (the answers never depend on when they are asked). */
    if (props_memo.size() + begin_memo.size() > memo_limit)
        clear_memos();
    switch (s->getStmtClass()) {
    case clang::Stmt::CompoundStmtClass:
        for (const clang::Stmt *c : llvm::cast<clang::CompoundStmt>(s)->body()) stmt(c);
        return;
    case clang::Stmt::NullStmtClass:
        return;
    case clang::Stmt::DeclStmtClass:
        for (const clang::Decl *d : llvm::cast<clang::DeclStmt>(s)->decls()) {
            /* Each initialised local is a statement of its own. */
            if (const auto *vd = llvm::dyn_cast<clang::VarDecl>(d)) {
                local_decl(vd);
            } else if (const auto *td = llvm::dyn_cast<clang::TypedefNameDecl>(d)) {
                if (td->getUnderlyingType()->isVariablyModifiedType())
                    refuse(td, "variable-length array");
            } else if (const auto *fdecl = llvm::dyn_cast<clang::FunctionDecl>(d)) {
                proc_for(fdecl);
            }
        }
        return;
    case clang::Stmt::LabelStmtClass: {
        const auto *ls = llvm::cast<clang::LabelStmt>(s);
        place_label(cur.user_labels.at(ls->getDecl()));
        stmt(ls->getSubStmt());
        return;
    }
    case clang::Stmt::CaseStmtClass: {
        const auto *cs = llvm::cast<clang::CaseStmt>(s);
        place_label(cur.cases.at(cs));
        stmt(cs->getSubStmt());
        return;
    }
    case clang::Stmt::DefaultStmtClass: {
        const auto *ds = llvm::cast<clang::DefaultStmt>(s);
        place_label(cur.cases.at(ds));
        stmt(ds->getSubStmt());
        return;
    }
    case clang::Stmt::IfStmtClass: {
        const auto *is = llvm::cast<clang::IfStmt>(s);
        mark_line(s);
        lazy_label otherwise(*this), end(*this);
        if (is->getElse() != nullptr) {
            cond_branch(is->getCond(), false, otherwise);
            stmt(is->getThen());
            jump(end.get());
            otherwise.place();
            stmt(is->getElse());
        } else {
            cond_branch(is->getCond(), false, end);
            stmt(is->getThen());
        }
        end.place();
        return;
    }
    case clang::Stmt::WhileStmtClass: {
        const auto *ws = llvm::cast<clang::WhileStmt>(s);
        lazy_label top(*this), brk(*this);
        top.get();
        top.place();
        mark_line(s);
        cond_branch(ws->getCond(), false, brk);
        cur.breaks.push_back(&brk);
        cur.continues.push_back(&top);
        stmt(ws->getBody());
        cur.breaks.pop_back();
        cur.continues.pop_back();
        jump(top.get());
        brk.place();
        return;
    }
    case clang::Stmt::DoStmtClass: {
        const auto *ds = llvm::cast<clang::DoStmt>(s);
        label_sym *top = new_label();
        lazy_label cont(*this), brk(*this);
        place_label(top);
        cur.breaks.push_back(&brk);
        cur.continues.push_back(&cont);
        stmt(ds->getBody());
        cur.breaks.pop_back();
        cur.continues.pop_back();
        cont.place();
        mark_line(ds->getCond()->getBeginLoc());
        cond_branch(ds->getCond(), true, top);
        brk.place();
        return;
    }
    case clang::Stmt::ForStmtClass: {
        const auto *fs = llvm::cast<clang::ForStmt>(s);
        mark_line(s);
        stmt(fs->getInit());
        label_sym *top = new_label();
        lazy_label cont(*this), brk(*this);
        place_label(top);
        if (fs->getCond() != nullptr) {
            mark_line(fs->getCond()->getBeginLoc());
            cond_branch(fs->getCond(), false, brk);
        }
        cur.breaks.push_back(&brk);
        cur.continues.push_back(&cont);
        stmt(fs->getBody());
        cur.breaks.pop_back();
        cur.continues.pop_back();
        cont.place();
        if (fs->getInc() != nullptr) {
            mark_line(fs->getInc()->getBeginLoc());
            discard(fs->getInc());
        }
        jump(top);
        brk.place();
        return;
    }
    case clang::Stmt::BreakStmtClass:
        mark_line(s);
        jump(cur.breaks.back()->get());
        return;
    case clang::Stmt::ContinueStmtClass:
        mark_line(s);
        jump(cur.continues.back()->get());
        return;
    case clang::Stmt::ReturnStmtClass: {
        const auto *rs = llvm::cast<clang::ReturnStmt>(s);
        mark_line(s);
        operand v;
        if (rs->getRetValue() != nullptr) {
            if (cur.decl->getReturnType()->isVoidType())
                discard(rs->getRetValue());
            else
                v = expr(rs->getRetValue());
        }
        emit(new in_rrr(io_ret, type_void, operand(), v));
        return;
    }
    case clang::Stmt::GotoStmtClass: {
        const auto *gs = llvm::cast<clang::GotoStmt>(s);
        mark_line(s);
        jump(cur.user_labels.at(gs->getLabel()));
        return;
    }
    case clang::Stmt::IndirectGotoStmtClass:
        refuse(s, "computed goto");
    case clang::Stmt::SwitchStmtClass:
        switch_stmt(llvm::cast<clang::SwitchStmt>(s));
        return;
    case clang::Stmt::GCCAsmStmtClass:
    case clang::Stmt::MSAsmStmtClass:
        refuse(s, "inline assembly");
    default:
        break;
    }
    if (const auto *e = llvm::dyn_cast<clang::Expr>(s)) {
        mark_line(s);
        discard(e);
        return;
    }
    refuse(s, std::string("statement '") + s->getStmtClassName() + "'");
}

void translator::switch_stmt(const clang::SwitchStmt *s)
{
    mark_line(s);
    if (s->getInit() != nullptr || s->getConditionVariable() != nullptr)
        refuse(s, "switch with a declaration in its condition");
    const clang::Expr *cond = s->getCond();
    clang::QualType ct = cond->getType();
    type_node *t = value_type(ct, cond->getBeginLoc());
    operand v = expr(cond);

    /* The cases, in value order, each with its label; a GNU case range
     * covers lo to hi. */
    struct case_entry {
        int64_t lo, hi;
        label_sym *l;
    };
    std::vector<case_entry> cases;
    uint64_t covered = 0;
    label_sym *deflt = nullptr;
    auto value = [&](const clang::Expr *e) {
        llvm::APSInt val = e->EvaluateKnownConstInt(ctx);
        return val.isSigned() ? val.getSExtValue() : (int64_t)val.getZExtValue();
    };
    /* Case values are the selector's (promoted) type: its order decides
     * what a range covers and how the cases sort. */
    bool is_unsigned = ct->isUnsignedIntegerOrEnumerationType();
    auto less = [&](int64_t a, int64_t b) { return is_unsigned ? (uint64_t)a < (uint64_t)b : a < b; };
    for (const clang::SwitchCase *sc = s->getSwitchCaseList(); sc != nullptr;
         sc = sc->getNextSwitchCase()) {
        label_sym *l = new_label();
        cur.cases[sc] = l;
        if (const auto *cs = llvm::dyn_cast<clang::CaseStmt>(sc)) {
            int64_t lo = value(cs->getLHS());
            int64_t hi = cs->getRHS() != nullptr ? value(cs->getRHS()) : lo;
            if (less(hi, lo)) continue; /* an empty range matches nothing */
            cases.push_back({lo, hi, l});
            covered += (uint64_t)hi - (uint64_t)lo + 1;
        } else {
            deflt = l;
        }
    }
    std::sort(cases.begin(), cases.end(),
              [&](const case_entry &a, const case_entry &b) { return less(a.lo, b.lo); });
    lazy_label brk(*this);
    auto otherwise = [&]() { return deflt != nullptr ? deflt : brk.get(); };

    bool dense = false;
    if (covered >= 3 && t->size() <= 32) {
        int64_t lo = cases.front().lo, hi = cases.back().hi;
        uint64_t span = (uint64_t)hi - (uint64_t)lo + 1;
        dense = lo >= INT32_MIN && lo <= INT32_MAX && span <= 3 * covered && span <= 65536;
    }
    if (dense) {
        int64_t lo = cases.front().lo, hi = cases.back().hi;
        in_mbr *m = new in_mbr(v, (int)lo, (unsigned)(hi - lo + 1), otherwise());
        for (int64_t k = lo; k <= hi; k++) m->set_label((unsigned)(k - lo), otherwise());
        for (const case_entry &c : cases)
            for (int64_t k = c.lo; k <= c.hi; k++) m->set_label((unsigned)(k - lo), c.l);
        emit(m);
    } else {
        if (!v.is_symbol() && !cases.empty()) v = to_temp(v, t);
        type_node *int_t = value_type(ctx.IntTy, cond->getBeginLoc());
        for (const case_entry &c : cases) {
            if (c.lo == c.hi) {
                operand eq = emit_value(new in_rrr(io_seq, int_t, operand(), v, int_const(t, c.lo)));
                branch(true, eq, c.l);
                continue;
            }
            lazy_label next(*this);
            operand ge = emit_value(new in_rrr(io_sle, int_t, operand(), int_const(t, c.lo), v));
            branch(false, ge, next.get());
            operand le = emit_value(new in_rrr(io_sle, int_t, operand(), v, int_const(t, c.hi)));
            branch(true, le, c.l);
            next.place();
        }
        jump(otherwise());
    }
    cur.breaks.push_back(&brk);
    stmt(s->getBody());
    cur.breaks.pop_back();
    brk.place();
}

void translator::local_decl(const clang::VarDecl *vd)
{
    if (vd->isStaticLocal() || vd->hasExternalStorage()) {
        var_for(vd);
        return;
    }
    if (vd->getType()->isVariablyModifiedType()) refuse(vd, "variable-length array");
    var_sym *v = var_for(vd);
    if (const clang::Expr *init = vd->getInit()) {
        mark_line(vd->getLocation());
        lvalue lv;
        lv.kind = lvalue::VAR;
        lv.var = v;
        lv.type = vd->getType();
        init_object(lv, init);
    }
}

void translator::init_object(const lvalue &lv, const clang::Expr *init)
{
    vorl_assert(lv.kind == lvalue::VAR);
    clang::QualType t = lv.type;
    const clang::Expr *e = init->IgnoreParens();
    bool aggregate = t->isArrayType() || t->isRecordType();
    if (!aggregate) {
        if (const auto *ile = llvm::dyn_cast<clang::InitListExpr>(e))
            e = ile->getNumInits() > 0 ? ile->getInit(0) : nullptr;
        type_node *vt = value_type(t, init->getBeginLoc());
        store(lv, e != nullptr ? expr(e) : zero_of(vt));
        return;
    }
    if (const auto *cl = llvm::dyn_cast<clang::CompoundLiteralExpr>(e)) {
        /* struct s a = (struct s){...}: the literal's list initialises a. */
        if (!cl->isFileScope() && ctx.hasSameUnqualifiedType(cl->getType(), t)) {
            init_object(lv, cl->getInitializer());
            return;
        }
    }
    if (t->isRecordType() && !llvm::isa<clang::InitListExpr>(e)) {
        /* struct s a = b; or = f(); */
        operand v = expr(e);
        store(lv, v);
        return;
    }
    std::vector<init_part> parts;
    bool zeros = false;
    split_init(t, init, 0, parts, zeros);
    std::vector<data_item> items;
    std::vector<const init_part *> runtime;
    for (const init_part &p : parts)
        if (!constant_part(p, items)) runtime.push_back(&p);

    type_node *vt = value_type(t, init->getBeginLoc());
    /* The template holds every constant part, zeros included; only when
     * each part is stored at run time is there none. */
    if (zeros || runtime.size() < parts.size() || parts.empty()) {
        std::string name = std::string(lv.var->name()) + "__init";
        var_sym *tmpl = cur.table->new_var(vt, unique_local_name(name).c_str());
        var_def *d = cur.table->define_var(tmpl, (int)ctx.getTypeAlign(t));
        attach_data(d, items, bits_of(t));
        assign_var(lv.var, operand(tmpl));
    }
    /* The other parts, stored one by one at their offsets. */
    for (const init_part *p : runtime) {
        operand v = expr(p->init);
        lvalue part;
        part.kind = lvalue::MEM;
        part.type = p->type;
        type_node *pt = pointer_to(vtype(p->type, p->init->getBeginLoc()));
        operand a = address(lv, false);
        if (p->offset != 0) {
            a = emit_value(new in_rrr(io_add, pt, operand(), a,
                                      int_const(value_type(ctx.getPointerDiffType(),
                                                           p->init->getBeginLoc()),
                                                p->offset / 8)));
        }
        part.addr = a;
        store(part, v);
    }
}

}  // namespace vorl_cc
