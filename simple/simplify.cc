/* simplify.cc: lowering VORL objects to the simple form (see simplify.h),
 * and the list services that hooks use to build instructions. */
#include "simple/simplify.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "simple/convert.h"
#include "simple/ops.h"
#include "simple/regmap.h"
#include "simple/simple_internal.h"
#include "simple/source_lines.h"
#include "vorl/pool.h"
#include "vorl/vorl.h"

/* The lowering's state for the procedure being lowered. */
static proc_sym *current_proc = nullptr;
static reg_map *cur_regs = nullptr;
static op_map *cur_ops = nullptr;
static annote **line_annote_ptr = nullptr;
static simple_instr *tail = nullptr;

/* " (file \"NAME\")" for the file the procedure being lowered was read
 * from, or nothing for a procedure made in memory. */
static std::string in_file()
{
    file_set_entry *fse = current_proc != nullptr ? current_proc->file() : nullptr;
    const char *name = fse != nullptr ? fse->in_name() : nullptr;
    return name != nullptr ? std::string(" (file \"") + name + "\")" : std::string();
}

/* ", in procedure P" for the procedure being lowered (or whose list a pass
 * is building), as the raising names it; nothing for the file's globals. */
static std::string in_proc()
{
    if (current_proc == nullptr)
        return std::string();
    return std::string(", in procedure ") +
           (current_proc->name() != nullptr ? current_proc->name() : "?");
}

void lowering_fault(const std::string &msg, const char *file, int line)
{
    std::string m = msg + in_proc();
    _simple_error(m.c_str(), file, line);
}

/* Register numbers from files lie below this: earlier runs handed out 1,
 * 2, ... one per register of a procedure, and the numbers handed out after
 * the highest one read must not overflow. */
static const int max_file_reg_number = 1 << 30;

static std::unordered_map<var_sym *, var_sym *> var_roots;

var_sym *var_root(var_sym *v)
{
    std::vector<var_sym *> walked;
    var_sym *root = v;
    while (root->parent_var() != nullptr) {
        auto known = var_roots.find(root);
        if (known != var_roots.end()) {
            root = known->second;
            break;
        }
        walked.push_back(root);
        root = root->parent_var();
    }
    for (var_sym *w : walked)
        var_roots[w] = root;
    return root;
}

void forget_var_roots()
{
    var_roots.clear();
}

/* The register number carried by obj's first k_simple_reg annotation. A
 * number that no earlier run can have handed out marks a corrupt file. */
static boolean reg_number(vorl_object *obj, int *num)
{
    immed held[2];
    if (obj->peek_compact_immeds(k_simple_reg, held) == 1) {
        if (held[0].integer() < 1 || held[0].integer() >= max_file_reg_number)
            error_line(1, obj, "malformed \"%s\" annotation%s", k_simple_reg,
                       in_file().c_str());
        *num = held[0].integer();
        return TRUE;
    }
    immed_list *il = (immed_list *)obj->peek_annote(k_simple_reg);
    if (il == nullptr)
        return FALSE;
    if (il->is_empty() || !il->head()->contents.is_integer() ||
        il->head()->contents.integer() < 1 || il->head()->contents.integer() >= max_file_reg_number)
        error_line(1, obj, "malformed \"%s\" annotation%s", k_simple_reg,
                   in_file().c_str());
    *num = il->head()->contents.integer();
    return TRUE;
}

static simple_reg *simplify_operand(operand r);

/* The temporary each instruction of the body being lowered defines, for
 * the instruction that uses its value. The body goes away once lowered:
 * what it is given is not kept on it as an annotation. An instruction has
 * one user, so its entry goes once that user is lowered: the table holds
 * only the values on their way to a user, a handful, however long the
 * body (one entry per temporary of a large body had cost a cache miss or
 * two per lookup, and rehashing as it grew). */
