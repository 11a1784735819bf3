// The JSON form of a list: every format written and read back to the very
// same records, constants bit for bit, new registers and labels made
// through the world, and each refusal of the reader and the parser with the
// path or position it names.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "simple/json_value.h"
#include "simple/list_fixture.h"

namespace {

// Writes instruction lists as JSON and reads them back, checking that the result refers to the
// same registers, types, labels and symbols. A test fills the fixture's list, builds list_names
// from it, writes the text with json and passes text and names to read_list_json, along with a
// list_world that supplies what the names lack. The list read is released with free_all. Other
// tests pin the messages of the reader, which name a path in the document, and those of json_parse
// beneath it, which name a line and column.
class JsonForm : public HandList {};

TEST_F(JsonForm, EveryFormatReadsBackToTheSameRecords)
{
    // The list must be filled before list_names is built, since the names are collected from it.
    every_format();
    list_names names(list);
    std::string text = json(list, names);
    // Two pointer types of one text: the untyped pointer is the plain text.
    EXPECT_NE(text.find("{\"opcode\": \"ldc\", \"type\": \"a.64#1\", \"dst\": \"t3\", "
                        "\"value\": {\"symbol\": \"g\", \"offset\": -8}}"),
              std::string::npos)
        << text;
    // The value needs more than 32 bits; cut to 32 it would read 591751049. This ldc has no
    // destination, so the "dst" member is left out.
    EXPECT_NE(text.find("{\"opcode\": \"ldc\", \"type\": \"s.64\", \"value\": {\"int\": 4886718345}}"),
              std::string::npos);
    // A temporary has no "var" member, while the pseudo register below carries the name of its
    // variable.
    EXPECT_NE(text.find("{\"kind\": \"temp\", \"number\": 4, \"type\": \"a.64\"}"),
              std::string::npos);
    EXPECT_NE(text.find("{\"kind\": \"pseudo\", \"number\": 1, \"type\": \"s.32\", \"var\": \"x\"}"),
              std::string::npos);

    simple_instr *back = nullptr;
    std::string error;
    // The reader gets the length explicitly and the names of the original list, which lead it back
    // to the existing records. The test must stop on failure because back is followed below.
    ASSERT_TRUE(read_list_json(text.data(), text.size(), "p", names, list_world(), &back, &error))
        << error;
    // Equal text shows only that both lists print alike; the pointer comparisons that follow show
    // that they share their records.
    EXPECT_EQ(json(back, names), text);
    // The same records, not look-alikes.
    simple_instr *s = back, *o = list;
    // Both lists are walked in step, and the check after the loop requires them to end together,
    // so a missing or extra instruction is caught.
    for (; s != nullptr && o != nullptr; s = s->next, o = o->next) {
        EXPECT_EQ(s->opcode, o->opcode);
        EXPECT_EQ(s->type, o->type);
        if (s->opcode == ADD_OP) {
            EXPECT_TRUE(s->u.base.dst == &r1 && s->u.base.src2 == &t2);
        }
        // The target count is tested first, so an mbr with another number of targets is not
        // indexed as if it had two.
        if (s->opcode == MBR_OP && s->u.mbr.ntargets == 2) {
            EXPECT_TRUE(s->u.mbr.targets[0] == &l2 && s->u.mbr.deflab == &l1);
        }
        if (s->opcode == LDC_OP && s->u.ldc.value.format == IMMED_SYMBOL) {
            EXPECT_EQ(s->u.ldc.value.u.s.symbol, &g);
        }
    }
    EXPECT_TRUE(s == nullptr && o == nullptr);
    // The head of the list read must have no predecessor, like any list head.
    EXPECT_EQ(back->prev, nullptr);
    free_all(back);
}

TEST_F(JsonForm, FloatConstantsKeepTheirBits)
{
    // Covers the edges of a double: negative zero, the smallest subnormal, the largest finite
    // value, both infinities and a NaN of each sign, besides fractions with no exact binary form.
    const double values[] = {0.1, -0.0, 4.9e-324, 1.7976931348623157e308, 1.0 / 3,
                             HUGE_VAL, -HUGE_VAL, NAN, -NAN};
    // One ldc per value in array order, so the loop after reading can match them by position.
    for (double d : values) {
        simple_instr *s = add(LDC_OP, &f64);
        s->u.ldc.dst = &t5;
        s->u.ldc.value.format = IMMED_FLOAT;
        s->u.ldc.value.u.fval = d;
    }
    list_names names(list);
    std::string text = json(list, names);
    simple_instr *back = nullptr;
    std::string error;
    ASSERT_TRUE(read_list_json(text.data(), text.size(), "p", names, list_world(), &back, &error))
        << error;
    simple_instr *s = back;
    for (double d : values) {
        ASSERT_NE(s, nullptr);
        double got = s->u.ldc.value.u.fval;
        // A NaN is compared by sign only, as its remaining bits are not checked. The others are
        // compared byte by byte, because == would accept 0.0 for -0.0.
        if (std::isnan(d))
            EXPECT_TRUE(std::isnan(got) && std::signbit(got) == std::signbit(d));
        else
            EXPECT_EQ(memcmp(&got, &d, sizeof d), 0) << exact_double_text(d);
        s = s->next;
    }
    EXPECT_NE(text.find("{\"float\": 0.1}"), std::string::npos);
    EXPECT_NE(text.find("{\"float\": -0.0}"), std::string::npos);   // not the integer -0
    // JSON numbers have no infinity, so it is written as a string.
    EXPECT_NE(text.find("{\"float\": \"-inf\"}"), std::string::npos);
    free_all(back);
}

// A constant of a 64-bit type keeps its whole value; one of 32 bits keeps
// the 32-bit reading of its bits.
TEST_F(JsonForm, IntegerConstantsKeepTheirWidth)
{
    // The lowest 64-bit value is written as a subtraction because 9223372036854775808 does not fit
    // a long as a literal.
    const struct {
        simple_type *t;
        long value;
    } cases[] = {{&ptr, 4886718345L}, {&ptr, -1L}, {&ptr, -9223372036854775807L - 1},
                 {&s32, -1L}, {&s32, 2147483647L}};
    for (const auto &c : cases) {
        simple_instr *s = add(LDC_OP, c.t);
        s->u.ldc.dst = &t4;
        s->u.ldc.value.format = IMMED_INT;
        s->u.ldc.value.u.ival = c.value;
    }
    list_names names(list);
    std::string text = json(list, names);
    EXPECT_NE(text.find("{\"int\": 4886718345}"), std::string::npos) << text;
    simple_instr *back = nullptr;
    std::string error;
    ASSERT_TRUE(read_list_json(text.data(), text.size(), "p", names, list_world(), &back, &error))
        << error;
    simple_instr *s = back;
    for (const auto &c : cases) {
        ASSERT_NE(s, nullptr);
        // The value must come back sign-extended: -1 of type s.32 is again -1, not 4294967295.
        EXPECT_EQ(s->u.ldc.value.u.ival, c.value);
        s = s->next;
    }
    free_all(back);
}

TEST_F(JsonForm, NumbersNotGivenBecomeNewRegistersAndLabels)
{
    every_format();
    list_names names(list);
    // This world records its requests: asked holds the type and kind of each new register, and
    // labels_made counts the labels.
    list_world world = counting_world();
    // Symbols are looked up by name and kind together, and a null result means there is no such
    // symbol.
    world.find_symbol = [&](const std::string &name, sym_kind k) -> simple_sym * {
        return name == "printf" && k == PROC_SYM ? &printf_sym : nullptr;
    };
    // r1 is already in names and needs no type here, while t99 and r50 are new and must give one.
    std::string text = R"({"procedure": "p",
      "registers": [{"kind": "temp", "number": 99, "type": "f.64"},
                    {"kind": "pseudo", "number": 1},
                    {"kind": "pseudo", "number": 50, "type": "s.32"}],
      "symbols": [{"name": "Lnew", "kind": "label"}, {"name": "printf", "kind": "proc"}],
      "instructions": [
        {"opcode": "ldc", "type": "a.64", "dst": "r50", "value": {"symbol": "printf"}},
        {"opcode": "cvt", "type": "f.64", "dst": "t99", "src1": "r1"},
        {"opcode": "lab", "lab": "Lnew"}]})";
    simple_instr *back = nullptr;
    std::string error;
    ASSERT_TRUE(read_list_json(text.data(), text.size(), "p", names, world, &back, &error))
        << error;
    // Two requests for three declarations: r1 was found, not made. They come in the order of the
    // "registers" array, so t99 is made[0] and r50 is made[1].
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_TRUE(asked[0].first == &f64 && asked[0].second == TEMP_REG);
    EXPECT_TRUE(asked[1].first == &s32 && asked[1].second == PSEUDO_REG);
    EXPECT_EQ(labels_made, 1);
    // The ldc writes r50, the second register made, even though it is the first instruction.
    EXPECT_EQ(back->u.ldc.dst, &made[1]);
    EXPECT_EQ(back->u.ldc.value.u.s.symbol, &printf_sym);
    // A symbol value without an "offset" member has offset 0.
    EXPECT_EQ(back->u.ldc.value.u.s.offset, 0);
    EXPECT_EQ(back->type, &ptr);
    EXPECT_TRUE(back->next->u.base.dst == &made[0] && back->next->u.base.src1 == &r1);
    EXPECT_EQ(back->next->next->u.label.lab, &new_lab);
    EXPECT_EQ(back->next->next->type, &v0);   // no "type": void
    free_all(back);
}

