/* json.cc: the JSON form of a procedure's list (see json.h).
 *
 * The writer appends text by hand (no formatting calls per field, since a
 * large program writes millions of fields); the reader walks the tree that
 * json_parse builds, carrying the JSON path of the value it is looking at
 * so that every message can name it.
 */
#include "simple/json.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "simple/json_value.h"
#include "simple/list_edit.h"
#include "simple/operand_use.h"

// Turns an instruction list, with the registers and symbols it uses, into one JSON object and
// builds a list back from such text. The writer puts out the procedure name, the two tables and
// then the instructions, taking names from list_names. The reader goes through the same parts in
// the same order, because instructions refer to registers and symbols by text alone and those
// texts are resolved in the tables filled just before. The opcode words and kind words are shared
// by both directions, so what is written is what is looked up. A failed check stores its message
// and returns false through the callers, and the instructions built so far are freed.
static const char *const reg_kind_words[] = {"pseudo", "temp", "machine"};
// Both word arrays are indexed by the enum value when writing, and kind_word turns the index back
// into the enum when reading. Their order must therefore follow reg_kind and sym_kind, and each
// needs exactly three entries, the number kind_word looks at.
static const char *const sym_kind_words[] = {"var", "label", "proc"};

// The writer prints this word and simple_op_named builds its look-up keys from it, so the two stay
// in step even where simple_op_name pads a name with blanks.
std::string simple_op_word(simple_op op)
{
    std::string w = simple_op_name(op);
    while (!w.empty() && w.back() == ' ')
        w.pop_back();
    return w;
}

// Gives LAST_OP for a word that names no opcode; callers must test for it before using the result.
simple_op simple_op_named(const std::string &name)
{
    // Built once, at the first call, by running through the opcodes below LAST_OP; later calls
    // only look up.
    static const std::unordered_map<std::string, simple_op> by_word = [] {
        std::unordered_map<std::string, simple_op> m;
        for (int op = 0; op < LAST_OP; op++)
            m[simple_op_word((simple_op)op)] = (simple_op)op;
        return m;
    }();
    auto it = by_word.find(name);
    return it != by_word.end() ? it->second : LAST_OP;
}

// Gives the shortest of the 15, 16 and 17 digit forms that reads back as the same double. 0.1 is
// done at 15 digits, 1/3 needs 16 (0.3333333333333333), and 0.1 + 0.2 needs 17
// (0.30000000000000004).
std::string exact_double_text(double d)
{
    // NaN has to leave first: it compares unequal to itself, so the read-back test below could not
    // succeed, and only signbit can tell its sign.
    if (std::isnan(d))
        return std::signbit(d) ? "-nan" : "nan";
    if (std::isinf(d))
        return d < 0 ? "-inf" : "inf";
    char buf[40];
    // 17 significant digits identify every IEEE double, so the last round leaves a correct text in
    // buf whether or not the loop breaks.
    for (int digits = 15; digits <= 17; digits++) {
        snprintf(buf, sizeof buf, "%.*g", digits, d);
        if (strtod(buf, nullptr) == d)
            break;
    }
    /* Always in the form of a floating number, so that a reader that
     * tells integers apart (Python's json) keeps -0.0 and the type. */
    std::string text = buf;
    // 3.0 comes out of %g as "3" and becomes "3.0"; "1e+20" already has an exponent and stays as
    // it is.
    if (text.find_first_of(".e") == std::string::npos)
        text += ".0";
    return text;
}

/* ---------------------------------------------------------------- writer */

namespace {

// Appends to a string it does not own, so the caller's string and list_names must outlive it. Each
// method leaves the text ready for the next member: key puts the comma in front, which is why the
// first member of every object has to say so.
class json_writer {
    std::string &out;
    list_names &names;

public:
    json_writer(std::string &o, list_names &n) : out(o), names(n) {}

    void str(const std::string &s) { json_append_string(out, s.data(), s.size()); }
    void integer(long long v) { out += std::to_string(v); }

    /* ", "NAME": " before each member but the first. */
    void key(const char *name, bool first = false)
    {
        if (!first)
            out += ", ";
        out += '"';
        out += name;
        out += "\": ";
    }

    void reg_field(const char *name, const simple_reg *r)
    {
        // A null register leaves the member out altogether; opt_reg on the reading side turns an
        // absent member back into null.
        if (r == nullptr)
            return;
        key(name);
        out += '"';
        out += reg_kind_letter(r->kind);
        out += std::to_string(r->num);
        out += '"';
    }

    void sym_field(const char *name, const simple_sym *s)
    {
        key(name);
        str(names.sym_text(s));
    }

