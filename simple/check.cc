/* check.cc: the checker of a simple list (see check.h).
 *
 * One walk over the list after a first one that records where each label
 * is placed. Temporaries are followed the way the raising follows them: a
 * table of the temporaries alive since the last block boundary, each with
 * the position that defined it and whether it was used; a boundary empties
 * it and remembers what ended the block, so that a late use can say which
 * label or call it crossed.
 *
 * The instruction is printed with fprint_instr only when its shape is
 * sound (the printer stops the program on a bad register kind or type and
 * follows every pointer it is given).
 */
#include "simple/check.h"

#include <cstdarg>
#include <unordered_map>

#include "simple/operand_use.h"
#include "simple/operands.h"
#include "simple/source_lines.h"

namespace {

// Coarse classes the type rules compare. Signed and unsigned share CLASS_INT, so a difference in
// signedness alone is not reported; CLASS_BAD covers a null type and a base outside the six.
enum type_class { CLASS_VOID, CLASS_INT, CLASS_FLOAT, CLASS_ADDR, CLASS_RECORD, CLASS_BAD };

type_class class_of(const simple_type *t)
{
    if (t == nullptr)
        return CLASS_BAD;
    switch (t->base) {
    case VOID_TYPE:     return CLASS_VOID;
    case SIGNED_TYPE:
    case UNSIGNED_TYPE: return CLASS_INT;
    case FLOAT_TYPE:    return CLASS_FLOAT;
    case ADDRESS_TYPE:  return CLASS_ADDR;
    case RECORD_TYPE:   return CLASS_RECORD;
    default:            return CLASS_BAD;
    }
}

/* A type is known when the simple form made it (it stands for a VORL
 * type), its base is one of the six and its width fits the base. */
bool known_type(const simple_type *t)
{
    // The cast to unsigned turns a negative base into a huge number, so one comparison rejects
    // bases on both sides of the range. The null test has to come first because the later terms
    // read through t.
    if (t == nullptr || t->vorl_type == nullptr || (unsigned)t->base > RECORD_TYPE || t->len < 0)
        return false;
    /* void has no bits; a structure may have none (GNU C's empty struct) */
    return t->base == VOID_TYPE ? t->len == 0 : t->len > 0 || t->base == RECORD_TYPE;
}

std::string type_text(const simple_type *t)
{
    // Indexed by the type base, with the same letters the listing printer uses, so a 32-bit signed
    // type reads "(s.32)" in a report and in the listing. A base out of range shows as '?' instead
    // of indexing past the string, since reports are built for broken types too.
    static const char letter[] = "vsufar";
    if (t == nullptr)
        return "(no type)";
    char buf[48];
    snprintf(buf, sizeof buf, "(%c.%d)",
             (unsigned)t->base <= RECORD_TYPE ? letter[t->base] : '?', t->len);
    return buf;
}

std::string reg_text(const simple_reg *r)
{
    // Indexed by register kind: pseudo, temporary, machine. Unlike the printer, which stops on an
    // unknown kind, this gives '?' so that a malformed register can still be named.
    static const char letter[] = "rtm";
    char buf[32];
    snprintf(buf, sizeof buf, "%c%d", (unsigned)r->kind <= MACHINE_REG ? letter[r->kind] : '?',
             r->num);
    return buf;
}

const char *sym_text(const simple_sym *s)
{
    return s != nullptr && s->name != nullptr ? s->name : "(unnamed)";
}

} // namespace

// Captures the printer's output in a memory stream, so reports show exactly what a listing would.
// The printer follows the instruction's pointers without testing them, so call this only for an
// instruction whose shape has been checked.
std::string instr_listing_line(const simple_instr *s)
{
    char *buf = nullptr;
    size_t size = 0;
    FILE *fp = open_memstream(&buf, &size);
    if (fp == nullptr)
        return "(cannot print)";
    // The cast is needed because fprint_instr takes a non-const pointer; the printer only reads
    // the instruction.
    fprint_instr(fp, const_cast<simple_instr *>(s));
    // The stream must be closed before buf and size are read: they are brought up to date only by
    // a flush or a close. The buffer then belongs to the caller, hence the free after the copy.
    fclose(fp);
    std::string line(buf, size);
    free(buf);
    while (!line.empty() && line.back() == '\n')
        line.pop_back();
    return line;
}

