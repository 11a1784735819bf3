/* listing_input.cc: reading a listing back (see listing_input.h).
 *
 * One cursor walks the text; each line format is read by the same pieces
 * the printer writes it with (a register, a type in parentheses, a
 * constant, a label name), so the reader and pass/print.cc can be read side
 * by side. Registers the names do not know are collected with the places
 * that name them and made once the whole text is read, when the line that
 * gives each its type is known.
 */
#include "simple/listing_input.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <unordered_map>

#include "simple/json.h"
#include "simple/list_edit.h"

namespace {

// Everything known about a register that the listing names but the list does not. The slots are
// addresses inside instructions already built, so those instructions and their argument arrays
// must stay where they are until finish() fills them.
struct pending_reg {
    simple_type *type = nullptr;       /* from the first line writing it */
    simple_type *fallback = nullptr;   /* from the first line naming it */
    std::vector<simple_reg **> slots;  /* every field naming it */
};

// Recursive-descent reader over text that need not end in a NUL byte, hence the checks against end
// before p is read. The bool methods return false after fail() has stored the message, so calls
// chain with && and the first fault ends the line.
class listing_parser {
    const char *p, *end, *line_start;
    unsigned line = 1;
    list_names &names;
    const list_world &world;
    std::string *error;
    std::map<std::pair<int, int>, pending_reg> pending;   /* by kind, number: made in order */
    // One symbol for each unknown label name, so that a branch and the later line defining the
    // label share it.
    std::unordered_map<std::string, simple_sym *> new_labels;
    /* The list's floating constants by their printed text, in list order,
     * and how many of each the text has used: the k-th constant printed so
     * is taken to be the k-th of the list that prints so. */
    std::unordered_map<std::string, std::pair<std::vector<double>, size_t>> exact_floats;
    std::vector<simple_type *> types_by_op[LAST_OP];   /* the list's, in order */
    // How many lines of each opcode have been read so far, the k used by type_in_order().
    size_t typed_seen[LAST_OP] = {};
    bool source_known = false;

public:
    listing_parser(const char *text, size_t len, list_names &n, const list_world &w,
                   std::string *e)
        : p(text), end(text + len), line_start(text), names(n), world(w), error(e) {}

    // Reports the place where p stands, so callers move p back to the start of a bad item first
    // when that is the better column to show. Columns count from 1, and a tab counts as one.
    bool fail(const std::string &what)
    {
        *error = "line " + std::to_string(line) + ", column " +
                 std::to_string(p - line_start + 1) + ": " + what;
        return false;
    }

    bool at_end_of_line() const { return p >= end || *p == '\n'; }

    // Takes exactly the text s or leaves p alone and fails. peek() is the same test without the
    // message, for choosing between forms.
    bool lit(const char *s)
    {
        size_t n = strlen(s);
        if ((size_t)(end - p) >= n && memcmp(p, s, n) == 0) {
            p += n;
            return true;
        }
        std::string shown;
        // A tab is shown as \t, since it would be invisible in the message.
        for (const char *c = s; *c != '\0'; c++)
            shown += *c == '\t' ? "\\t" : std::string(1, *c);
        return fail("expected \"" + shown + "\"");
    }

    bool peek(const char *s) const
    {
        size_t n = strlen(s);
        return (size_t)(end - p) >= n && memcmp(p, s, n) == 0;
    }

    bool end_line()
    {
        // Text left over on a line is a fault. The last line may end with the text instead of a
        // newline.
        if (p < end && *p != '\n')
            return fail("expected the end of the line");
        if (p < end)
            p++;
        line++;
        line_start = p;
        return true;
    }

    /* A name: the characters up to a blank, a comma, a parenthesis or the
     * end of the line. */
    bool name(std::string *out, const char *what)
    {
        const char *s = p;
        while (p < end && *p != '\n' && *p != ' ' && *p != '\t' && *p != ',' && *p != ')' &&
               *p != '(')
            p++;
        if (p == s)
            return fail(std::string("expected ") + what);
        out->assign(s, p - s);
        return true;
    }