    // The member name inside "value" tells the reader which part of the union is meant, so exactly
    // one of "int", "float" and "symbol" is written, with "offset" only beside "symbol".
    void immed(const simple_immed &v)
    {
        key("value");
        switch (v.format) {
        case IMMED_INT:
            out += "{\"int\": ";
            integer(v.u.ival);
            break;
        case IMMED_FLOAT: {
            out += "{\"float\": ";
            std::string t = exact_double_text(v.u.fval);
            // The special texts "inf" and "nan", with or without a sign, contain an i or an n,
            // while a finite number has only digits, signs, a point and an e. The test thus picks
            // out just the values that must be quoted.
            if (t.find_first_of("in") != std::string::npos)   /* no JSON number for these */
                str(t);
            else
                out += t;
            break;
        }
        case IMMED_SYMBOL:
            out += "{\"symbol\": ";
            str(names.sym_text(v.u.s.symbol));
            out += ", \"offset\": ";
            integer(v.u.s.offset);
            break;
        default:
            simple_error("unknown immed_type");
        }
        out += '}';
    }

    void instr(const simple_instr *s)
    {
        out += "  {";
        key("opcode", true);
        str(simple_op_word(s->opcode));
        if (s->type != nullptr) {
            key("type");
            str(names.type_text(s->type));
        }
        // The format decides which member of the union u is valid; reading another one would take
        // its bytes for something else.
        switch (simple_op_format(s->opcode)) {
        case BASE_FORM: {
            // The operand table says which of the three registers this opcode has. An unused one
            // is not looked at, and the reader would refuse it as an unexpected member.
            const base_operand_use &use = base_operands(s->opcode);
            if (use.dst != UNUSED)
                reg_field("dst", s->u.base.dst);
            if (use.src1 != UNUSED)
                reg_field("src1", s->u.base.src1);
            if (use.src2 != UNUSED)
                reg_field("src2", s->u.base.src2);
            break;
        }
        // The reader takes no "src" for JMP_OP but demands one for the other opcodes of this
        // format; reg_field drops it when it is null.
        case BJ_FORM:
            reg_field("src", s->u.bj.src);
            sym_field("target", s->u.bj.target);
            break;
        case LDC_FORM:
            reg_field("dst", s->u.ldc.dst);
            immed(s->u.ldc.value);
            break;
        case CALL_FORM:
            reg_field("dst", s->u.call.dst);
            reg_field("proc", s->u.call.proc);
            // Written even with no arguments, as "[]", because the reader requires the member. The
            // order counts: element k is read back as argument k.
            key("args");
            out += '[';
            for (unsigned k = 0; k < s->u.call.nargs; k++) {
                if (k > 0)
                    out += ", ";
                out += '"';
                out += list_names::reg_text(s->u.call.args[k]);
                out += '"';
            }
            out += ']';
            break;
        // Target k belongs to selector value offset + k: an offset of 5 with three targets covers
        // 5, 6 and 7. The order of "targets" therefore carries meaning and must be kept.
        case MBR_FORM:
            reg_field("src", s->u.mbr.src);
            key("offset");
            integer(s->u.mbr.offset);
            sym_field("deflab", s->u.mbr.deflab);
            key("targets");
            out += '[';
            for (unsigned k = 0; k < s->u.mbr.ntargets; k++) {
                if (k > 0)
                    out += ", ";
                str(names.sym_text(s->u.mbr.targets[k]));
            }
            out += ']';
            break;
        case LABEL_FORM:
            sym_field("lab", s->u.label.lab);
            break;
        }
        out += '}';
    }

    // Declares what names holds, not what the list mentions. The reader refuses a register
    // reference without a declaration, so names must already know every register of the list if
    // the text is to be read back.
    void registers()
    {
        const auto &regs = names.registers();
        for (size_t k = 0; k < regs.size(); k++) {
            const simple_reg *r = regs[k];
            out += k > 0 ? ",\n  {" : "\n  {";
            key("kind", true);
            str(reg_kind_words[r->kind]);
            key("number");
            integer(r->num);
            // The type comes from the register's variable; without one the member is left out, and
            // the reader then has no type to compare.
            if (r->var != nullptr && r->var->type != nullptr) {
                key("type");
                str(names.type_text(r->var->type));
            }
            // Information for whoever reads the text: declare_reg checks that "var" is a string
            // and makes no other use of it.
            if (r->kind == PSEUDO_REG && r->var != nullptr && r->var->vorl_sym != nullptr) {
                key("var");
                str(r->var->name);
            }
            out += '}';
        }
    }

    // Labels share this table with variables and procedures. The kind matters on reading, since a
    // label and another symbol may have the same name.
    void symbols()
    {
        const auto &syms = names.symbols();
        for (size_t k = 0; k < syms.size(); k++) {
            const simple_sym *s = syms[k];
            out += k > 0 ? ",\n  {" : "\n  {";
            key("name", true);
            str(names.sym_text(s));
            key("kind");
            str(sym_kind_words[s->kind]);
            if (s->type != nullptr) {
                key("type");
                str(names.type_text(s->type));
            }
            out += '}';
        }
    }
};

} // namespace