static std::unordered_map<instruction *, simple_reg *, std::hash<instruction *>,
                          std::equal_to<instruction *>,
                          pool_allocator<std::pair<instruction *const, simple_reg *>>>
    temp_regs;

/* Emptied for each procedure: a table a large procedure grew is given back
 * rather than cleared, since clearing walks every bucket, and every later
 * procedure would walk them again. */
static void forget_temp_regs()
{
    if (temp_regs.bucket_count() > 1024)
        temp_regs = decltype(temp_regs)();
    else
        temp_regs.clear();
}

/* A source that the simple instruction needs: a VORL instruction without
 * it is corrupt, and the listing and every hook rely on the register. */
static simple_reg *needed_source(operand r, instruction *in, const char *which)
{
    if (r.is_null())
        error_line(1, in, "%s instruction %u has no %s%s", if_ops_name(in->opcode()),
                   in->number(), which, in_file().c_str());
    return simplify_operand(r);
}

static void attach_reg_number(vorl_object *obj, int num)
{
    obj->append_int_annote(k_simple_reg, num);
}

/* The name a register's symbol record holds in its own block, just past
 * the record: every temporary of every procedure has one, and a separate
 * allocation for a dozen bytes had cost as much again as the record. */
const size_t reg_name_room = 16;

static char *inline_reg_name(simple_sym *sym)
{
    return reinterpret_cast<char *>(sym + 1);
}

