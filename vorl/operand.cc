/* operand.cc: the operand operations that need other classes: the type of
 * the value, the file record and its backward search, printing, and the
 * operand's part in cloning. An operand never links or unlinks the
 * instruction it names; that is done by the instructions' source setters.
 */
#include "vorl/operand.h"

#include <unordered_set>
#include <vector>

#include "vorl/immed.h"
#include "vorl/instruction.h"
#include "vorl/symbols.h"
#include "vorl/symtab.h"
#include "vorl/trees.h"
#include "vorl/types.h"
#include "vorl/vorlstreams.h"

boolean _vorl_raw_syms = FALSE;

/* The placeholders alive now; empty unless raw-symbol mode was used, so the
 * check made for every destroyed instruction costs nothing otherwise. */
static std::unordered_set<instruction *> raw_placeholders;
/* After an error's jump the placeholders are abandoned with their file; a
 * new instruction at one's address must not be taken for it. */
static const bool placeholders_forgotten_on_jump =
    (on_vorl_jump([] { raw_placeholders.clear(); }), true);

boolean is_raw_placeholder(instruction *i)
{
    return !raw_placeholders.empty() && raw_placeholders.count(i) != 0;
}

void free_raw_placeholder(instruction *i)
{
    vorl_assert(is_raw_placeholder(i) && i->parent() != nullptr);
    delete i->parent();
}

void forget_raw_placeholder(instruction *i)
{
    if (!raw_placeholders.empty()) raw_placeholders.erase(i);
}

unsigned raw_placeholder_count()
{
    return (unsigned)raw_placeholders.size();
}

boolean operand_dataonly::is_expr() const
{
    if (kind() != OPER_INSTR) return FALSE;
    instruction *i = instr();
    tree_instr *p = i->parent();
    return (p == nullptr) || (p->instr() != i);
}

type_node *operand::type() const
{
    switch (kind()) {
    case OPER_SYM: return symbol()->type()->unqual();
    case OPER_INSTR: return instr()->result_type();
    default: break;
    }
    vorl_assert(is_null());
    return type_void;
}

boolean operand::is_const_int(int *c) const
{
    if (!is_instr()) return FALSE;
    instruction *in = instr();
    if (in->opcode() != io_ldc) return FALSE;
    immed v = static_cast<in_ldc *>(in)->value();
    if (!v.is_integer()) return FALSE;
    if (c != nullptr) *c = v.integer();
    return TRUE;
}

void operand::remove()
{
    if (is_instr()) instr()->remove();
}

/* OPERAND: [kind byte: 0 null, 1 symbol, 2 instruction]
 *          [symbol id as int, kind 1 | instruction number as int, kind 2] */
void operand::write(out_stream *os) const
{
    switch (kind()) {
    case OPER_NULL:
        os->write_byte(0);
        return;
    case OPER_SYM:
        os->write_byte(1);
        symbol()->write(os);
        return;
    case OPER_INSTR:
        vorl_assert_message(instr()->number() != 0,
                            ("operand::write - instruction not numbered"));
        os->write_byte(2);
        os->write_int((int)instr()->number());
        return;
    }
    vorl_fail_message(("operand::write - unknown operand kind"));
}

/* The named instruction of a kind-2 record is looked for only in the run of
 * tree_instr nodes that ends at t, so a reference can never reach into a
 * structured statement or past the start of the list being read. */
static instruction *find_previous_instr(tree_node *t, unsigned n)
{
    vorl_assert_message((t != nullptr) && t->is_instr(),
                        ("operand::operand - no previous instructions"));
    tree_node *cur = t;
    while (TRUE) {
        instruction *in = static_cast<tree_instr *>(cur)->instr();
        if ((in != nullptr) && (in->number() == n)) return in;
        tree_node_list_e *e = cur->list_e();
        tree_node_list_e *prev = (e != nullptr) ? e->prev() : nullptr;
        vorl_assert_message(
            (prev != nullptr) && prev->contents->is_instr(),
            ("operand::operand - cannot find node %u definition", n));
        cur = prev->contents;
    }
}

operand::operand(in_stream *is, base_symtab *syms, tree_node *t)
{
    unsigned char kb = (unsigned char)is->read_byte();
    bits = 0;
    switch (kb) {
    case OPER_NULL:
        return;
    case OPER_SYM: {
        sym_node *s = sym_node::read(is, syms);
        vorl_assert_message(
            s->is_var(),
            ("operand::operand - symbol (`%s') is not a variable",
             s->name() != nullptr ? s->name() : ""));
        set(OPER_SYM, static_cast<var_sym *>(s));
        return;
    }
    case OPER_INSTR: {
        unsigned n = (unsigned)is->read_int();
        if (_vorl_raw_syms) {
            /* The placeholder's node belongs to no list; it only gives the
             * placeholder a parent, so that it reads as a flat reference. */
            in_rrr *ph = new in_rrr(io_nop, type_void);
            ph->set_number(n);
            new tree_instr(ph);
            raw_placeholders.insert(ph);
            set(OPER_INSTR, ph);
            return;
        }
        set(OPER_INSTR, find_previous_instr(t, n));
        return;
    }
    default:
        break;
    }
    vorl_fail_message(("operand::operand - unexpected kind"));
}