// Appends to out without clearing it and ends with a newline, so that the objects of several
// procedures can follow one another in one string. The list itself is left unchanged.
void write_list_json(std::string &out, const char *proc_name, simple_instr *list,
                     list_names &names)
{
    json_writer w(out, names);
    /* Room for the whole object at once: about 90 bytes an instruction and
     * 60 a register, so that the text is not copied as it grows. */
    size_t n = 0;
    for (simple_instr *s = list; s != nullptr; s = s->next)
        n++;
    // Only an estimate: a longer text still fits, at the price of a copy. 1000 instructions with
    // 50 registers and 10 symbols ask for 96000 + 3200 + 640 + 256 = 100096 bytes beyond what out
    // already holds.
    out.reserve(out.size() + 96 * n + 64 * names.registers().size() +
                64 * names.symbols().size() + 256);
    out += "{\"procedure\": ";
    w.str(proc_name);
    out += ",\n \"registers\": [";
    w.registers();
    out += "],\n \"symbols\": [";
    w.symbols();
    out += "],\n \"instructions\": [";
    for (simple_instr *s = list; s != nullptr; s = s->next) {
        out += s == list ? "\n" : ",\n";
        w.instr(s);
    }
    out += "]}\n";
}

/* ---------------------------------------------------------------- reader */

namespace {

/* The JSON path of a value, as a chain of stack records: it costs nothing
 * until a message needs its text ("instructions[3].value.int"). */
struct jpath {
    // Points to a record owned by someone further up the stack, so a parent must live as long as
    // its children. A chain such as top.at("x").at(k) is good only within one full expression;
    // code that needs a path for longer keeps it in a local, as the argument and target loops do.
    const jpath *parent;
    const char *field;     /* a member name, or null for an array element */
    size_t index;

    jpath at(const char *f) const { return {this, f, 0}; }
    jpath at(size_t k) const { return {this, nullptr, k}; }
    std::string text() const
    {
        if (parent == nullptr)
            return "";     /* the document itself */
        // Builds from the document downwards: "" for the top, then "instructions", then
        // "instructions[3]", then "instructions[3].value". The dot is left out when nothing stands
        // before the field.
        std::string up = parent->text();
        if (field == nullptr)
            return up + "[" + std::to_string(index) + "]";
        return up.empty() ? field : up + "." + field;
    }
};

// The root of every path, recognised by its null parent.
const jpath top = {nullptr, nullptr, 0};

// The document itself has an empty path, which would leave a message starting with a bare colon.
std::string path_text(const jpath &p) { return p.parent == nullptr ? "(top)" : p.text(); }

/* Each check sets the message and returns false; callers give up by
 * returning false in turn, up to read_list_json. */
class json_reader {
    list_names &names;
    // Supplies what names cannot find: new registers, symbols in scope and new labels.
    const list_world &world;
    std::string *error;
    // Keyed by the kind and number written in the text. A newly made register need not carry that
    // number, so references have to be resolved here and not through names.
    reg_index regs;                                       /* declared */
    // Two maps keep labels apart from the other symbols, so that one name can be declared once in
    // each.
    std::unordered_map<std::string, simple_sym *> syms[2]; /* declared, [is label] */
    // The text that led to last_type. The pair is valid only while last_type is not null, and both
    // are set together after a successful look-up.
    std::string last_type_text;
    simple_type *last_type = nullptr;

public:
    json_reader(list_names &n, const list_world &w, std::string *e)
        : names(n), world(w), error(e) {}

    // Returns false so that a check can end with "return fail(...)". A later call replaces an
    // earlier message.
    bool fail(const jpath &path, const std::string &what)
    {
        *error = path_text(path) + ": " + what;
        return false;
    }

    bool expect(const json_value &v, json_kind k, const jpath &path)
    {
        if (v.kind == k)
            return true;
        return fail(path, std::string("expected ") + json_kind_name(k) + ", found " +
                              json_kind_name(v.kind));
    }

    /* Every member of an object must be one of the names allowed. */
    bool only_members(const json_value &v, const jpath &path,
                      std::initializer_list<const char *> allowed)
    {
        for (const auto &m : v.members) {
            bool known = false;
            for (const char *a : allowed)
                known = known || m.first == a;
            if (!known)
                return fail(path, "unexpected member \"" + m.first + "\"");
        }
        return true;
    }

    /* The array member of the document called name, or null. */
    const json_value *array(const json_value &root, const char *name)
    {
        const json_value *v = needed(root, name, top);
        // Null means that the message is already set, by needed for a missing member or by expect
        // for a wrong kind, so the caller just gives up.
        return v != nullptr && expect(*v, JSON_ARRAY, top.at(name)) ? v : nullptr;
    }

    // For members that must be there. An optional one is fetched with member() directly, since its
    // absence must not set a message.
    const json_value *needed(const json_value &obj, const char *name, const jpath &path)
    {
        const json_value *v = obj.member(name);
        if (v == nullptr)
            fail(path, std::string("missing member \"") + name + "\"");
        return v;
    }

    // Both bounds are inclusive, and *out is written only on success.
    bool integer(const json_value &v, const jpath &path, long long lo, long long hi,
                 long long *out)
    {
        if (!expect(v, JSON_NUMBER, path))
            return false;
        const std::string &t = v.text;
        // Judges the spelling, not the value: "1.0" and "1e3" are refused although they are whole.
        // 20 characters are enough for the longest long long, -9223372036854775808.
        bool plain = t.find_first_of(".eE") == std::string::npos && t.size() <= 20;
        // strtoll sets errno on overflow but does not clear it. The check is needed besides the
        // bounds, because an overflowing text yields LLONG_MAX or LLONG_MIN, which a caller's
        // range may include.
        errno = 0;
        long long n = plain ? strtoll(t.c_str(), nullptr, 10) : 0;
        if (!plain || errno == ERANGE || n < lo || n > hi)
            return fail(path, "expected an integer from " + std::to_string(lo) + " to " +
                                  std::to_string(hi) + ", found " + t);
        *out = n;
        return true;
    }