// What the reader refuses, with the path it names. Each text is the
// skeleton below with its instructions (or its other parts) replaced.
struct refusal {
    // The registers and symbols fragments begin with a comma because each follows an entry already
    // in the skeleton. The error is the whole message, compared exactly.
    const char *registers, *symbols, *instructions, *error;
};

// The skeleton declares r1 and L1 at index 0, so an added entry is named registers[1] or
// symbols[1]. The limits are tried one step outside: an s.32 constant may be given signed or
// unsigned, up to 4294967295, so 4294967296 is refused. In the mbr with offset 2147483647 the
// first target uses up the last selector value and leaves none for the second.
const refusal refusals[] = {
    {"", "", R"({"opcode": "frob"})", "instructions[0].opcode: unknown opcode \"frob\""},
    {"", "", R"({"type": "s.32"})", "instructions[0]: missing member \"opcode\""},
    {"", "", R"({"opcode": "add", "type": "s.32", "dst": "r1", "src1": "r1"})",
     "instructions[0]: missing member \"src2\""},
    {"", "", R"({"opcode": "neg", "type": "s.32", "src1": "r1", "src2": "r1"})",
     "instructions[0]: unexpected member \"src2\""},
    {"", "", R"({"opcode": "jmp", "src": "r1", "target": "L1"})",
     "instructions[0]: unexpected member \"src\""},
    {"", "", R"({"opcode": "cpy", "type": "s.32", "dst": "t9", "src1": "r1"})",
     "instructions[0].dst: register t9 is not declared in \"registers\""},
    {"", "", R"({"opcode": "cpy", "type": "s.32", "dst": "x1", "src1": "r1"})",
     "instructions[0].dst: \"x1\" is not a register (such as \"r1\" or \"t2\")"},
    {"", "", R"({"opcode": "cpy", "type": "s.32", "dst": "r99999999999", "src1": "r1"})",
     "instructions[0].dst: \"r99999999999\" is not a register (such as \"r1\" or \"t2\")"},
    {"", "", R"({"opcode": "cpy", "type": "s.32", "dst": 1, "src1": "r1"})",
     "instructions[0].dst: expected a string, found a number"},
    {"", "", R"({"opcode": "cpy", "type": "s.16", "dst": "r1", "src1": "r1"})",
     "instructions[0].type: unknown type \"s.16\""},
    {"", "", R"({"opcode": "cpy", "type": "a.64#7", "dst": "r1", "src1": "r1"})",
     "instructions[0].type: unknown type \"a.64#7\""},
    {"", "", R"({"opcode": "cpy", "type": "int", "dst": "r1", "src1": "r1"})",
     "instructions[0].type: \"int\" is not a type (such as \"s.32\" or \"a.64#2\")"},
    {"", "", R"({"opcode": "ldc", "type": "s.32", "dst": "r1", "value": {"int": 4294967296}})",
     "instructions[0].value.int: expected an integer from -2147483648 to 4294967295, found 4294967296"},
    {"", "", R"({"opcode": "ldc", "type": "u.64", "value": {"int": 18446744073709551616}})",
     "instructions[0].value.int: expected an integer from -9223372036854775808 to 18446744073709551615, found 18446744073709551616"},
    {"", "", R"({"opcode": "ldc", "type": "s.32", "dst": "r1", "value": {"int": 1.5}})",
     "instructions[0].value.int: expected an integer from -2147483648 to 4294967295, found 1.5"},
    {"", "", R"({"opcode": "ldc", "type": "s.32", "value": {"int": 1, "float": 1}})",
     "instructions[0].value: expected exactly one of \"int\", \"float\" and \"symbol\""},
    {"", "", R"({"opcode": "ldc", "type": "f.64", "value": {"float": "lots"}})",
     "instructions[0].value.float: expected a number, \"inf\", \"-inf\" or \"nan\""},
    {"", "", R"({"opcode": "ldc", "type": "a.64", "value": {"symbol": "y"}})",
     "instructions[0].value.symbol: symbol \"y\" is not declared in \"symbols\""},
    {"", "", R"({"opcode": "btru", "src": "r1", "target": "x"})",
     "instructions[0].target: label \"x\" is not declared in \"symbols\""},
    {"", "", R"({"opcode": "call", "type": "v.0", "proc": "r1", "args": ["r1", "t2"]})",
     "instructions[0].args[1]: register t2 is not declared in \"registers\""},
    {"", "", R"({"opcode": "mbr", "src": "r1", "offset": 2147483647, "deflab": "L1", "targets": ["L1", "L1"]})",
     "instructions[0].targets: more targets than selector values above the offset"},
    {"", "", R"({"opcode": "mbr", "src": "r1", "deflab": "L1", "targets": []})",
     "instructions[0]: missing member \"offset\""},
    {"", "", R"(["lab"])", "instructions[0]: expected an object, found an array"},
    {R"(,{"kind": "temp", "number": 9})", "", "",
     "registers[1]: new register t9 needs a \"type\""},
    {R"(,{"kind": "pseudo", "number": 1})", "", "", "registers[1]: register r1 declared twice"},
    {R"(,{"kind": "machine", "number": 1, "type": "s.32"})", "", "",
     "registers[1]: machine register m1 does not exist"},
    {R"(,{"kind": "temp", "number": 2, "type": "f.64"})", "", "",
     "registers[1].type: register t2 has type \"s.32\", not \"f.64\""},
    {R"(,{"kind": "temp", "number": 0, "type": "s.32"})", "", "",
     "registers[1].number: expected an integer from 1 to 2147483647, found 0"},
    {R"(,{"kind": "tmp", "number": 3})", "", "",
     "registers[1].kind: unknown kind \"tmp\" (expected \"pseudo\", \"temp\" or \"machine\")"},
    {R"(,{"kind": "temp", "number": 3, "colour": "red"})", "", "",
     "registers[1]: unexpected member \"colour\""},
    {"", R"(,{"name": "nowhere", "kind": "var"})", "",
     "symbols[1]: no var \"nowhere\" in this procedure's scope"},
    {"", R"(,{"name": "g", "kind": "var", "type": "s.32"})", "",
     "symbols[1].type: \"g\" has type \"r.64\", not \"s.32\""},
    {"", R"(,{"name": "L1", "kind": "label"})", "", "symbols[1]: symbol \"L1\" declared twice"},
};

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one from the fixture.
class JsonRefusal : public JsonForm, public ::testing::WithParamInterface<refusal> {};