namespace {

/* The names of a base-form opcode's two sources in the reports. */
const char *first_role(simple_op op)
{
    switch (op) {
    case RET_OP:  return "returned value";
    case STR_OP:
    case MCPY_OP:
    case LOAD_OP: return "address";
    case CPY_OP:
    case CVT_OP:
    case NEG_OP:
    case NOT_OP:  return "source";
    default:      return "first source";
    }
}

const char *second_role(simple_op op)
{
    return op == STR_OP ? "stored value" : op == MCPY_OP ? "source address" : "second source";
}

/* What ended the block a temporary was defined in. */
struct boundary {
    unsigned position = 0;
    const simple_instr *instr = nullptr;
};

// Life of one temporary within the current block. Positions count from 1, which leaves 0 free to
// mean "not used yet".
struct temp_state {
    unsigned defined_at;
    unsigned used_at;           /* 0 while unused */
};

// State of one check of one list. For each instruction, run() sets cur_ and pos_, the check
// methods append bare faults, and finish_instr() completes them. The list is borrowed, and an
// object serves a single run, because pos_ and the tables are reset only by construction.
class checker {
public:
    checker(const simple_instr *list, const char *proc) : list_(list), proc_(proc) {}
    std::vector<simple_fault> run();

private:
    const simple_instr *list_;
    const char *proc_;
    std::vector<simple_fault> faults_;
    const simple_instr *cur_ = nullptr;
    unsigned pos_ = 0;
    // Result of check_shape for the current instruction; decides whether finish_instr may hand it
    // to the printer.
    bool printable_ = true;
    // Latest source position met so far, kept from one instruction to the next so that one without
    // a position can be reported as near it.
    simple_source_line last_line_{nullptr, 0};
    std::unordered_map<const simple_sym *, unsigned> placed_;       /* label -> first position */
    std::unordered_map<const simple_reg *, temp_state> temps_;      /* alive since the boundary */
    // Not emptied at a boundary, unlike temps_. A temporary found here but not in temps_ was
    // therefore defined in an earlier block, which separates "used across" from "used before it is
    // defined".
    std::unordered_map<const simple_reg *, unsigned> ever_defined_; /* temp -> last definition */
    boundary last_boundary_;
    // Index in faults_ where the current instruction's faults begin; finish_instr fills in from
    // there to the end.
    size_t first_fault_of_instr_ = 0;

    void fault(const char *fmt, ...) __attribute__((format(printf, 2, 3)));
    void finish_instr();
    void place_labels();

    bool check_reg(const simple_reg *r, const char *role, bool required);
    bool check_operand(const simple_reg *r, operand_need need, const char *role);
    bool check_label(const simple_sym *l, const char *role);
    bool check_shape();
    void check_types();
    void check_temps();
    void check_targets();