    bool type(const json_value &v, const jpath &path, simple_type **out)
    {
        if (!expect(v, JSON_STRING, path))
            return false;
        /* Most neighbours share a type: the last one found is kept. */
        if (last_type != nullptr && v.text == last_type_text) {
            *out = last_type;
            return true;
        }
        simple_type_base base;
        int len;
        size_t n = parse_plain_type(v.text.c_str(), &base, &len);
        // n is how many characters the plain part took. Only a "#" may follow it, as in "a.64#2";
        // whether such a type exists is left to find_type. The split gives a malformed text and an
        // unknown type different messages.
        if (n == 0 || (n < v.text.size() && v.text[n] != '#'))
            return fail(path, "\"" + v.text + "\" is not a type (such as \"s.32\" or \"a.64#2\")");
        *out = names.find_type(v.text);
        if (*out == nullptr)
            return fail(path, "unknown type \"" + v.text + "\"");
        last_type = *out;
        last_type_text = v.text;
        return true;
    }

    bool kind_word(const json_value &v, const jpath &path, const char *const *words, int *out)
    {
        if (!expect(v, JSON_STRING, path))
            return false;
        for (int k = 0; k < 3; k++)
            if (v.text == words[k]) {
                *out = k;
                return true;
            }
        return fail(path, "unknown kind \"" + v.text + "\" (expected \"" + words[0] + "\", \"" +
                              words[1] + "\" or \"" + words[2] + "\")");
    }

    /* The members of object v, one pass: out[k] is the member called
     * names[k] (or null); any other member is refused. */
    template <size_t N>
    bool members_of(const json_value &v, const jpath &path, const char *const (&names)[N],
                    const json_value *(&out)[N])
    {
        if (!expect(v, JSON_OBJECT, path))
            return false;
        for (size_t k = 0; k < N; k++)
            out[k] = nullptr;
        for (const auto &m : v.members) {
            size_t k = 0;
            // Comparing the lengths first settles most mismatches without looking at the
            // characters.
            while (k < N && !(m.first.size() == strlen(names[k]) && m.first == names[k]))
                k++;
            if (k == N)
                return fail(path, "unexpected member \"" + m.first + "\"");
            out[k] = &m.second;
        }
        return true;
    }

    // Enters one register of the table into regs. A register that names knows is reused after its
    // type is compared; any other is made through world, which needs a type and cannot supply a
    // machine register.
    bool declare_reg(const json_value &v, const jpath &path)
    {
        static const char *const fields[] = {"kind", "number", "type", "var"};
        // Filled in the order of fields, so f[0] is "kind" and f[3] is "var"; the two must change
        // together.
        const json_value *f[4];
        if (!members_of(v, path, fields, f))
            return false;
        const json_value *kv = f[0], *nv = f[1], *tv = f[2], *var = f[3];
        int kind;
        long long num;
        if (kv == nullptr)
            return fail(path, "missing member \"kind\"");
        if (!kind_word(*kv, path.at("kind"), reg_kind_words, &kind))
            return false;
        if (nv == nullptr)
            return fail(path, "missing member \"number\"");
        if (!integer(*nv, path.at("number"), 1, INT_MAX, &num))
            return false;
        if (var != nullptr && !expect(*var, JSON_STRING, path.at("var")))
            return false;
        auto text = [&] { return reg_kind_letter((reg_kind)kind) + std::to_string(num); };
        // Tested before anything is looked up or made, so a repeated declaration cannot create a
        // second register.
        if (regs.find((reg_kind)kind, (int)num) != nullptr)
            return fail(path, "register " + text() + " declared twice");
        simple_type *t = nullptr;
        if (tv != nullptr && !type(*tv, path.at("type"), &t))
            return false;
        simple_reg *r = names.find_reg((reg_kind)kind, (int)num);
        if (r != nullptr) {
            // Types are compared by pointer, which relies on find_type giving the same object for
            // the same type. A declaration without a type, or a register without a variable, has
            // nothing to compare.
            if (t != nullptr && r->var != nullptr && r->var->type != t)
                return fail(path.at("type"), "register " + text() + " has type \"" +
                                                 names.type_text(r->var->type) + "\", not \"" +
                                                 tv->text + "\"");
        } else {
            if (kind == MACHINE_REG)
                return fail(path, "machine register " + text() + " does not exist");
            if (t == nullptr)
                return fail(path, "new register " + text() + " needs a \"type\"");
            r = world.make_register(t, (reg_kind)kind);
        }
        // Entered under the number in the text, also for a new register: make_register is told
        // only the type and the kind, so this entry is the sole link between "r7" in the text and
        // the register made for it.
        regs.enter((reg_kind)kind, (int)num, r);
        return true;
    }