    // Reads a decimal number in lo..hi, with an optional minus. On a fault p returns to the first
    // character, so the column is that of the whole number.
    bool number(long long lo, long long hi, long long *out)
    {
        const char *s = p;
        bool minus = p < end && *p == '-';
        if (minus)
            p++;
        if (p >= end || *p < '0' || *p > '9') {
            p = s;
            return fail("expected a number");
        }
        unsigned long long v = 0;
        bool over = false;
        while (p < end && *p >= '0' && *p <= '9') {
            unsigned d = (unsigned)(*p++ - '0');
            // Tests before multiplying: v * 10 + d fits exactly when v <= (ULLONG_MAX - d) / 10.
            // Once set, over stays set while the remaining digits are consumed.
            over = over || v > (ULLONG_MAX - d) / 10;
            v = v * 10 + d;
        }
        /* The magnitude of the least long long is one above the largest. */
        unsigned long long limit = minus ? (unsigned long long)(-(lo + 1)) + 1
                                         : (hi < 0 ? 0 : (unsigned long long)hi);
        if (over || v > limit || (!minus && v < (unsigned long long)(lo > 0 ? lo : 0)) ||
            (minus && lo >= 0 && v != 0)) {
            p = s;
            return fail("number out of range");
        }
        *out = minus ? (long long)(0 - v) : (long long)v;
        return true;
    }

    // Reads "(s.32)" into its parts and looks up the type that the names hold for that text. base
    // and len let the caller compare it with more exact candidates.
    bool type(simple_type **out, simple_type_base *base, int *len)
    {
        if (!lit("("))
            return false;
        const char *s = p;
        // parse_plain_type is given a terminated copy of at most 15 characters, because the text
        // itself may run on or stop without a NUL.
        char buf[16];
        size_t n = (size_t)(end - p) < sizeof buf - 1 ? (size_t)(end - p) : sizeof buf - 1;
        memcpy(buf, p, n);
        buf[n] = '\0';
        size_t used = parse_plain_type(buf, base, len);
        if (used == 0)
            return fail("expected a type such as s.32");
        p += used;
        std::string text(s, used);
        if (!lit(")"))
            return false;
        *out = names.find_type(text);
        if (*out == nullptr) {
            p = s;
            return fail("unknown type \"" + text + "\"");
        }
        return true;
    }

    /* A register into *slot: known ones at once, new ones once read. */
    bool reg(simple_reg **slot, simple_type *line_type, bool written)
    {
        static const char kinds[] = "rtm";
        // strchr would also match the terminating NUL of kinds, so a NUL in the text is ruled out
        // first.
        const char *k = p < end && *p != '\0' ? strchr(kinds, *p) : nullptr;
        if (k == nullptr)
            return fail("expected a register");
        const char *s = p++;
        long long num;
        // The digit test refuses "r-5" before number() sees it, and the lower bound refuses "r0".
        // The message set here replaces the one from number().
        if (p >= end || *p < '0' || *p > '9' || !number(1, INT_MAX, &num)) {
            p = s;
            return fail("expected a register");
        }
        // The position in "rtm" becomes the enum value, so the letters must stay in the order of
        // reg_kind.
        reg_kind kind = (reg_kind)(k - kinds);
        *slot = names.find_reg(kind, (int)num);
        if (*slot != nullptr)
            return true;
        if (kind == MACHINE_REG) {
            p = s;
            return fail("machine register m" + std::to_string(num) + " does not exist");
        }
        // Later lines may still give the type, so the field's address is kept and the register is
        // made in finish(). Until then the field does not point to it.
        pending_reg &pr = pending[{kind, (int)num}];
        pr.slots.push_back(slot);
        // A line that writes the register decides its type, even if an earlier line read it: the
        // first write goes into type, the first mention into fallback.
        if (written && pr.type == nullptr)
            pr.type = line_type;
        if (pr.fallback == nullptr)
            pr.fallback = line_type;
        return true;
    }

    bool symbol(simple_sym **out, bool label)
    {
        std::string n;
        // name() has moved p past the name, so p - n.size() is its start, where an unknown name is
        // reported.
        return name(&n, label ? "a label" : "a symbol") && resolve(n, p - n.size(), label, out);
    }

    /* The symbol or label called n, written at s. */
    bool resolve(const std::string &n, const char *s, bool label, simple_sym **out)
    {
        *out = names.find_sym(n, label);
        // The names of the list win over the world. An operand that is not a label is tried as a
        // variable first and then as a procedure.
        if (*out == nullptr && world.find_symbol) {
            *out = world.find_symbol(n, label ? LABEL_SYM : VAR_SYM);
            if (*out == nullptr && !label)
                *out = world.find_symbol(n, PROC_SYM);
        }
        if (*out == nullptr && label) {
            // The reference stays bound to the map entry, so the label made on first use is found
            // again by each later use. Without make_label the entry stays null and the name is
            // reported as unknown.
            simple_sym *&made = new_labels[n];
            if (made == nullptr && world.make_label)
                made = world.make_label();
            *out = made;
        }
        if (*out == nullptr) {
            p = s;
            return fail(std::string("unknown ") + (label ? "label" : "symbol") + " \"" + n + "\"");
        }
        return true;
    }

