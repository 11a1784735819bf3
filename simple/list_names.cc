/* list_names.cc: the written names of a list's records (see list_names.h). */
#include "simple/list_names.h"

#include <cstring>

#include "simple/operand_use.h"
#include "simple/simple_internal.h"
#include "vorl/vorl.h"

// Gives registers, symbols and types their written names and finds the records again from those
// names. The list_names constructor walks the list once and passes what each instruction names to
// meet_reg, meet_sym and meet_type, which fill the tables. The order of meeting decides the #
// numbers, so changing the walk changes the names. type_text and sym_text can still enter further
// records later, while the find methods only look up. Separately, simple_world connects symbol
// lookup and the making of registers and labels to a procedure.
char reg_kind_letter(reg_kind k)
{
    switch (k) {
    case PSEUDO_REG: return 'r';
    case TEMP_REG: return 't';
    default: return 'm';
    }
}

static const char type_letters[] = "vsufar";   /* by simple_type_base */

// For "a.64" this returns 4 with *len 64. "s.32#1" also returns 4, leaving the # to the caller.
// *base and *len are set only on success.
size_t parse_plain_type(const char *s, simple_type_base *base, int *len)
{
    // strchr also finds the terminating zero, so an empty s has to be ruled out first or it would
    // count as a letter.
    const char *l = s[0] != '\0' ? strchr(type_letters, s[0]) : nullptr;
    if (l == nullptr || s[1] != '.' || s[2] < '0' || s[2] > '9')
        return 0;
    long long v = 0;
    size_t k = 2;
    for (; s[k] >= '0' && s[k] <= '9'; k++) {
        v = v * 10 + (s[k] - '0');
        // Testing after each digit keeps v from overflowing; a length above 2147483647 is refused.
        if (v > 0x7fffffff)
            return 0;
    }
    *base = (simple_type_base)(l - type_letters);
    *len = (int)v;
    return k;
}

std::string list_names::reg_text(const simple_reg *r)
{
    return reg_kind_letter(r->kind) + std::to_string(r->num);
}

std::string list_names::plain_type_text(const simple_type *t)
{
    char letter = (unsigned)t->base <= RECORD_TYPE ? type_letters[t->base] : '?';
    return std::string(1, letter) + "." + std::to_string(t->len);
}

/* The predefined type a plain text stands for, when there is one. */
static simple_type *predefined_type(const std::string &text)
{
    simple_type *const predefined[] = {simple_type_signed, simple_type_unsigned,
                                       simple_type_char, simple_type_float,
                                       simple_type_double, simple_type_address,
                                       simple_type_void};
    // Where two predefined types share a text, the earlier one in the array wins.
    for (simple_type *t : predefined)
        if (t != nullptr && list_names::plain_type_text(t) == text)
            return t;
    return nullptr;
}

// Names t once; later calls return at the first test. Suppose the list meets a signed 32-bit type
// that is not the predefined one: the predefined type takes "s.32", t becomes "s.32#1", and the
// next such type "s.32#2".
void list_names::meet_type(simple_type *t)
{
    if (t == nullptr || type_name.count(t) != 0)
        return;
    std::string text = plain_type_text(t);
    auto plain = type_by_name.find(text);
    bool is_default;
    if (plain != type_by_name.end()) {
        is_default = false;
    } else {
        simple_type *d = predefined_type(text);
        is_default = d == nullptr || d == t;
        if (d != nullptr && !is_default) {
            /* The plain text belongs to the predefined type even though
             * the list meets another type of that text first. */
            type_by_name[text] = d;
            type_name[d] = text;
            type_order.push_back(d);
        }
    }
    if (!is_default)
        text += "#" + std::to_string(++type_count[plain_type_text(t)]);
    type_by_name[text] = t;
    type_name[t] = text;
    type_order.push_back(t);
}

simple_reg *reg_index::find(reg_kind kind, int num) const
{
    if ((unsigned)kind > MACHINE_REG)
        return nullptr;
    if (num >= 0 && (size_t)num < dense[kind].size())
        return dense[kind][num];
    // The key has the kind in its high 32 bits and the number in the low 32. The cast to unsigned
    // stops a negative number from spreading its sign over the kind.
    auto it = sparse.find(((long long)kind << 32) | (unsigned)num);
    return it != sparse.end() ? it->second : nullptr;
}

bool reg_index::enter(reg_kind kind, int num, simple_reg *r)
{
    if (find(kind, num) != nullptr)
        return false;
    entered++;
    std::vector<simple_reg *> &d = dense[kind];
    if (num >= 0 && (size_t)num < 2 * entered + 1024) {
        if ((size_t)num >= d.size()) {
            d.resize(2 * (size_t)num + 16, nullptr);
            /* Numbers the array now covers move out of the table. */
            for (auto it = sparse.begin(); it != sparse.end();) {
                long long key = it->first;
                int n = (int)(unsigned)(key & 0xffffffff);
                if ((key >> 32) == kind && n >= 0 && (size_t)n < d.size()) {
                    d[n] = it->second;
                    it = sparse.erase(it);
                } else {
                    ++it;
                }
            }
        }
        d[num] = r;
        return true;
    }
    sparse[((long long)kind << 32) | (unsigned)num] = r;
    return true;
}