    // Finds the symbol in three steps: among those names knows, then through world.find_symbol,
    // and for a label alone by making a new one. Either callback may be empty, in which case its
    // step is skipped.
    bool declare_sym(const json_value &v, const jpath &path)
    {
        if (!expect(v, JSON_OBJECT, path) || !only_members(v, path, {"name", "kind", "type"}))
            return false;
        const json_value *nv = needed(v, "name", path), *kv, *tv;
        int kind;
        // The conditions run from left to right: kv is assigned in the middle of the chain and
        // used just after it, so they cannot be reordered.
        if (nv == nullptr || !expect(*nv, JSON_STRING, path.at("name")) ||
            (kv = needed(v, "kind", path)) == nullptr ||
            !kind_word(*kv, path.at("kind"), sym_kind_words, &kind))
            return false;
        simple_type *t = nullptr;
        if ((tv = v.member("type")) != nullptr && !type(*tv, path.at("type"), &t))
            return false;
        const std::string &name = nv->text;
        bool label = kind == LABEL_SYM;
        if (syms[label].count(name) != 0)
            return fail(path, "symbol \"" + name + "\" declared twice");
        simple_sym *s = names.find_sym(name, label);
        if (s == nullptr && world.find_symbol)
            s = world.find_symbol(name, (sym_kind)kind);
        if (s == nullptr) {
            if (!label || !world.make_label)
                return fail(path, std::string("no ") + sym_kind_words[kind] + " \"" + name +
                                      "\" in this procedure's scope");
            s = world.make_label();   /* a label of the filter's own: a new one */
        }
        // The look-up in names separates only labels from the rest, so a text that declares a
        // "var" may find a procedure, or the reverse.
        if ((int)s->kind != kind)
            return fail(path.at("kind"), "\"" + name + "\" is a " + sym_kind_words[s->kind]);
        if (t != nullptr && s->type != nullptr && t != s->type)
            return fail(path.at("type"), "\"" + name + "\" has type \"" +
                                             names.type_text(s->type) + "\", not \"" + tv->text +
                                             "\"");
        // Kept under the name in the text. make_label is not told that name, so instructions reach
        // a new label through this entry and not by the label's own name.
        syms[label][name] = s;
        return true;
    }

    bool reg_ref(const json_value &v, const jpath &path, simple_reg **out)
    {
        if (!expect(v, JSON_STRING, path))
            return false;
        const std::string &t = v.text;
        // The position of the letter is used as the reg_kind, so the order must be pseudo, temp,
        // machine. "t12" gives position 1 and the number 12.
        static const char kinds[] = "rtm";
        const char *k = t.empty() ? nullptr : strchr(kinds, t[0]);
        long long num = 0;
        // strchr also finds the terminating zero, hence the separate test of the first character.
        // At most ten digits follow the letter, so num stays far within a long long until it is
        // compared with INT_MAX.
        bool ok = k != nullptr && t[0] != '\0' && t.size() >= 2 && t.size() <= 11;
        for (size_t i = 1; ok && i < t.size(); i++) {
            ok = t[i] >= '0' && t[i] <= '9';
            num = num * 10 + (t[i] - '0');
        }
        if (!ok || num > INT_MAX)
            return fail(path, "\"" + t + "\" is not a register (such as \"r1\" or \"t2\")");
        *out = regs.find((reg_kind)(k - kinds), (int)num);
        if (*out == nullptr)
            return fail(path, "register " + t + " is not declared in \"registers\"");
        return true;
    }

    bool sym_ref(const json_value &v, const jpath &path, bool label, simple_sym **out)
    {
        if (!expect(v, JSON_STRING, path))
            return false;
        // The caller says which map applies: branch targets and label definitions look among the
        // labels, a symbol constant among the others.
        auto it = syms[label].find(v.text);
        if (it == syms[label].end())
            return fail(path, std::string(label ? "label" : "symbol") + " \"" + v.text +
                                  "\" is not declared in \"symbols\"");
        *out = it->second;
        return true;
    }

    /* A register member v called name; absent (null v) or JSON null
     * leaves *out null, if it may. */
    bool opt_reg(const json_value *v, const char *name, const jpath &path, operand_need need,
                 simple_reg **out)
    {
        *out = nullptr;
        if (v == nullptr || v->kind == JSON_NULL) {
            // Only a needed operand complains when absent. An unused one passes here as null,
            // because instr has already refused the member if it was present.
            if (need == NEEDED)
                return fail(path, std::string("missing member \"") + name + "\"");
            return true;
        }
        return reg_ref(*v, path.at(name), out);
    }