TEST_P(JsonRefusal, NamesThePath)
{
    // The full list is needed although its text is not used: names takes from it the registers,
    // types and symbols that the messages compare against, such as t2 being "s.32".
    every_format();
    list_names names(list);
    const refusal &c = GetParam();
    std::string text = std::string(R"({"procedure": "p", "registers": [{"kind": "pseudo", "number": 1})") +
                       c.registers + R"(], "symbols": [{"name": "L1", "kind": "label"})" +
                       c.symbols + R"(], "instructions": [)" + c.instructions + "]}";
    // read_error gives "(read)" for a text that is accepted, so a refusal that stops happening
    // fails here too.
    EXPECT_EQ(read_error(text, names), c.error);
}

// With no name function the tests are numbered by row, so a row inserted in the middle renumbers
// those after it.
INSTANTIATE_TEST_SUITE_P(Cases, JsonRefusal, ::testing::ValuesIn(refusals));

TEST_F(JsonForm, TheDocumentItself)
{
    every_format();
    list_names names(list);
    // Faults in the document's shape name a path, "(top)" being the outermost object. The last
    // text is not valid JSON, so it fails in the parser and gives a line and column instead.
    const std::pair<const char *, const char *> cases[] = {
        {"[]", "(top): expected an object, found an array"},
        {R"({"procedure": "q", "registers": [], "symbols": [], "instructions": []})",
         "procedure: \"q\" is not the procedure given (\"p\")"},
        {R"({"procedure": "p", "symbols": [], "instructions": []})",
         "(top): missing member \"registers\""},
        {R"({"procedure": "p", "registers": {}, "symbols": [], "instructions": []})",
         "registers: expected an array, found an object"},
        {R"({"procedure": "p", "registers": [], "symbols": [], "instructions": [], "x": 1})",
         "(top): unexpected member \"x\""},
        {"{\"procedure\": \"p\",\n \"registers\": [}", "line 2, column 16: expected a value"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(read_error(c.first, names), c.second) << c.first;
    // An empty list reads as no instruction at all.
    EXPECT_EQ(read_error(R"({"procedure": "p", "registers": [], "symbols": [], "instructions": []})",
                         names),
              "(read)");
}

TEST(JsonParse, RefusesWithLineAndColumn)
{
    // Lines and columns count from 1, and columns count characters, not bytes: the two-byte letter
    // in one row takes one column, which puts the x at 7. A repeated member is reported where its
    // second name starts. Arrays may nest 64 deep; the 65th bracket is refused on the spot, so a
    // million of them give the same message as 65. A null message marks a text that must parse.
    const std::pair<std::string, const char *> cases[] = {
        {"", "line 1, column 1: expected a value"},
        {"{\"a\": 1,}", "line 1, column 9: expected a member name in quotes"},
        {"{\"a\": 1, \"a\": 2}", "line 1, column 10: member \"a\" given twice"},
        {"[1 2]", "line 1, column 4: expected ',' or ']' in array"},
        {"\"abc", "line 1, column 5: unterminated string"},
        {"\"a\tb\"", "line 1, column 3: control character in string"},
        {"\"\\x\"", "line 1, column 3: unknown escape in string"},
        {"\"\\ud800\"", "line 1, column 8: unpaired high surrogate in \\u escape"},
        {"\"\\u12g4\"", "line 1, column 6: expected four hexadecimal digits after \\u"},
        {"-", "line 1, column 2: expected a digit"},
        {"01", "line 1, column 2: text after the end of the value"},
        {"1.", "line 1, column 3: expected a digit after the decimal point"},
        {"1e+", "line 1, column 4: expected a digit in the exponent"},
        {"tru", "line 1, column 1: expected a value"},
        {"[\"\xc3\xa9\", x]", "line 1, column 7: expected a value"},
        {"{}\n\n  }", "line 3, column 3: text after the end of the value"},
        {std::string(64, '[') + std::string(64, ']'), nullptr},
        {std::string(65, '['), "line 1, column 65: nesting too deep"},
        {std::string(1000000, '['), "line 1, column 65: nesting too deep"},
    };
    // Each text is parsed into a fresh value, so nothing carries over from the row before.
    for (const auto &c : cases) {
        json_value v;
        std::string error;
        bool ok = json_parse(c.first.data(), c.first.size(), &v, &error);
        // An accepted text is compared as "(parsed)", which makes a missing refusal visible. Only
        // the first 20 characters are shown on failure, since one text is a million long.
        if (c.second == nullptr)
            EXPECT_TRUE(ok) << error;
        else
            EXPECT_EQ(ok ? "(parsed)" : error, c.second) << c.first.substr(0, 20);
    }
}

TEST(JsonParse, DecodesStringsAndKeepsNumbersAsWritten)
{
    const char text[] = R"({"s": "a\"\\\/\n\u00e9\ud83d\ude00", "n": -12.5e3, "t": true, "z": null})";
    json_value v;
    std::string error;
    // The size leaves out the terminating null, which is not part of the text.
    ASSERT_TRUE(json_parse(text, sizeof text - 1, &v, &error)) << error;
    EXPECT_EQ(v.member("s")->text, "a\"\\/\n\xc3\xa9\xf0\x9f\x98\x80");
    EXPECT_EQ(v.member("n")->kind, JSON_NUMBER);
    // A number keeps its spelling, so no digits are lost before the caller decides how to convert
    // it.
    EXPECT_EQ(v.member("n")->text, "-12.5e3");
    EXPECT_TRUE(v.member("t")->truth);
    EXPECT_EQ(v.member("z")->kind, JSON_NULL);
    // An absent member gives a null pointer, unlike "z", which is present and holds a JSON null.
    EXPECT_EQ(v.member("q"), nullptr);
    std::string back;
    json_append_string(back, "a\"\\\n\x01", 5);
    EXPECT_EQ(back, "\"a\\\"\\\\\\n\\u0001\"");
}

} // namespace

namespace {

// Text from another program can be anything: every cut and every one-byte
// change of a good text is read or refused with a message, never a crash
// (the sanitized build checks the memory side).
TEST_F(JsonForm, DamagedTextIsReadOrRefused)
{
    every_format();
    list_names names(list);
    std::string good = json(list, names);
    // A changed digit can turn a known register number into a new one, so the world has to answer
    // requests for new registers.
    list_world world = counting_world();
    // The lambda fixes the procedure, names and world, so that only the text varies between calls.
    // Its result tells whether the text was read.
    auto counts = read_damaged(good, "\"}9", [&](const std::string &text, simple_instr **back,
                                                  std::string *error) {
        return read_list_json(text.data(), text.size(), "p", names, world, back, error);
    });
    EXPECT_GT(counts.first, 0u);
    EXPECT_GT(counts.second, good.size());
}

} // namespace