    /* What the listing leaves out, from the list the names were built from. */
    void know_source()
    {
        // Runs on first need and then no more; a second run would append the same types and
        // constants again and upset the counting.
        if (source_known)
            return;
        source_known = true;
        for (simple_instr *s = names.source_list(); s != nullptr; s = s->next) {
            types_by_op[s->opcode].push_back(s->type);
            if (s->opcode == LDC_OP && s->u.ldc.value.format == IMMED_FLOAT) {
                // Room for the longest "%f" text of a double: a sign, 309 digits, the point and
                // six decimals.
                char buf[512];
                snprintf(buf, sizeof buf, "%f", s->u.ldc.value.u.fval);
                exact_floats[buf].first.push_back(s->u.ldc.value.u.fval);
            }
        }
    }

    /* The type of the k-th line of opcode op when the k-th instruction of
     * op in the list has a type of that text. */
    simple_type *type_in_order(simple_op op, simple_type_base base, int len)
    {
        // The count moves on even when the type does not fit, so one changed line does not shift
        // the matching of the lines after it.
        simple_type *t = type_in_order(op);
        return t != nullptr && t->base == base && t->len == len ? t : nullptr;
    }

    /* For a line that prints no type: the k-th instruction's of op. */
    simple_type *type_in_order(simple_op op)
    {
        know_source();
        // Lines beyond the number of such instructions in the list get null, and the caller keeps
        // its own choice.
        size_t k = typed_seen[op]++;
        return k < types_by_op[op].size() ? types_by_op[op][k] : nullptr;
    }

    double exact_float(const std::string &printed, double read)
    {
        know_source();
        auto it = exact_floats.find(printed);
        if (it == exact_floats.end())
            return read;
        auto &seen = it->second;
        // Uses the values in list order and repeats the last one when the text has more. If the
        // list holds 0.1 and 0.10000001, both printed as 0.100000, the first two lines get those
        // values in turn and a third gets 0.10000001 again.
        return seen.first[seen.second < seen.first.size() ? seen.second++ : seen.first.size() - 1];
    }

    /* A constant as fprint_immed writes it. */
    bool immed(simple_immed *v, int width)
    {
        const char *s = p;
        // An address constant, such as "&x + 4" or "&x - 8"; the sign and its blank are required
        // even for a zero offset.
        if (p < end && *p == '&') {
            p++;
            if (!symbol(&v->u.s.symbol, false) || !lit(" "))
                return false;
            bool minus = p < end && *p == '-';
            if (!lit(minus ? "- " : "+ "))
                return false;
            long long off = 0;
            // The negative side reaches one further, so that the offset INT_MIN can be read back.
            if (!number(0, minus ? 2147483648LL : INT_MAX, &off))
                return false;
            v->format = IMMED_SYMBOL;
            // The negation is done unsigned, where 2147483648 does not overflow. For "&x - 8", 0 -
            // 8 wraps round, and the conversion to int gives -8.
            v->u.s.offset = (int)(unsigned)(minus ? 0 - (unsigned long long)off : off);
            return true;
        }
        const char *e = p;
        while (e < end && *e != '\n')
            e++;
        std::string text(p, e - p);
        // The words are compared with the whole rest of the line, so "inf" followed by anything
        // else is not taken here.
        for (const char *special : {"inf", "-inf", "nan", "-nan"})
            if (text == special) {
                p = e;
                v->format = IMMED_FLOAT;
                double sign = text[0] == '-' ? -1.0 : 1.0;
                // The last letter tells "inf" from "nan"; copysign keeps the sign of a NaN, which
                // a multiplication need not do.
                v->u.fval = text.back() == 'f' ? sign * HUGE_VAL : std::copysign(NAN, sign);
                return true;
            }
        // The point alone decides between the two forms, whatever the line's type says: "2.000000"
        // is floating and "2" is an integer.
        if (text.find('.') != std::string::npos) {
            /* "%f": digits, a point, six digits */
            const char *q = p;
            if (q < e && *q == '-')
                q++;
            const char *digits = q;
            while (q < e && *q >= '0' && *q <= '9')
                q++;
            if (q == digits || q >= e || *q != '.') {
                p = q;
                return fail("expected a constant");
            }
            q++;
            const char *frac = q;
            while (q < e && *q >= '0' && *q <= '9')
                q++;
            if (q - frac != 6) {
                p = q;
                return fail("expected six decimals");
            }
            p = q;
            v->format = IMMED_FLOAT;
            std::string printed(s, q - s);
            // The lookup needs the text exactly as "%f" printed it. strtod gives the value for a
            // constant that the list does not have.
            v->u.fval = exact_float(printed, strtod(printed.c_str(), nullptr));
            return true;
        }
        /* The printer writes the value held: 32 bits as a signed int, wider
         * types the whole value (see simple.h). */
        long long n = 0;
        // With width 32, -1 is accepted but 4294967295 is out of range; a wider type takes the
        // full range of long long.
        if (!(width <= 32 ? number(INT_MIN, INT_MAX, &n) : number(LLONG_MIN, LLONG_MAX, &n)))
            return false;
        v->format = IMMED_INT;
        v->u.ival = (long)n;
        return true;
    }