    /* A constant of an instruction of width bits: 32 bits or less hold
     * the 32-bit value as the signed number of the same bits (4294967295
     * is -1); a wider type the whole value, unsigned 64-bit values above
     * the largest long in the same bits. */
    bool int_constant(const json_value &v, const jpath &path, int width, long *out)
    {
        long long n;
        // Signed and unsigned spellings are both accepted: 2147483648 is stored as -2147483648,
        // and -1 stays -1 after the mask and the casts.
        if (width <= 32) {
            if (!integer(v, path, INT_MIN, UINT_MAX, &n))
                return false;
            *out = (int)(unsigned)(n & 0xffffffffLL);
            return true;
        }
        // Values without a minus sign are read as unsigned, so 18446744073709551615, which has 20
        // digits, is accepted and stored as the bits of -1. One that overflows falls through to
        // the message at the end.
        if (v.kind == JSON_NUMBER && !v.text.empty() && v.text[0] != '-' &&
            v.text.find_first_of(".eE") == std::string::npos && v.text.size() <= 20) {
            errno = 0;
            unsigned long long u = strtoull(v.text.c_str(), nullptr, 10);
            if (errno != ERANGE) {
                *out = (long)u;
                return true;
            }
        }
        // If integer refuses the value, its message is replaced by the one below, which names the
        // whole range from the smallest signed to the largest unsigned value.
        if (v.kind == JSON_NUMBER && !v.text.empty() && v.text[0] == '-' &&
            integer(v, path, LLONG_MIN, LLONG_MAX, &n)) {
            *out = (long)n;
            return true;
        }
        return fail(path, "expected an integer from " + std::to_string(LLONG_MIN) + " to " +
                              std::to_string(ULLONG_MAX) + ", found " +
                              (v.kind == JSON_NUMBER ? v.text : json_kind_name(v.kind)));
    }

    bool immed(const json_value &v, const jpath &path, int width, simple_immed *out)
    {
        if (!expect(v, JSON_OBJECT, path))
            return false;
        const json_value *iv = v.member("int"), *fv = v.member("float"), *sv = v.member("symbol");
        // Each comparison counts as 0 or 1, so the sum is the number of forms present: none is
        // refused just as two are.
        if ((iv != nullptr) + (fv != nullptr) + (sv != nullptr) != 1)
            return fail(path, "expected exactly one of \"int\", \"float\" and \"symbol\"");
        long long n;
        if (iv != nullptr) {
            if (!only_members(v, path, {"int"}) ||
                !int_constant(*iv, path.at("int"), width, &out->u.ival))
                return false;
            out->format = IMMED_INT;
            return true;
        }
        if (fv != nullptr) {
            if (!only_members(v, path, {"float"}))
                return false;
            out->format = IMMED_FLOAT;
            const std::string &t = fv->text;
            if (fv->kind == JSON_STRING &&
                (t == "inf" || t == "-inf" || t == "nan" || t == "-nan")) {
                double sign = t[0] == '-' ? -1.0 : 1.0;
                // The last letter tells "inf" from "nan". copysign sets the sign of a NaN
                // directly, where a product would not be sure to carry it.
                out->u.fval = t.back() == 'f' ? sign * HUGE_VAL : std::copysign(NAN, sign);
                return true;
            }
            if (fv->kind != JSON_NUMBER)
                return fail(path.at("float"), "expected a number, \"inf\", \"-inf\" or \"nan\"");
            // Any JSON number will do here, "3" as well as "3.0"; the value is a double because of
            // the member name, not the spelling.
            out->u.fval = strtod(t.c_str(), nullptr);
            return true;
        }
        // Optional: without it the offset is 0. "offset" is accepted only together with "symbol",
        // since the other two forms refuse it.
        const json_value *ov = v.member("offset");
        if (!only_members(v, path, {"symbol", "offset"}) ||
            !sym_ref(*sv, path.at("symbol"), false, &out->u.s.symbol))
            return false;
        n = 0;
        if (ov != nullptr && !integer(*ov, path.at("offset"), INT_MIN, INT_MAX, &n))
            return false;
        out->format = IMMED_SYMBOL;
        out->u.s.offset = (int)n;
        return true;
    }