simple_reg *new_reg(simple_type *t, reg_kind knd, int rnum)
{
    /* The name is "%s%d" of the prefix and the number, spelled by hand. */
    static const char *const prefixes[] = {"_preg", "_node", "_hard"};
    const char *prefix = prefixes[knd];
    char digits[12];
    int n = 0;
    unsigned magnitude = rnum < 0 ? 0u - (unsigned)rnum : (unsigned)rnum;
    do {
        digits[n++] = (char)('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (rnum < 0)
        digits[n++] = '-';
    size_t plen = strlen(prefix);
    static_assert(sizeof(simple_sym) % alignof(char) == 0, "the name follows the record");
    /* "_preg" and 10 digits, a sign and the end: 17 bytes at most */
    size_t room = plen + n + 1 <= reg_name_room ? reg_name_room : plen + n + 1;
    simple_sym *sym = ::new (simple_sym::operator new(sizeof(simple_sym) + room))
        simple_sym{VAR_SYM, nullptr, t, nullptr};
    char *name = inline_reg_name(sym);
    memcpy(name, prefix, plen);
    for (int k = 0; k < n; k++)
        name[plen + k] = digits[n - 1 - k];
    name[plen + n] = 0;
    sym->name = name;
    return new simple_reg{knd, rnum, sym};
}

void free_reg_name(simple_sym *sym)
{
    if (sym->name != inline_reg_name(sym))
        delete[] sym->name;
    sym->name = nullptr;
}

simple_sym released_temp_sym = {VAR_SYM, nullptr, nullptr, nullptr};

void release_temp_sym(simple_reg *r)
{
    simple_sym *sym = r->var;
    if (sym == &released_temp_sym || sym == nullptr || sym->vorl_sym != nullptr)
        return;
    free_reg_name(sym);
    delete sym;
    r->var = &released_temp_sym;
}

/* Whether t's annotations are only the simple form's own record. */
static boolean only_simple_annotes(type_node *t)
{
    if (!t->are_annotations())
        return TRUE;
    annote_list_iter it(t->annotes());
    while (!it.is_empty())
        if (it.step()->name() != k_simple_type)
            return FALSE;
    return TRUE;
}

/* A plain pointer to t visible from t's table, if there is one. Types
 * compare equal only with equal annotations, and every type the lowering
 * has seen carries its simple_type record; without this search each run
 * over a file would install one more pointer type per address load. */
static type_node *find_ptr_type(type_node *t)
{
    for (base_symtab *st = t->parent(); st != nullptr; st = st->parent()) {
        type_node_list_iter it(st->types());
        while (!it.is_empty()) {
            type_node *c = it.step();
            if (c->is_ptr() && ((ptr_type *)c)->ref_type() == t && only_simple_annotes(c))
                return c;
        }
    }
    return nullptr;
}

type_node *new_ptr_type(type_node *t)
{
    type_node *pt = find_ptr_type(t);
    if (pt == nullptr)
        pt = t->parent()->install_type(new ptr_type(t));
    if (pt->peek_annote(k_simple_type) == nullptr)
        pt->append_annote(k_simple_type, new simple_type{ADDRESS_TYPE, pt->size(), pt});
    return pt;
}

simple_type *simplify_type(type_node *t)
{
    simple_type *st = (simple_type *)t->unqual()->peek_annote(k_simple_type);
    vorl_assert_message(st != nullptr, ("simplify_type - cannot find type annotation%s", in_proc().c_str()));
    return st;
}

/* The simple base of a VORL type; FALSE for types with no simple
 * equivalent (functions, groups and the modifiers). */
static boolean simple_base_of(type_node *t, simple_type_base *base)
{
    switch (t->op()) {
    case TYPE_INT:
    case TYPE_ENUM:
        *base = ((base_type *)t)->is_signed() ? SIGNED_TYPE : UNSIGNED_TYPE;
        return TRUE;
    case TYPE_FLOAT:  *base = FLOAT_TYPE; return TRUE;
    case TYPE_VOID:   *base = VOID_TYPE; return TRUE;
    case TYPE_PTR:    *base = ADDRESS_TYPE; return TRUE;
    case TYPE_ARRAY:
    case TYPE_STRUCT:
    case TYPE_UNION:  *base = RECORD_TYPE; return TRUE;
    default:          return FALSE;
    }
}

void simplify_types(type_node_list *tnl)
{
    type_node_list_iter it(tnl);
    while (!it.is_empty()) {
        type_node *t = it.step();
        simple_type_base base;
        if (simple_base_of(t, &base))
            t->append_annote(k_simple_type, new simple_type{base, t->size(), t});
    }
}

/* A variable the file names as a machine register gets the machine
 * register's record; there are none in this configuration. */
static void simplify_machine_reg_var(var_sym *v)
{
    immed_list *il = (immed_list *)v->peek_annote(k_reg_num);
    if (il == nullptr || il->is_empty() || !il->head()->contents.is_integer())
        lower_error("missing machine register number");
    int num = il->head()->contents.integer();
    simple_reg *found = nullptr;
    for (int c = 0; c < 4 && found == nullptr; c++)
        for (int j = 0; j < num_machine_regs[c]; j++)
            if (machine_regs[c][j]->num == num) {
                found = machine_regs[c][j];
                break;
            }
    if (found == nullptr)
        lower_error("machine register does not exist");
    vorl_assert(found->var);
    if (found->var->vorl_sym != nullptr)
        lower_error("multiple vorl_syms for machine register");
    found->var->vorl_sym = v;
    v->append_annote(k_simple_machine_reg, found);
}

static void simplify_var(var_sym *v, simple_sym *ss, reg_map *regs)
{
    ss->kind = VAR_SYM;
    ss->type = simplify_type(v->type());
    if (var_root(v)->is_spilled())
        return;
    vorl_assert_message(regs != nullptr, ("simplify_symbols - missing register map"));
    int num;
    boolean known = reg_number(v, &num);
    if (!known)
        num = regs->next_num();
    regs->set_reg(num, new simple_reg{PSEUDO_REG, num, ss});
    if (!known)
        attach_reg_number(v, num);
}

void simplify_symbols(sym_node_list *snl, reg_map *regs)
{
    sym_node_list_iter it(snl);
    while (!it.is_empty()) {
        sym_node *sn = it.step();
        if (sn->peek_annote(k_simple_sym) != nullptr)
            continue;
        if (sn->is_var() && var_root((var_sym *)sn)->is_reg()) {
            simplify_machine_reg_var((var_sym *)sn);
            continue;
        }
        simple_sym *ss = new simple_sym{PROC_SYM, sn->name(), simple_type_void, sn};
        switch (sn->kind()) {
        case SYM_PROC:  ss->kind = PROC_SYM; break;
        case SYM_LABEL: ss->kind = LABEL_SYM; break;
        case SYM_VAR:   simplify_var((var_sym *)sn, ss, regs); break;
        }
        sn->append_annote(k_simple_sym, ss);
    }
}

void simplify_globals(global_symtab *gsyms, file_symtab *fsyms)
{
    /* The globals belong to no procedure, whichever one was lowered last. */
    current_proc = nullptr;
    forget_var_roots();
    simplify_types(gsyms->types());
    simplify_symbols(gsyms->symbols(), nullptr);
    simplify_types(fsyms->types());
    simplify_symbols(fsyms->symbols(), nullptr);
    simple_type_void = simplify_type(type_void);
    simple_type_char = simplify_type(type_char);
    simple_type_signed = simplify_type(type_signed);
    simple_type_unsigned = simplify_type(type_unsigned);
    simple_type_float = simplify_type(type_float);
    simple_type_double = simplify_type(type_double);
    simple_type_address = simplify_type(type_ptr);
}

static simple_sym *simplify_symbol(sym_node *sn)
{
    simple_sym *ss = (simple_sym *)sn->peek_annote(k_simple_sym);
    vorl_assert_message(ss != nullptr, ("simplify_symbol - cannot find symbol annotation%s", in_proc().c_str()));
    return ss;
}

/* The values `in` uses are used by no other instruction. */
static void forget_used_temps(instruction *in)
{
    for (unsigned k = 0; k < in->num_srcs(); k++) {
        operand r = in->src_op(k);
        if (r.is_instr() && r.instr()->dst_op().is_instr() && r.instr()->dst_op().instr() == in)
            temp_regs.erase(r.instr());
    }
}

static simple_reg *simplify_operand(operand r)
{
    if (r.is_null())
        return nullptr;
    vorl_object *obj;
    if (r.is_symbol()) {
        var_sym *v = r.symbol();
        if (var_root(v)->is_reg()) {
            simple_reg *m = (simple_reg *)v->peek_annote(k_simple_machine_reg);
            vorl_assert_message(m != nullptr,
                                ("simplify_operand - cannot find machine register annotation%s",
                                 in_proc().c_str()));
            return m;
        }
        obj = v;
    } else {
        auto known = temp_regs.find(r.instr());
        if (known != temp_regs.end())
            return known->second;
        obj = r.instr();
    }
    int num;
    vorl_assert_message(reg_number(obj, &num),
                        ("simplify_operand - cannot find register annotation%s", in_proc().c_str()));
    simple_reg *reg = cur_regs->get_reg(num);
    vorl_assert_message(reg != nullptr, ("simplify_operand - cannot find register %d%s", num,
                                           in_proc().c_str()));
    return reg;
}

/* The destination of i: a temporary when i's value feeds another
 * instruction, else the register of the variable it writes. */
static simple_reg *simplify_dest(operand r, type_node *t, instruction *i)
{
    if (!r.is_instr())
        return simplify_operand(r);
    int num;
    boolean known = reg_number(i, &num);
    if (!known)
        num = cur_regs->next_num();
    simple_reg *reg = new_reg(simplify_type(t), TEMP_REG, num);
    cur_regs->set_reg(num, reg);
    temp_regs[i] = reg;
    return reg;
}

/* An integer constant of a type of `bits` bits. Up to 32 bits: a value
 * that fits 32 bits, signed or unsigned, held as the signed 32-bit number
 * with the same bits (4294967295 is -1). Wider: the whole value, which
 * must fit the type's width, signed or unsigned; a 64-bit unsigned value
 * above the largest long is held with the same bits, and a type wider than
 * 64 bits holds what a long holds. */
static long simplify_int_text(const char *text, int bits)
{
    errno = 0;
    char *end;
    boolean negative = text[0] == '-';
    long long sv = 0;
    unsigned long long uv = 0;
    if (negative)
        sv = strtoll(text, &end, 10);
    else
        uv = strtoull(text, &end, 10);
    if (errno == ERANGE || end == text || *end != '\0')
        lower_error("overflow in integer immed");
    if (bits <= 32) {
        if (negative ? sv < INT_MIN : uv > UINT_MAX)
            lower_error("overflow in integer immed");
        return (int)(unsigned)((negative ? (unsigned long long)sv : uv) & 0xffffffffULL);
    }
    if (bits < 64) {
        if (negative ? sv < -(1LL << (bits - 1)) : uv > (1ULL << bits) - 1)
            lower_error("overflow in integer immed");
        return negative ? (long)sv : (long)uv;
    }
    if (bits > 64 && !negative && uv > (unsigned long long)LONG_MAX)
        lower_error("overflow in integer immed");
    return negative ? (long)sv : (long)uv;
}

/* An extended floating constant as the nearest double (ties to even, as
 * strtod rounds); one beyond the largest double has no such value. */
static double simplify_float_text(const char *text)
{
    errno = 0;
    char *end;
    double d = strtod(text, &end);
    if (errno == ERANGE && std::isinf(d)) {
        lower_error(std::string("floating immed ") + text + " does not fit a double");
    }
    return d;
}

/* The constant i of an instruction of type t (its width decides how much
 * of an integer is kept). */
static void simplify_immed(immed i, simple_immed *v, simple_type *t)
{
    switch (i.kind()) {
    case im_int:
        v->format = IMMED_INT;
        v->u.ival = i.integer();
        break;
    case im_extended_int:
        v->format = IMMED_INT;
        v->u.ival = simplify_int_text(i.ext_integer(), t->len);
        break;
    case im_float:
        v->format = IMMED_FLOAT;
        v->u.fval = i.flt();
        break;
    case im_extended_float:
        v->format = IMMED_FLOAT;
        v->u.fval = simplify_float_text(i.ext_flt());
        break;
    case im_symbol:
        v->format = IMMED_SYMBOL;
        v->u.s.symbol = simplify_symbol(i.symbol());
        v->u.s.offset = (int)i.offset();
        break;
    default:
        lower_error("unexpected immed kind");
    }
}

/* The position of the last "line" mark seen: [line number][file name]. */
static const char *mark_file = nullptr;
static unsigned mark_line = 0;

static void note_mark_position(instruction *mrk)
{
    /* A line read from a file is held compact: read without building the
     * list it stands for. */
    immed held[2];
    if (mrk->peek_compact_immeds(k_line, held) == 2) {
        if (held[0].is_unsigned_int() && held[1].is_string()) {
            mark_line = held[0].unsigned_int();
            mark_file = held[1].string();
        }
        return;
    }
    immed_list *iml = mrk->are_annotations() ? (immed_list *)mrk->peek_annote(k_line) : nullptr;
    if (iml == nullptr || iml->count() != 2)
        return;
    immed &line = iml->head()->contents;
    immed &file = iml->head()->next()->contents;
    if (line.is_unsigned_int() && file.is_string()) {
        mark_line = line.unsigned_int();
        mark_file = file.string();
    }
}

static void emit_instr(simple_instr *s)
{
    if (mark_file != nullptr)
        set_instr_source_line(s, mark_file, mark_line);
    tail->next = s;
    s->prev = tail;
    tail = s;
}

/* The mark of the procedure's first annotated statement gives up its
 * source-line annotation, so the raising can put it back. */
static void take_line_annote(instruction *mrk)
{
    if (*line_annote_ptr != nullptr || !mrk->are_annotations())
        return;
    annote *an = mrk->annotes()->get_annote(k_line);
    if (an != nullptr)
        *line_annote_ptr = an;
}

static simple_instr *simplify_rrr(simple_op op, instruction *in)
{
    if (in->format() != inf_rrr)
        lower_error("unexpected instruction format");
    in_rrr *r = (in_rrr *)in;
    simple_instr *s = new_instr(op, simplify_type(in->result_type()));
    s->u.base.dst = simplify_dest(in->dst_op(), in->result_type(), in);
    switch (op) {
    case NOP_OP:
    case RET_OP: /* a return may have no value */
        s->u.base.src1 = simplify_operand(r->src1_op());
        s->u.base.src2 = simplify_operand(r->src2_op());
        break;
    case CPY_OP:
    case CVT_OP:
    case NEG_OP:
    case NOT_OP:
    case LOAD_OP:
        s->u.base.src1 = needed_source(r->src1_op(), in, "source operand");
        s->u.base.src2 = simplify_operand(r->src2_op());
        break;
    default:
        s->u.base.src1 = needed_source(r->src1_op(), in, "first source operand");
        s->u.base.src2 = needed_source(r->src2_op(), in, "second source operand");
        break;
    }
    return s;
}

static void simplify_instr(tree_node *tn, void *)
{
    if (!tn->is_instr())
        lower_error("invalid tree_node -- not an instruction");
    instruction *in = ((tree_instr *)tn)->instr();
    simple_op op = cur_ops->simplify_opcode(in->opcode());
    simple_instr *s = nullptr;
    switch (in->opcode()) {
    case io_mrk:
        note_mark_position(in);
        take_line_annote(in);
        return;
    case io_ldc: {
        in_ldc *l = (in_ldc *)in;
        s = new_instr(op, simplify_type(in->result_type()));
        s->u.ldc.dst = simplify_dest(in->dst_op(), in->result_type(), in);
        simplify_immed(l->value(), &s->u.ldc.value, s->type);
        break;
    }
    case io_btrue:
    case io_bfalse:
    case io_jmp: {
        in_bj *b = (in_bj *)in;
        s = new_instr(op, simple_type_void);
        s->u.bj.src = in->opcode() == io_jmp ? nullptr
                                              : needed_source(b->src_op(), in, "condition operand");
        s->u.bj.target = simplify_symbol(b->target());
        break;
    }
    case io_cal: {
        in_cal *c = (in_cal *)in;
        s = new_instr(op, simplify_type(in->result_type()));
        s->u.call.dst = simplify_dest(in->dst_op(), in->result_type(), in);
        s->u.call.proc = needed_source(c->addr_op(), in, "procedure address operand");
        s->u.call.nargs = c->num_args();
        s->u.call.args = new simple_reg *[c->num_args() > 0 ? c->num_args() : 1];
        for (unsigned k = 0; k < c->num_args(); k++)
            s->u.call.args[k] = needed_source(c->argument(k), in, "argument operand");
        break;
    }
    case io_mbr: {
        in_mbr *m = (in_mbr *)in;
        s = new_instr(op, simple_type_void);
        s->u.mbr.deflab = simplify_symbol(m->default_lab());
        s->u.mbr.src = needed_source(m->src_op(), in, "selector operand");
        s->u.mbr.offset = m->lower();
        s->u.mbr.ntargets = m->num_labs();
        s->u.mbr.targets = new simple_sym *[m->num_labs() > 0 ? m->num_labs() : 1];
        for (unsigned k = 0; k < m->num_labs(); k++)
            s->u.mbr.targets[k] = simplify_symbol(m->label(k));
        break;
    }
    case io_lab:
        s = new_instr(op, simple_type_void);
        s->u.label.lab = simplify_symbol(((in_lab *)in)->label());
        break;
    case io_min:
    case io_max:
    case io_abs:
    case io_array:
    case io_divfloor:
    case io_divceil:
        lower_error("unexpected opcode");
    default:
        s = simplify_rrr(op, in);
        break;
    }
    forget_used_temps(in);
    emit_instr(s);
}

/* Takes node tn out of body and destroys it, with its instruction and
 * the instruction's annotations. */
/* The last lowered node that carries a position (a "line" annotation on
 * it, or on its mark instruction): the diagnostics find an instruction's
 * line by walking back from it to the nearest such node, so that node
 * stays while the nodes after it go, and goes (if it was due to) once a
 * later one takes its place. */
static tree_node *position_node = nullptr;
static boolean position_node_due = FALSE;

static boolean carries_position(tree_node *tn)
{
    if (tn->has_annote(k_line))
        return TRUE;
    instruction *in = tn->is_instr() ? ((tree_instr *)tn)->instr() : nullptr;
    return in != nullptr && in->opcode() == io_mrk && in->has_annote(k_line);
}

static void destroy_node(tree_node_list *body, tree_node *tn)
{
    if (tn == position_node) {
        position_node_due = TRUE;
        return;
    }
    delete body->remove(tn->list_e());
    delete tn;
}

/* The lowered instruction `in` of node tn has used the values it needed:
 * the nodes that made them go, and tn goes too unless its own value waits
 * for a later user. The body so shrinks as the simple list grows, and the
 * pools give its memory to the list. What the list keeps of the body
 * outlives it: symbols and labels belong to the tables, mark positions
 * name interned file names, the source-line annotation the raising puts
 * back has been taken off its mark. A node whose user does not name it
 * back (a corrupt body) stays for the sweep after the lowering. */
static void release_lowered(tree_node_list *body, tree_node *tn)
{
    if (carries_position(tn)) {
        tree_node *old = position_node;
        boolean due = position_node_due;
        position_node = tn;
        position_node_due = FALSE;
        if (old != nullptr && due)
            destroy_node(body, old);
    }
    instruction *in = ((tree_instr *)tn)->instr();
    if (in == nullptr)
        return;
    for (unsigned k = 0; k < in->num_srcs(); k++) {
        operand r = in->src_op(k);
        if (!r.is_instr())
            continue;
        instruction *def = r.instr();
        tree_instr *dn = def->parent();
        if (def->dst_op() == operand(in) && dn != nullptr && dn != tn && dn->parent() == body &&
            dn->instr() == def)
            destroy_node(body, dn);
    }
    if (!in->dst_op().is_instr())
        destroy_node(body, tn);
}

/* Lowers the nodes of the flattened body in order, each while it is the
 * clue that errors name, releasing each once lowered. */
static void lower_and_release(tree_node_list *body)
{
    position_node = nullptr;
    position_node_due = FALSE;
    tree_node_list_e *e = body->head();
    while (e != nullptr) {
        tree_node *tn = e->contents;
        /* its copy, if it needs one, goes right after it */
        split_off_copy(tn);
        /* the nodes released with tn lie before it */
        e = e->next();
        push_clue(tn);
        simplify_instr(tn, nullptr);
        pop_clue(tn);
        release_lowered(body, tn);
    }
    position_node = nullptr;
}

/* Temporaries are entered in list order, but a file written by an earlier
 * run numbers instructions throughout the body, and an instruction it left
 * unnumbered (a pass made it write a variable directly, and the flattening
 * has split off its value) needs a new number: one above every number in
 * the body, not only above those entered so far. */
static void reserve_body_numbers(tree_node_list *body)
{
    tree_node_list_iter it(body);
    while (!it.is_empty()) {
        tree_node *tn = it.step();
        int num;
        if (tn->is_instr() && reg_number(((tree_instr *)tn)->instr(), &num))
            cur_regs->reserve(num);
    }
}

simple_instr *simplify_proc(proc_sym *p, reg_map *r, op_map *o, annote **lp)
{
    forget_var_roots();
    current_proc = p;
    cur_regs = r;
    cur_ops = o;
    line_annote_ptr = lp;
    forget_all_source_lines();
    mark_file = nullptr;
    mark_line = 0;
    proc_symtab *psyms = p->block()->proc_syms();
    if (!psyms->children()->is_empty())
        lower_error("procedure contains nested blocks");
    simplify_types(psyms->types());
    simplify_symbols(psyms->params(), cur_regs);
    simplify_symbols(psyms->symbols(), cur_regs);

    tree_node_list *body = p->block()->body();
    body->map(convert_tree_but_copies, nullptr, TRUE, TRUE);

    forget_temp_regs();
    reserve_body_numbers(body);
    simple_instr head = {};
    tail = &head;
    lower_and_release(body);
    tail->next = nullptr;
    simple_instr *result = head.next;
    if (result != nullptr)
        result->prev = nullptr;

    forget_temp_regs();
    while (!body->is_empty())
        delete body->pop();
    return result;
}

extern "C" simple_instr *new_instr(simple_op op, simple_type *t)
{
    simple_instr *s = new simple_instr();
    s->opcode = op;
    s->type = t;
    s->next = nullptr;
    return s;
}

extern "C" void free_instr(simple_instr *s)
{
    forget_instr_source_line(s);
    if (s->opcode == CALL_OP)
        delete[] s->u.call.args;
    else if (s->opcode == MBR_OP)
        delete[] s->u.mbr.targets;
    delete s;
}

simple_reg *procedure_register(int num)
{
    return cur_regs != nullptr ? cur_regs->get_reg(num) : nullptr;
}

int fresh_register_number()
{
    vorl_assert_message(cur_regs != nullptr, ("fresh_register_number - no register map"));
    return cur_regs->next_num();
}

extern "C" simple_reg *new_register(simple_type *t, reg_kind knd)
{
    int num = cur_regs->next_num();
    if (knd == MACHINE_REG)
        lower_error("cannot create new MACHINE_REGs");
    simple_reg *r = new_reg(t, knd, num);
    cur_regs->set_reg(num, r);
    return r;
}

extern "C" simple_sym *new_label(void)
{
    label_sym *l = current_proc->block()->symtab()->new_unique_label();
    simple_sym *ss = new simple_sym{LABEL_SYM, l->name(), simple_type_void, l};
    l->append_annote(k_simple_sym, ss);
    return ss;
}

/* A plain integer type of len bits and the given signedness in table st or
 * a table above it (one without annotations of its own besides the
 * simple form's record, as for pointer types). */
static type_node *find_int_type(base_symtab *st, int len, boolean is_signed)
{
    for (; st != nullptr; st = st->parent()) {
        type_node_list_iter it(st->types());
        while (!it.is_empty()) {
            type_node *c = it.step();
            if (c->op() == TYPE_INT && c->size() == len &&
                ((base_type *)c)->is_signed() == is_signed && only_simple_annotes(c))
                return c;
        }
    }
    return nullptr;
}

extern "C" simple_type *get_int_type(int len, int is_signed)
{
    if (len < 1 || len > 64)
        lower_error("integer types are 1 to 64 bits wide");
    boolean sgn = is_signed ? TRUE : FALSE;
    global_symtab *globals = fileset->globals();
    type_node *t = find_int_type(globals, len, sgn);
    if (t == nullptr)
        t = globals->install_type(new base_type(TYPE_INT, len, sgn));
    if (t->peek_annote(k_simple_type) == nullptr)
        t->append_annote(k_simple_type, new simple_type{sgn ? SIGNED_TYPE : UNSIGNED_TYPE, len, t});
    return simplify_type(t);
}

extern "C" simple_type *get_ptr_type(simple_type *t)
{
    return simplify_type(new_ptr_type((type_node *)t->vorl_type));
}