void list_names::meet_reg(simple_reg *r)
{
    if (r == nullptr)
        return;
    // The kind is tested first because enter uses it as an array index without a check of its own.
    if ((unsigned)r->kind <= MACHINE_REG && reg_by_key.enter(r->kind, r->num, r)) {
        reg_order.push_back(r);
        if (r->var != nullptr)
            meet_type(r->var->type);
    }
}

void list_names::meet_sym(simple_sym *s)
{
    if (s == nullptr || sym_name.count(s) != 0)
        return;
    auto &space = sym_by_name[s->kind == LABEL_SYM];
    std::string name = s->name != nullptr ? s->name : "";
    // Tries numbers until a name is free, so if another symbol is already entered as "x#2", the
    // second x becomes "x#3". A null name is treated as empty.
    for (unsigned k = 2; space.count(name) != 0; k++)
        name = std::string(s->name != nullptr ? s->name : "") + "#" + std::to_string(k);
    space[name] = s;
    sym_name[s] = name;
    sym_order.push_back(s);
    meet_type(s->type);
}

list_names::list_names(simple_instr *list) : source(list)
{
    for (simple_instr *s = list; s != nullptr; s = s->next) {
        meet_type(s->type);
        switch (simple_op_format(s->opcode)) {
        case BASE_FORM: {
            // The table says which of the three operand fields this opcode uses; the others are
            // not read.
            const base_operand_use &use = base_operands(s->opcode);
            if (use.dst != UNUSED)
                meet_reg(s->u.base.dst);
            if (use.src1 != UNUSED)
                meet_reg(s->u.base.src1);
            if (use.src2 != UNUSED)
                meet_reg(s->u.base.src2);
            break;
        }
        case BJ_FORM:
            meet_reg(s->u.bj.src);
            meet_sym(s->u.bj.target);
            break;
        case LDC_FORM:
            meet_reg(s->u.ldc.dst);
            if (s->u.ldc.value.format == IMMED_SYMBOL)
                meet_sym(s->u.ldc.value.u.s.symbol);
            break;
        case CALL_FORM:
            // meet_reg passes over null, so a missing register needs no test here.
            meet_reg(s->u.call.dst);
            meet_reg(s->u.call.proc);
            for (unsigned k = 0; k < s->u.call.nargs; k++)
                meet_reg(s->u.call.args[k]);
            break;
        case MBR_FORM:
            meet_reg(s->u.mbr.src);
            meet_sym(s->u.mbr.deflab);
            for (unsigned k = 0; k < s->u.mbr.ntargets; k++)
                meet_sym(s->u.mbr.targets[k]);
            break;
        case LABEL_FORM:
            meet_sym(s->u.label.lab);
            break;
        }
    }
}

const std::string &list_names::type_text(const simple_type *t)
{
    auto it = type_name.find(t);
    if (it != type_name.end())
        return it->second;
    // A type the list did not name is entered now, so types() can grow while text is being
    // written. References returned earlier stay valid, since unordered_map does not move its
    // elements when it grows.
    meet_type(const_cast<simple_type *>(t));
    return type_name.find(t)->second;
}

const std::string &list_names::sym_text(const simple_sym *s)
{
    auto it = sym_name.find(s);
    if (it != sym_name.end())
        return it->second;
    meet_sym(const_cast<simple_sym *>(s));
    return sym_name.find(s)->second;
}

simple_reg *list_names::find_reg(reg_kind kind, int num) const
{
    return reg_by_key.find(kind, num);
}

simple_sym *list_names::find_sym(const std::string &name, bool label) const
{
    auto it = sym_by_name[label].find(name);
    return it != sym_by_name[label].end() ? it->second : nullptr;
}

simple_type *list_names::find_type(const std::string &text) const
{
    auto it = type_by_name.find(text);
    if (it != type_by_name.end())
        return it->second;
    // A plain text can still mean a predefined type that the list never named. Texts with a #
    // exist only for types already met, so they get no such second chance.
    return text.find('#') == std::string::npos ? predefined_type(text) : nullptr;
}

list_world simple_world(proc_sym *p)
{
    list_world w;
    // The function keeps the pointer p, so the procedure must outlive the returned list_world.
    w.find_symbol = [p](const std::string &name, sym_kind kind) -> simple_sym * {
        // Indexed by kind, so the order here must follow sym_kind.
        static const sym_kinds vorl_kind[] = {SYM_VAR, SYM_LABEL, SYM_PROC};
        sym_node *sn = p->block()->symtab()->lookup_sym(lexicon->enter(name.c_str())->sp,
                                                        vorl_kind[kind]);
        if (sn == nullptr)
            return nullptr;
        return (simple_sym *)sn->peek_annote(k_simple_sym);
    };
    w.make_register = [](simple_type *t, reg_kind kind) { return new_register(t, kind); };
    w.make_label = [] { return new_label(); };
    return w;
}