    const simple_type *reg_type(const simple_reg *r) const;
    void want_class(const simple_reg *r, const char *role, std::initializer_list<type_class> ok);
    void want_width(const simple_reg *r, const char *role, int len);
};

// Records a problem against cur_ and pos_, so both must be set before any check runs. Text past
// 511 characters is cut off by vsnprintf. The listing, where and text fields wait for
// finish_instr, as whether the instruction can be printed is not known yet.
void checker::fault(const char *fmt, ...)
{
    char buf[512];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    simple_fault f;
    f.instr = cur_;
    f.position = pos_;
    f.problem = buf;
    faults_.push_back(f);
}

/* Fills in the listing and position of this instruction's faults, now
 * that its shape is known. */
void checker::finish_instr()
{
    // Looked up even when the instruction has no fault, because last_line_ must follow every
    // position passed; returning first would leave later "near" reports pointing too far back.
    simple_source_line here = instr_source_line(cur_);
    std::string where;
    if (here.file != nullptr) {
        last_line_ = here;
        where = std::string(here.file) + ":" + std::to_string(here.line);
    }
    if (first_fault_of_instr_ == faults_.size())
        return;
    if (here.file == nullptr) {
        /* the nearest position before, else the nearest after */
        simple_source_line near = last_line_;
        // Searches forward only when no earlier instruction had a position, since near.file is
        // already set otherwise.
        for (const simple_instr *n = cur_->next; near.file == nullptr && n != nullptr; n = n->next)
            near = instr_source_line(n);
        if (near.file != nullptr)
            where = "near " + std::string(near.file) + ":" + std::to_string(near.line);
    }
    // Three forms, by how much can be relied on: the full listing line for a sound shape, the
    // opcode name alone when only the opcode is in range, and the bare number when even the name
    // table cannot be indexed.
    std::string listing;
    if (printable_)
        listing = instr_listing_line(cur_);
    else if ((unsigned)cur_->opcode < (unsigned)LAST_OP)
        listing = std::string(simple_op_name(cur_->opcode)) + " (malformed, not printed)";
    else
        listing = "opcode " + std::to_string((int)cur_->opcode) + " (not printed)";
    for (size_t k = first_fault_of_instr_; k < faults_.size(); k++) {
        simple_fault &f = faults_[k];
        f.listing = listing;
        f.where = where;
        // Yields two lines, such as "f: instruction 3 (a.c:12): target missing" followed by the
        // listing. Without a position the parenthesis is left out.
        f.text = std::string(proc_ != nullptr ? proc_ : "(procedure)") + ": instruction " +
                 std::to_string(f.position) + (where.empty() ? "" : " (" + where + ")") + ": " +
                 f.problem + "\n" + listing;
    }
}

void checker::place_labels()
{
    unsigned pos = 0;
    for (const simple_instr *s = list_; s != nullptr; s = s->next) {
        pos++;
        // emplace keeps the existing entry, so a label placed twice stays mapped to its first
        // position. check_targets depends on this to tell the first placement from a repeat.
        // Positions are counted as in run(), starting at 1.
        if (s->opcode == LABEL_OP && s->u.label.lab != nullptr)
            placed_.emplace(s->u.label.lab, pos);
    }
}

// Returns whether the printer can print the operand, not whether it is free of faults. A null
// register passes only when it is optional.
bool checker::check_reg(const simple_reg *r, const char *role, bool required)
{
    if (r == nullptr) {
        if (required)
            fault("%s missing", role);
        return !required;
    }
    if ((unsigned)r->kind > MACHINE_REG) {
        fault("%s has unknown register kind %d", role, (int)r->kind);
        return false;
    }
    if (r->var == nullptr) {
        fault("%s %s has no symbol record", role, reg_text(r).c_str());
        return false;
    }
    // Reported, yet the result stays true: the printer reads only the kind and number of a
    // register, never its type. The later type checks skip such a register through reg_type.
    if (!known_type(r->var->type))
        fault("%s %s has unknown type %s", role, reg_text(r).c_str(),
              type_text(r->var->type).c_str());
    return true;
}

bool checker::check_label(const simple_sym *l, const char *role)
{
    if (l == nullptr) {
        fault("%s missing", role);
        return false;
    }
    if (l->name == nullptr) {
        fault("%s has no name", role);
        return false;
    }
    // Does not make the shape unsound, because the printer needs nothing but the name, and that
    // was checked above.
    if (l->kind != LABEL_SYM || l->vorl_sym == nullptr)
        fault("%s %s is not a label of the program", role, l->name);
    return true;
}

/* Operand presence by opcode; false when the printer could not print s. */
bool checker::check_shape()
{
    const simple_instr *s = cur_;
    if ((unsigned)s->opcode >= (unsigned)LAST_OP) {
        // Returns at once, as the opcode selects which member of the union is read below and
        // indexes the tables.
        fault("unknown opcode %d", (int)s->opcode);
        return false;
    }
    bool ok = true;
    // Weaker than known_type: it asks only whether the printer could print the type. A type with a
    // good base but a negative width is reported just below and can still be printed.
    bool typed = s->type != nullptr && (unsigned)s->type->base <= RECORD_TYPE;
    if (!known_type(s->type))
        fault("instruction has unknown type %s", type_text(s->type).c_str());
    switch (s->opcode) {
    case JMP_OP:
    case BTRUE_OP:
    case BFALSE_OP:
        // The result of check_operand is dropped here because for UNUSED it is true whatever the
        // register; a stray condition on a jump is a fault but does not prevent printing.
        if (s->opcode == JMP_OP)
            check_operand(s->u.bj.src, UNUSED, "condition");
        else
            ok &= check_reg(s->u.bj.src, "condition", true);
        // "ok &=" evaluates its right side even when ok is already false, so one instruction can
        // report several bad operands. Changing it to "ok = ok && ..." would hide the later ones.
        ok &= check_label(s->u.bj.target, "target");
        break;
    case LDC_OP:
        // The && does short-circuit: when the type cannot be printed the destination is not
        // examined, and the shape is unsound either way.
        ok &= typed && check_reg(s->u.ldc.dst, "destination", false);
        switch (s->u.ldc.value.format) {
        case IMMED_INT:
        case IMMED_FLOAT:
            break;
        case IMMED_SYMBOL:
            // The printer follows symbol->name, so a null at either step makes the shape unsound.
            // A missing vorl_sym, tested next, is only reported.
            if (s->u.ldc.value.u.s.symbol == nullptr || s->u.ldc.value.u.s.symbol->name == nullptr) {
                fault("symbol constant without a symbol");
                ok = false;
            } else if (s->u.ldc.value.u.s.symbol->vorl_sym == nullptr) {
                fault("symbol constant &%s names no symbol of the program",
                      s->u.ldc.value.u.s.symbol->name);
            }
            break;
        default:
            fault("constant of unknown format %d", (int)s->u.ldc.value.format);
            ok = false;
        }
        break;
    case CALL_OP:
        ok &= typed && check_reg(s->u.call.dst, "result", false);
        ok &= check_reg(s->u.call.proc, "procedure address", true);
        // Tested before the loop, which would index the null array. With a count of zero the array
        // may be null, and the loop does nothing.
        if (s->u.call.nargs > 0 && s->u.call.args == nullptr) {
            fault("%u arguments but no argument array", s->u.call.nargs);
            ok = false;
        } else {
            for (unsigned k = 0; k < s->u.call.nargs; k++) {
                // Reports number arguments from 1, so args[0] is "argument 1"; targets of a
                // multi-way branch are numbered the same way.
                std::string role = "argument " + std::to_string(k + 1);
                ok &= check_reg(s->u.call.args[k], role.c_str(), true);
            }
        }
        break;
    case MBR_OP:
        ok &= check_reg(s->u.mbr.src, "selector", true);
        ok &= check_label(s->u.mbr.deflab, "default label");
        if (s->u.mbr.ntargets > 0 && s->u.mbr.targets == nullptr) {
            fault("%u targets but no target array", s->u.mbr.ntargets);
            ok = false;
        } else {
            for (unsigned k = 0; k < s->u.mbr.ntargets; k++) {
                std::string role = "target " + std::to_string(k + 1);
                ok &= check_label(s->u.mbr.targets[k], role.c_str());
            }
        }
        break;
    case LABEL_OP:
        ok &= check_label(s->u.label.lab, "label");
        break;
    default: { /* the base form: the operand table says what each opcode takes */
        const base_operand_use &use = base_operands(s->opcode);
        /* an opcode with a value prints its type */
        ok &= use.dst == UNUSED || typed;
        ok &= check_operand(s->u.base.dst, use.dst, "destination");
        ok &= check_operand(s->u.base.src1, use.src1, first_role(s->opcode));
        ok &= check_operand(s->u.base.src2, use.src2, second_role(s->opcode));
        break;
    }
    }
    return ok;
}

bool checker::check_operand(const simple_reg *r, operand_need need, const char *role)
{
    if (need != UNUSED)
        return check_reg(r, role, need == NEEDED);
    // A superfluous operand is reported but never makes the shape unsound, so this path returns
    // true.
    if (r != nullptr)
        fault("%s %s given, but %s takes none", role, reg_text(r).c_str(),
              simple_op_name(cur_->opcode));
    return true;
}

// Gives a type only when it can be compared, and null otherwise. want_class and want_width stay
// silent on null, so a missing register or a type that check_shape already reported does not
// produce a second fault.
const simple_type *checker::reg_type(const simple_reg *r) const
{
    return r != nullptr && (unsigned)r->kind <= MACHINE_REG && r->var != nullptr &&
                   known_type(r->var->type)
               ? r->var->type
               : nullptr;
}

void checker::want_class(const simple_reg *r, const char *role,
                         std::initializer_list<type_class> ok)
{
    const simple_type *t = reg_type(r);
    if (t == nullptr)
        return;
    for (type_class c : ok)
        if (class_of(t) == c)
            return;
    fault("%s %s has type %s, which %s %s does not take", role, reg_text(r).c_str(),
          type_text(t).c_str(), simple_op_name(cur_->opcode), type_text(cur_->type).c_str());
}

void checker::want_width(const simple_reg *r, const char *role, int len)
{
    const simple_type *t = reg_type(r);
    if (t == nullptr || t->len == len)
        return;
    fault("%s %s has type %s, %d bits, where %s %s needs %d", role, reg_text(r).c_str(),
          type_text(t).c_str(), t->len, simple_op_name(cur_->opcode),
          type_text(cur_->type).c_str(), len);
}

/* Register types against the opcode's type. Integer and address values
 * mix freely where the widths agree (pointer arithmetic and comparisons
 * take both); floating values mix only with floating values. */
void checker::check_types()
{
    const simple_instr *s = cur_;
    // An unknown type was reported by check_shape; comparing operands against it would only add
    // noise.
    if (!known_type(s->type))
        return;
    // The lists below are initializer_lists over arrays that live until this method returns, so
    // passing them by value to the lambdas and want_class copies no elements.
    const type_class tc = class_of(s->type);
    const int w = s->type->len;
    const auto int_like = {CLASS_INT, CLASS_ADDR};
    const auto numeric = {CLASS_INT, CLASS_ADDR, CLASS_FLOAT};
    const auto scalar = {CLASS_INT, CLASS_ADDR, CLASS_FLOAT};
    /* A structure is a value too where it is only moved: loaded, stored,
     * copied, passed to or returned from a call. */
    const auto value = {CLASS_INT, CLASS_ADDR, CLASS_FLOAT, CLASS_RECORD};
    // Reports a wrong instruction type and returns whether it was acceptable. Arithmetic, logic,
    // shift and copy cases test the result, since matching operands against a type the opcode
    // cannot have would give misleading faults.
    auto opcode_wants = [&](std::initializer_list<type_class> ok) {
        for (type_class c : ok)
            if (tc == c)
                return true;
        fault("%s cannot have type %s", simple_op_name(s->opcode), type_text(s->type).c_str());
        return false;
    };
    /* Operands of the value's own kind: floating with floating, the rest
     * integer or address. */
    auto same_kind = [&](const simple_reg *r, const char *role) {
        if (tc == CLASS_FLOAT)
            want_class(r, role, {CLASS_FLOAT});
        else if (tc == CLASS_RECORD)
            want_class(r, role, {CLASS_RECORD});
        else
            want_class(r, role, int_like);
        // Class and width are judged separately, so one operand can receive two reports: an (s.32)
        // source in an (f.64) add fails both.
        want_width(r, role, w);
    };
    switch (s->opcode) {
    case STR_OP:
        want_class(s->u.base.src1, "address", {CLASS_ADDR});
        want_class(s->u.base.src2, "stored value", value);
        break;
    case MCPY_OP:
        want_class(s->u.base.src1, "address", {CLASS_ADDR});
        want_class(s->u.base.src2, "source address", {CLASS_ADDR});
        break;
    case LOAD_OP:
        want_class(s->u.base.src1, "address", {CLASS_ADDR});
        opcode_wants(value);
        break;
    case CPY_OP:
        if (opcode_wants(value))
            same_kind(s->u.base.src1, "source");
        break;
    case CVT_OP:
        opcode_wants(scalar);
        // No width or kind match with the result is asked for, because changing those is what a
        // conversion does.
        want_class(s->u.base.src1, "source", scalar);
        break;
    case NEG_OP:
    case ADD_OP:
    case SUB_OP:
    case MUL_OP:
    case DIV_OP:
    case REM_OP:
    case MOD_OP:
        if (opcode_wants(numeric)) {
            same_kind(s->u.base.src1, "first source");
            if (s->opcode != NEG_OP)
                same_kind(s->u.base.src2, "second source");
        }
        break;
    case NOT_OP:
    case AND_OP:
    case IOR_OP:
    case XOR_OP:
        if (opcode_wants(int_like)) {
            same_kind(s->u.base.src1, "first source");
            if (s->opcode != NOT_OP)
                same_kind(s->u.base.src2, "second source");
        }
        break;
    case ASR_OP:
    case LSL_OP:
    case LSR_OP:
    case ROT_OP:
        if (opcode_wants(int_like)) {
            same_kind(s->u.base.src1, "first source");
            // The count is not held to the width of the shifted value, and an address is refused
            // as a count.
            want_class(s->u.base.src2, "shift count", {CLASS_INT});
        }
        break;
    case SEQ_OP:
    case SNE_OP:
    case SL_OP:
    case SLE_OP: {
        // The instruction's type describes the result of the comparison, not its operands, so the
        // operands are compared with each other. (s.32) against (a.32) passes; (s.32) against
        // (s.64) or (f.32) is a fault.
        opcode_wants({CLASS_INT});
        const simple_type *a = reg_type(s->u.base.src1);
        const simple_type *b = reg_type(s->u.base.src2);
        want_class(s->u.base.src1, "first source", numeric);
        want_class(s->u.base.src2, "second source", numeric);
        if (a != nullptr && b != nullptr &&
            (a->len != b->len || (class_of(a) == CLASS_FLOAT) != (class_of(b) == CLASS_FLOAT)))
            fault("compares %s %s with %s %s", reg_text(s->u.base.src1).c_str(),
                  type_text(a).c_str(), reg_text(s->u.base.src2).c_str(), type_text(b).c_str());
        break;
    }
    case BTRUE_OP:
    case BFALSE_OP:
        // Any width will do, and so will an address.
        want_class(s->u.bj.src, "condition", int_like);
        break;
    case MBR_OP:
        want_class(s->u.mbr.src, "selector", {CLASS_INT});
        break;
    case LDC_OP: {
        const simple_immed &v = s->u.ldc.value;
        if (v.format == IMMED_INT) {
            // The range joins the signed and unsigned readings of the width. For w = 8 it runs
            // from -128 to 255, so 200 and -1 both pass and 256 is a fault. Widths of 32 and more
            // are not range-checked; w is at least 1 here because known_type refuses integers and
            // addresses without bits, so w - 1 is a valid shift.
            if (opcode_wants(int_like) && w < 32) {
                long long lo = -(1LL << (w - 1)), hi = (1LL << w) - 1;
                if (v.u.ival < lo || v.u.ival > hi)
                    fault("constant %ld does not fit %s", v.u.ival, type_text(s->type).c_str());
            }
        } else if (v.format == IMMED_FLOAT) {
            opcode_wants({CLASS_FLOAT});
        } else if (v.format == IMMED_SYMBOL) {
            opcode_wants({CLASS_ADDR});
        }
        break;
    }
    case CALL_OP:
        want_class(s->u.call.proc, "procedure address", {CLASS_ADDR});
        break;
    default: /* NOP_OP, RET_OP, branches and labels carry no value */
        break;
    }
    // Runs after the switch for whichever opcode has a destination. Its width must equal that of
    // the instruction's type, whatever class it has.
    simple_reg *dst = instr_dst(s);
    if (dst != nullptr) {
        want_class(dst, "destination", value);
        want_width(dst, "destination", w);
    }
}

/* The raising's rules for temporaries, one source at a time in its order;
 * then the boundary; then the destination. */
void checker::check_temps()
{
    const simple_instr *s = cur_;
    for (unsigned k = 0, n = instr_num_srcs(s); k < n; k++) {
        const simple_reg *r = instr_src(s, k);
        if (r == nullptr || r->kind != TEMP_REG)
            continue;
        auto live = temps_.find(r);
        if (live != temps_.end()) {
            // A temporary may be read once. In "t1, t1" the first source sets used_at and the
            // second is reported, naming this same instruction as the first use.
            if (live->second.used_at != 0)
                fault("temporary %s used more than once (first used by instruction %u)",
                      reg_text(r).c_str(), live->second.used_at);
            else
                live->second.used_at = pos_;
            continue;
        }
        auto old = ever_defined_.find(r);
        if (old == ever_defined_.end() || old->second > pos_) {
            fault("temporary %s used before it is defined", reg_text(r).c_str());
            continue;
        }
        // Not null here: the temporary was defined but has left temps_, and the table is cleared
        // only where last_boundary_ is set. If several boundaries lie between definition and use,
        // the latest is named.
        const simple_instr *b = last_boundary_.instr;
        std::string what = b->opcode == LABEL_OP && b->u.label.lab != nullptr
                               ? std::string("label ") + sym_text(b->u.label.lab)
                               : std::string("the ") + simple_op_name(b->opcode);
        // Opcode names are padded with spaces to four characters, which would leave a gap in the
        // sentence.
        while (!what.empty() && what.back() == ' ')
            what.pop_back();
        fault("temporary %s (defined by instruction %u) used across %s at instruction %u: "
              "a temporary lives only within its block",
              reg_text(r).c_str(), old->second, what.c_str(), last_boundary_.position);
    }
    // Must stand between the sources and the destination. An instruction that ends a block still
    // reads temporaries of that block, while a temporary it defines itself belongs to the next;
    // clearing earlier would fault its sources, clearing later would lose its result.
    if (instr_kills_temps(s)) {
        temps_.clear();
        last_boundary_.position = pos_;
        last_boundary_.instr = s;
    }
    const simple_reg *d = instr_dst(s);
    if (d != nullptr && d->kind == TEMP_REG) {
        // Reported even if the earlier value was already used: within one block a temporary has
        // one definition. After a boundary it may be defined afresh.
        auto prev = temps_.find(d);
        if (prev != temps_.end())
            fault("temporary %s defined again (first defined by instruction %u)",
                  reg_text(d).c_str(), prev->second.defined_at);
        // The new definition replaces the old with used_at back at 0, so a use that follows is
        // judged against the latest definition and brings no further report.
        temps_[d] = temp_state{pos_, 0};
        ever_defined_[d] = pos_;
    }
}

void checker::check_targets()
{
    const simple_instr *s = cur_;
    if (s->opcode == LABEL_OP && s->u.label.lab != nullptr) {
        // The label is present in the table, since place_labels walked the same list under the
        // same condition; the lookup therefore inserts nothing.
        unsigned first = placed_[s->u.label.lab];
        if (first != pos_)
            fault("label %s placed again (first placed at instruction %u)",
                  sym_text(s->u.label.lab), first);
    }
    for (unsigned k = 0, n = instr_num_targets(s); k < n; k++) {
        const simple_sym *l = instr_target(s, k);
        // Uses count rather than operator[], which would insert the missing label and make the
        // next branch to it look placed.
        if (l != nullptr && placed_.count(l) == 0)
            fault("branch to label %s, which is never placed", sym_text(l));
    }
}

// Labels are placed in a walk of their own first, because a branch may go forward to a label the
// main walk has not reached.
std::vector<simple_fault> checker::run()
{
    place_labels();
    for (const simple_instr *s = list_; s != nullptr; s = s->next) {
        cur_ = s;
        pos_++;
        first_fault_of_instr_ = faults_.size();
        // Checks the links pair by pair from the earlier side. The walk follows next alone, so a
        // wrong prev link is reported without disturbing it.
        if (s->next != nullptr && s->next->prev != s) {
            fault("the next instruction's prev link does not point back here");
        }
        printable_ = check_shape();
        // The later checks read the same operands and opcode tables, so they run only on a sound
        // shape; finish_instr runs either way to complete the faults.
        if (printable_) {
            check_types();
            check_temps();
            check_targets();
        }
        finish_instr();
    }
    return faults_;
}

} // namespace

std::vector<simple_fault> simple_check(const simple_instr *list, const char *proc_name)
{
    return checker(list, proc_name).run();
}

// Prints each fault as its message and listing, and returns the number of faults, so 0 means
// nothing was reported. A null proc_name appears as "(procedure)".
unsigned simple_check_print(FILE *fd, const simple_instr *list, const char *proc_name)
{
    std::vector<simple_fault> faults = simple_check(list, proc_name);
    for (const simple_fault &f : faults)
        fprintf(fd, "%s\n", f.text.c_str());
    return (unsigned)faults.size();
}