void operand::print(instruction *i, FILE *fp) const
{
    switch (kind()) {
    case OPER_NULL:
        fputs("<nullop>", fp);
        return;
    case OPER_SYM:
        symbol()->print(fp);
        return;
    case OPER_INSTR: {
        unsigned n = ((i != nullptr) && (*this == i->dst_op()))
                         ? i->number()
                         : instr()->number();
        fputs("nd#", fp);
        print_decimal_unsigned(fp, n);
        return;
    }
    }
}

void operand::print(FILE *fp) const
{
    if (is_expr()) {
        instr()->print(fp, 0, 0, nullptr);
    } else {
        print(nullptr, fp);
    }
}

operand operand::clone(base_symtab *dst_scope) const
{
    replacements r;
    find_exposed_refs(dst_scope, &r);
    r.resolve_exposed_refs(dst_scope);
    vorl_assert_message(!is_instr() || is_expr(),
                        ("operand::clone - cannot clone an instruction in a "
                         "flat list"));
    return clone_helper(&r, FALSE);
}

/* An expression tree is cloned, and its references found, by one walk with
 * a stack of its own, so that a tree of any depth is handled without
 * recursing once per level. The walk calls the instructions' own
 * operations one at a time; while it runs one for an instruction, that
 * instruction's sub-expressions are left to the walk (a copy gets a null
 * source there, which the walk then fills in). A tree met on the way that
 * is not one of those (an instruction immediate in an annotation) has a
 * walk of its own. */
static instruction *walk_current = nullptr;
/* An error's jump out of a walk must not leave its instruction current. */
static const bool walk_current_forgotten_on_jump =
    (on_vorl_jump([] { walk_current = nullptr; }), true);

static boolean left_to_walk(instruction *sub)
{
    return walk_current != nullptr && sub->dst_op() == operand(walk_current);
}

static void find_tree_refs(instruction *root, base_symtab *dst_scope,
                           replacements *r)
{
    instruction *outer = walk_current;
    walk_current = root;
    root->find_exposed_refs(dst_scope, r);
    walk_subexprs(
        root,
        [&](instruction *, unsigned, instruction *sub) {
            walk_current = sub;
            sub->find_exposed_refs(dst_scope, r);
        },
        [](instruction *) {});
    walk_current = outer;
}

static instruction *clone_tree(instruction *root, replacements *r,
                               boolean no_copy)
{
    instruction *outer = walk_current;
    walk_current = root;
    /* The copies of the instructions on the walk's way down: the last is
     * the copy of the user whose sub-expression comes next. */
    std::vector<instruction *> copies(1, root->clone_helper(r, no_copy));
    instruction *root_copy = copies[0];
    walk_subexprs(
        root,
        [&](instruction *, unsigned n, instruction *sub) {
            walk_current = sub;
            instruction *sub_copy = sub->clone_helper(r, no_copy);
            if (!no_copy) copies.back()->set_src_op(n, operand(sub_copy));
            copies.push_back(sub_copy);
        },
        [&](instruction *) { copies.pop_back(); });
    walk_current = outer;
    return root_copy;
}

void operand::find_exposed_refs(base_symtab *dst_scope, replacements *r) const
{
    switch (kind()) {
    case OPER_SYM:
        r->add_sym_ref(symbol(), dst_scope, FALSE);
        return;
    case OPER_INSTR:
        if (is_expr()) {
            if (!left_to_walk(instr())) find_tree_refs(instr(), dst_scope, r);
        } else {
            r->add_instr_ref(instr());
        }
        return;
    default:
        return;
    }
}

operand operand::clone_helper(replacements *r, boolean no_copy) const
{
    switch (kind()) {
    case OPER_SYM:
        return operand(static_cast<var_sym *>(symbol()->clone_helper(r)));
    case OPER_INSTR: {
        if (is_expr()) {
            if (left_to_walk(instr())) return no_copy ? *this : operand();
            return operand(clone_tree(instr(), r, no_copy));
        }
        /* A flat-list reference: the user has a single source naming the
         * instruction, so the pair registered for it is used up here. */
        instruction_list_iter old_inli(&r->oldinstrs);
        instruction_list_iter new_inli(&r->newinstrs);
        while (!old_inli.is_empty()) {
            vorl_assert(!new_inli.is_empty());
            instruction *old_i = old_inli.step();
            instruction *new_i = new_inli.step();
            if (old_i == instr()) {
                delete r->oldinstrs.remove(old_inli.cur_elem());
                delete r->newinstrs.remove(new_inli.cur_elem());
                return operand(new_i);
            }
        }
        vorl_assert_message(no_copy, ("operand::clone_helper - cannot find "
                                      "instruction"));
        return *this;
    }
    default:
        return *this;
    }
}