    bool instr(const json_value &v, const jpath &path, simple_instr **out);
};

/* The members an instruction object may have, found in one pass over
 * the object: every check after that is a bit test or an array look-up. */
enum instr_field {
    // The values index field_names, the lengths in field_of and the array f in instr, and serve as
    // bit numbers in the masks. A new member must be added to all of these at the same place.
    F_OPCODE, F_TYPE, F_DST, F_SRC1, F_SRC2, F_SRC, F_TARGET, F_VALUE, F_PROC, F_ARGS,
    F_OFFSET, F_DEFLAB, F_TARGETS, F_LAB, NUM_FIELDS
};
const char *const field_names[NUM_FIELDS] = {
    "opcode", "type", "dst", "src1", "src2", "src", "target", "value", "proc", "args",
    "offset", "deflab", "targets", "lab"};

int field_of(const std::string &name)
{
    // The lengths of the entries of field_names. Testing them first tells "src" from "src1" and
    // "target" from "targets", and ensures that the characters compared next exist.
    static const unsigned char lengths[NUM_FIELDS] = {6, 4, 3, 4, 4, 3, 6, 5, 4, 4, 6, 6, 7, 3};
    for (int k = 0; k < NUM_FIELDS; k++)
        if (name.size() == lengths[k] && name[0] == field_names[k][0] &&
            memcmp(name.data(), field_names[k], lengths[k]) == 0)
            return k;
    return -1;
}

constexpr unsigned bit(instr_field f) { return 1u << f; }

/* The members each opcode may have besides "opcode" and "type". */
unsigned allowed_fields(simple_op op)
{
    switch (simple_op_format(op)) {
    case BASE_FORM: {
        const base_operand_use &use = base_operands(op);
        // An opcode with a destination and one source in src1 gets bits 2 and 3, that is 4 + 8 =
        // 12.
        return (use.dst != UNUSED ? bit(F_DST) : 0) | (use.src1 != UNUSED ? bit(F_SRC1) : 0) |
               (use.src2 != UNUSED ? bit(F_SRC2) : 0);
    }
    case BJ_FORM: return bit(F_TARGET) | (op == JMP_OP ? 0 : bit(F_SRC));
    case LDC_FORM: return bit(F_DST) | bit(F_VALUE);
    case CALL_FORM: return bit(F_DST) | bit(F_PROC) | bit(F_ARGS);
    case MBR_FORM: return bit(F_SRC) | bit(F_OFFSET) | bit(F_DEFLAB) | bit(F_TARGETS);
    case LABEL_FORM: return bit(F_LAB);
    }
    return 0;
}

// Works in two stages. First the members are sorted into f and checked against what the opcode
// allows, with no instruction made yet; then the instruction is created and its operands are
// filled in by format.
bool json_reader::instr(const json_value &v, const jpath &path, simple_instr **out)
{
    if (!expect(v, JSON_OBJECT, path))
        return false;
    const json_value *f[NUM_FIELDS] = {};
    unsigned present = 0;
    for (const auto &m : v.members) {
        int id = field_of(m.first);
        if (id < 0)
            return fail(path, "unexpected member \"" + m.first + "\"");
        f[id] = &m.second;
        present |= 1u << id;
    }
    if (f[F_OPCODE] == nullptr)
        return fail(path, "missing member \"opcode\"");
    if (!expect(*f[F_OPCODE], JSON_STRING, path.at("opcode")))
        return false;
    simple_op op = simple_op_named(f[F_OPCODE]->text);
    if (op == LAST_OP)
        return fail(path.at("opcode"), "unknown opcode \"" + f[F_OPCODE]->text + "\"");
    unsigned allowed = allowed_fields(op) | bit(F_OPCODE) | bit(F_TYPE);
    // The mask alone shows that something is wrong; the second walk only finds which member to
    // name, the first one in the order of the text. field_of cannot give -1 here, since the loop
    // above has already refused unknown names.
    if ((present & ~allowed) != 0)
        for (const auto &m : v.members)
            if ((allowed & (1u << field_of(m.first))) == 0)
                return fail(path, "unexpected member \"" + m.first + "\"");
    // Stands for an absent "type", the member the writer leaves out when an instruction has none.
    simple_type *t = simple_type_void;
    if (f[F_TYPE] != nullptr && !type(*f[F_TYPE], path.at("type"), &t))
        return false;
    if (t == nullptr)
        return fail(path, "missing member \"type\"");
    /* A field it cannot do without. */
    auto needed_field = [&](instr_field id) {
        if (f[id] == nullptr)
            fail(path, std::string("missing member \"") + field_names[id] + "\"");
        return f[id];
    };
    auto reg_field = [&](instr_field id, operand_need need, simple_reg **r) {
        return opt_reg(f[id], field_names[id], path, need, r);
    };
    // Made only once opcode, members and type have passed, so a failure above leaves the caller's
    // pointer null and nothing to free.
    simple_instr *s = new_instr(op, t);
    *out = s;   /* the caller frees it, whatever happens below */
    switch (simple_op_format(op)) {
    case BASE_FORM: {
        const base_operand_use &use = base_operands(op);
        // The chain stops at the first operand that fails, so the message is about that one.
        return reg_field(F_DST, use.dst, &s->u.base.dst) &&
               reg_field(F_SRC1, use.src1, &s->u.base.src1) &&
               reg_field(F_SRC2, use.src2, &s->u.base.src2);
    }
    case BJ_FORM:
        return reg_field(F_SRC, op == JMP_OP ? UNUSED : NEEDED, &s->u.bj.src) &&
               needed_field(F_TARGET) != nullptr &&
               sym_ref(*f[F_TARGET], path.at("target"), true, &s->u.bj.target);
    case LDC_FORM:
        // The width of the type decides how an integer constant is read, which is why the type has
        // to be settled before the operands.
        return reg_field(F_DST, OPTIONAL, &s->u.ldc.dst) && needed_field(F_VALUE) != nullptr &&
               immed(*f[F_VALUE], path.at("value"), t->len, &s->u.ldc.value);
    case CALL_FORM: {
        if (!reg_field(F_DST, OPTIONAL, &s->u.call.dst) ||
            !reg_field(F_PROC, NEEDED, &s->u.call.proc) || needed_field(F_ARGS) == nullptr ||
            !expect(*f[F_ARGS], JSON_ARRAY, path.at("args")))
            return false;
        const json_value *args = f[F_ARGS];
        jpath ap = path.at("args");
        s->u.call.nargs = (unsigned)args->items.size();
        // The trailing parentheses zero the array. If a later argument fails, the instruction
        // still holds nargs entries, the rest of them null, and can be released like a finished
        // one. At least one element is allocated, so args is not null even for a call without
        // arguments.
        s->u.call.args = new simple_reg *[s->u.call.nargs > 0 ? s->u.call.nargs : 1]();
        for (unsigned k = 0; k < s->u.call.nargs; k++)
            if (!reg_ref(args->items[k], ap.at((size_t)k), &s->u.call.args[k]))
                return false;
        return true;
    }
    case MBR_FORM: {
        // Kept as a long long so that the sum with the number of targets cannot overflow an int.
        // An offset of 2147483646 with two targets ends at 2147483647 and passes; a third target
        // is refused.
        long long lo;
        if (!reg_field(F_SRC, NEEDED, &s->u.mbr.src) || needed_field(F_OFFSET) == nullptr ||
            !integer(*f[F_OFFSET], path.at("offset"), INT_MIN, INT_MAX, &lo) ||
            needed_field(F_DEFLAB) == nullptr ||
            !sym_ref(*f[F_DEFLAB], path.at("deflab"), true, &s->u.mbr.deflab) ||
            needed_field(F_TARGETS) == nullptr ||
            !expect(*f[F_TARGETS], JSON_ARRAY, path.at("targets")))
            return false;
        const json_value *targets = f[F_TARGETS];
        s->u.mbr.offset = (int)lo;
        jpath tp = path.at("targets");
        s->u.mbr.ntargets = (unsigned)targets->items.size();
        // Zeroed before it is filled, for the same reason as the arguments of a call.
        s->u.mbr.targets = new simple_sym *[s->u.mbr.ntargets > 0 ? s->u.mbr.ntargets : 1]();
        for (unsigned k = 0; k < s->u.mbr.ntargets; k++)
            if (!sym_ref(targets->items[k], tp.at((size_t)k), true, &s->u.mbr.targets[k]))
                return false;
        /* The listing writes the last selector value as an int. */
        if (s->u.mbr.ntargets > 0 && lo + (long long)s->u.mbr.ntargets - 1 > INT_MAX)
            return fail(tp, "more targets than selector values above the offset");
        return true;
    }
    case LABEL_FORM:
        return needed_field(F_LAB) != nullptr &&
               sym_ref(*f[F_LAB], path.at("lab"), true, &s->u.label.lab);
    }
    return fail(path, "unknown format");
}

} // namespace