    /* "R = " before a destination, when the line has one: the printer
     * leaves out the destination of a value nobody uses. */
    bool has_dst() const
    {
        // Looks ahead on a copy of p. "r3 = r4" has a destination, while in "r4, r5" the comma
        // follows the digits and r4 is a source.
        const char *q = p;
        if (q >= end || strchr("rtm", *q) == nullptr)
            return false;
        q++;
        while (q < end && *q >= '0' && *q <= '9')
            q++;
        return (size_t)(end - q) >= 3 && memcmp(q, " = ", 3) == 0;
    }

    // A missing destination is no fault: the slot is left as new_instr made it.
    bool dst(simple_reg **slot, simple_type *t)
    {
        if (!has_dst())
            return true;
        return reg(slot, t, true) && lit(" = ");
    }

    bool instr(simple_instr **out);
    bool finish();
    bool header(const char *proc_name);
    const char *pos() const { return p; }
    bool done() const { return p >= end; }
    void skip_empty_lines()
    {
        while (p < end && *p == '\n') {
            p++;
            line++;
            line_start = p;
        }
    }
};

/* The header line, when the text starts with one. */
bool listing_parser::header(const char *proc_name)
{
    // The header is optional, and without one p does not move.
    if (!peek("Procedure "))
        return true;
    p += strlen("Procedure ");
    const char *s = p;
    const char *e = s;
    while (e < end && *e != '\n')
        e++;
    // Just the last character of the line is taken as the colon, so a name may itself contain
    // colons.
    if (e == s || e[-1] != ':') {
        p = e;
        return fail("expected \":\" after the procedure's name");
    }
    std::string n(s, e - 1 - s);
    if (n != proc_name)
        return fail("\"" + n + "\" is not the procedure given (\"" + proc_name + "\")");
    p = e;
    return end_line();
}

// Reads one line as one instruction. *out is set as soon as the instruction exists, also when a
// later part of the line fails, so that the caller can link it and free it.
bool listing_parser::instr(simple_instr **out)
{
    *out = nullptr;
    if (!peek("\t")) {
        /* "NAME:": a label */
        const char *e = p;
        while (e < end && *e != '\n')
            e++;
        if (e == p || e[-1] != ':')
            return fail("expected a tab or a label");
        simple_instr *s = new_instr(LABEL_OP, simple_type_void);
        *out = s;
        const char *at = p;
        // end_line() needs p behind the colon; resolve() puts it back to the name if the label
        // cannot be had.
        p = e;
        return resolve(std::string(at, e - 1 - at), at, true, &s->u.label.lab) && end_line();
    }
    p++;
    if ((size_t)(end - p) < 4)
        return fail("expected an opcode");
    // Opcodes fill four columns, padded with blanks. The padding is removed for the lookup, and
    // the comparison below then insists on the four characters as printed.
    std::string word(p, 4);
    while (!word.empty() && word.back() == ' ')
        word.pop_back();
    simple_op op = simple_op_named(word);
    if (op == LAST_OP || strncmp(simple_op_name(op), p, 4) != 0)
        return fail("unknown opcode \"" + std::string(p, 4) + "\"");
    p += 4;
    simple_format f = simple_op_format(op);
    // These are the opcodes whose lines show a type; of the base form, nop, ret, str and mcpy do
    // not.
    bool typed = f == LDC_FORM || f == CALL_FORM ||
                 (f == BASE_FORM && op != NOP_OP && op != RET_OP && op != STR_OP && op != MCPY_OP);
    simple_type *t = simple_type_void;
    if (op == NOP_OP) {
        simple_type *in_order = type_in_order(op);
        *out = new_instr(op, in_order != nullptr ? in_order : t);
        return end_line();
    }
    if (typed) {
        simple_type_base base;
        int len;
        if (!lit(" ") || !type(&t, &base, &len) || !lit("\t"))
            return false;
        /* The destination's own type when it has this text (see the header). */
        simple_reg *known = nullptr;
        // Only looks at the destination, since its type is needed before the instruction is made.
        // dst() reads it properly later, so p is restored.
        if (has_dst()) {
            const char *save = p;
            static const char kinds[] = "rtm";
            long long num = strtoll(p + 1, nullptr, 10);
            if (num > 0 && num <= INT_MAX)
                known = names.find_reg((reg_kind)(strchr(kinds, *p) - kinds), (int)num);
            p = save;
        }
        // Asked before the destination's type is considered, because the call also counts the
        // line. Skipping it when the register is known would misalign the later lines of this
        // opcode.
        simple_type *in_order = type_in_order(op, base, len);
        if (known != nullptr && known->var != nullptr && known->var->type != nullptr &&
            known->var->type->base == base && known->var->type->len == len)
            t = known->var->type;
        else if (in_order != nullptr)
            t = in_order;
    } else {
        if (!lit("\t\t"))
            return false;
        simple_type *in_order = type_in_order(op);
        if (in_order != nullptr)
            t = in_order;
    }
    // Made before the operands are read, as reg() may keep the addresses of its fields.
    simple_instr *s = new_instr(op, t);
    *out = s;
    switch (op) {
    case RET_OP:
        if (!at_end_of_line() && !reg(&s->u.base.src1, t, false))
            return false;
        break;
    case STR_OP:
    case MCPY_OP:
        // The address comes first: "*r1 = r2" stores and "*r1 = *r2" copies memory, with r1 as
        // src1 in both.
        if (!lit("*") || !reg(&s->u.base.src1, t, false) ||
            !lit(op == STR_OP ? " = " : " = *") || !reg(&s->u.base.src2, t, false))
            return false;
        break;
    case CPY_OP:
    case CVT_OP:
    case NEG_OP:
    case NOT_OP:
    case LOAD_OP:
        if (!dst(&s->u.base.dst, t) || (op == LOAD_OP && !lit("*")) ||
            !reg(&s->u.base.src1, t, false))
            return false;
        break;
    case JMP_OP:
        if (!symbol(&s->u.bj.target, true))
            return false;
        break;
    case BTRUE_OP:
    case BFALSE_OP:
        if (!reg(&s->u.bj.src, t, false) || !lit(", ") || !symbol(&s->u.bj.target, true))
            return false;
        break;
    case LDC_OP:
        if (!dst(&s->u.ldc.dst, t) || !immed(&s->u.ldc.value, t->len))
            return false;
        break;
    case CALL_OP: {
        if (!dst(&s->u.call.dst, t) || !lit("*") || !reg(&s->u.call.proc, t, false) ||
            !lit(" ("))
            return false;
        /* Count the arguments first: the array is made once, so the slots
         * kept for new registers stay valid. */
        unsigned n = 0;
        if (!peek(")")) {
            n = 1;
            // One more than the commas up to the parenthesis: "r1, r2, r3" gives 3.
            for (const char *q = p; q < end && *q != '\n' && *q != ')'; q++)
                n += *q == ',';
        }
        s->u.call.args = new simple_reg *[n > 0 ? n : 1]();
        for (unsigned k = 0; k < n; k++) {
            if ((k > 0 && !lit(", ")) || !reg(&s->u.call.args[k], t, false))
                return false;
            // Raised one by one, so that after a fault the count covers just the arguments read.
            s->u.call.nargs = k + 1;
        }
        if (!lit(")"))
            return false;
        break;
    }
    case MBR_OP: {
        if (!reg(&s->u.mbr.src, t, false))
            return false;
        // The form for an mbr without targets has a blank between the parentheses and no range.
        // Its array still has one null element, and ntargets is not touched.
        if (peek(" ( ), ")) {
            p += strlen(" ( ), ");
            s->u.mbr.targets = new simple_sym *[1]();
            if (!symbol(&s->u.mbr.deflab, true))
                return false;
            break;
        }
        long long lo, hi;
        if (!lit(" (") || !number(INT_MIN, INT_MAX, &lo) || !lit(" to "))
            return false;
        const char *hi_at = p;
        if (!number(INT_MIN, INT_MAX, &hi) || !lit("), ") || !symbol(&s->u.mbr.deflab, true) ||
            !lit(", ("))
            return false;
        unsigned n = 1;
        for (const char *q = p; q < end && *q != '\n' && *q != ')'; q++)
            n += *q == ',';
        // The range must name one value per target: "3 to 6" needs 6 - 3 + 1 = 4 labels. The sum
        // is done in long long, so the extreme int bounds cannot overflow it.
        if (hi - lo + 1 != (long long)n) {
            p = hi_at;
            return fail("the range " + std::to_string(lo) + " to " + std::to_string(hi) +
                        " does not fit " + std::to_string(n) + " targets");
        }
        s->u.mbr.offset = (int)lo;
        s->u.mbr.targets = new simple_sym *[n]();
        for (unsigned k = 0; k < n; k++) {
            if ((k > 0 && !lit(", ")) || !symbol(&s->u.mbr.targets[k], true))
                return false;
            s->u.mbr.ntargets = k + 1;
        }
        if (!lit(")"))
            return false;
        break;
    }
    default: /* ADD_OP to SLE_OP */
        if (!dst(&s->u.base.dst, t) || !reg(&s->u.base.src1, t, false) || !lit(", ") ||
            !reg(&s->u.base.src2, t, false))
            return false;
        break;
    }
    // Each completed form ends here, so extra text after the operands is refused for all of them.
    return end_line();
}

/* Makes the registers the names did not know and fills their places. */
bool listing_parser::finish()
{
    // The map is ordered by kind and then number, so the registers are made in the same order
    // whatever line names them first.
    for (auto &entry : pending) {
        pending_reg &pr = entry.second;
        simple_type *t = pr.type != nullptr ? pr.type : pr.fallback;
        if (!world.make_register) {
            *error = std::string("unknown register ") + reg_kind_letter((reg_kind)entry.first.first) +
                     std::to_string(entry.first.second);
            return false;
        }
        simple_reg *r = world.make_register(t, (reg_kind)entry.first.first);
        // All places share one record. If r9 is read in an s.32 line and later written in an f.64
        // line, both fields get one f.64 register.
        for (simple_reg **slot : pr.slots)
            *slot = r;
    }
    return true;
}

} // namespace