// On success *list is the new list, null when "instructions" is empty. On failure it is null and
// *error says where and why. Of what was built, only the instructions are freed here.
bool read_list_json(const char *text, size_t len, const char *proc_name, list_names &names,
                    const list_world &world, simple_instr **list, std::string *error)
{
    *list = nullptr;
    json_value root;
    if (!json_parse(text, len, &root, error))
        return false;
    json_reader r(names, world, error);
    const json_value *pv, *regs, *syms, *instrs;
    if (!r.expect(root, JSON_OBJECT, top) ||
        !r.only_members(root, top, {"procedure", "registers", "symbols", "instructions"}) ||
        (pv = r.needed(root, "procedure", top)) == nullptr ||
        !r.expect(*pv, JSON_STRING, top.at("procedure")))
        return false;
    // Guards against text for another procedure, whose registers and symbols would be looked up in
    // the wrong scope.
    if (pv->text != proc_name)
        return r.fail(top.at("procedure"), "\"" + pv->text +
                                               "\" is not the procedure given (\"" + proc_name +
                                               "\")");
    if ((regs = r.array(root, "registers")) == nullptr)
        return false;
    // The path is built inside the call because its middle record, the one for "registers", lives
    // only until the end of that expression.
    for (size_t k = 0; k < regs->items.size(); k++)
        if (!r.declare_reg(regs->items[k], top.at("registers").at(k)))
            return false;
    if ((syms = r.array(root, "symbols")) == nullptr)
        return false;
    for (size_t k = 0; k < syms->items.size(); k++)
        if (!r.declare_sym(syms->items[k], top.at("symbols").at(k)))
            return false;
    if ((instrs = r.array(root, "instructions")) == nullptr)
        return false;
    jpath ip = top.at("instructions");
    // A dummy first element on the stack, so that appending needs no special case for an empty
    // list.
    simple_instr head = {};
    simple_instr *tail = &head;
    for (size_t k = 0; k < instrs->items.size(); k++) {
        simple_instr *s = nullptr;
        bool ok = r.instr(instrs->items[k], ip.at(k), &s);
        // Linked in even when instr failed, so that a half-filled instruction is freed with the
        // others. It is null if the failure came before one was made.
        if (s != nullptr) {
            tail->next = s;
            s->prev = tail;
            tail = s;
        }
        if (!ok) {
            list_free(head.next);
            return false;
        }
    }
    *list = head.next;
    // The first instruction still points back at the dummy, which goes away when this function
    // returns.
    if (*list != nullptr)
        (*list)->prev = nullptr;
    return true;
}