// Builds the list line by line and hands it over only when all of it, including the new registers,
// has worked out. Otherwise *list stays null and *error holds the reason.
bool read_listing(const char *text, size_t len, const char *proc_name, list_names &names,
                  const list_world &world, simple_instr **list, std::string *error)
{
    *list = nullptr;
    listing_parser lp(text, len, names, world, error);
    // A dummy on the stack in front of the list, so that appending the first instruction needs no
    // special case.
    simple_instr head = {};
    simple_instr *tail = &head;
    bool ok = true;
    lp.skip_empty_lines();
    ok = lp.header(proc_name);
    while (ok) {
        lp.skip_empty_lines();
        if (lp.done())
            break;
        simple_instr *s = nullptr;
        ok = lp.instr(&s);
        // Comes before ok is looked at again: a half-read instruction must be in the list for
        // list_free to reach it.
        if (s != nullptr) {
            tail->next = s;
            s->prev = tail;
            tail = s;
        }
    }
    if (ok)
        ok = lp.finish();
    if (!ok) {
        list_free(head.next);
        return false;
    }
    *list = head.next;
    // The first instruction still points back to the dummy, which is gone after the return.
    if (*list != nullptr)
        (*list)->prev = nullptr;
    return true;
}

std::string listing_text(simple_instr *list, const char *proc_name)
{
    char *buf = nullptr;
    size_t len = 0;
    FILE *fp = open_memstream(&buf, &len);
    fprintf(fp, "Procedure %s:\n", proc_name);
    for (simple_instr *s = list; s != nullptr; s = s->next)
        fprint_instr(fp, s);
    // The stream must be closed first: only then are buf and len sure to be up to date. The buffer
    // belongs to the caller and is freed after the copy.
    fclose(fp);
    std::string text(buf, len);
    free(buf);
    return text;
}
