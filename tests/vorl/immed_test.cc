/* Tests of immediates: construction and the kind each constructor gives,
 * the conversions and their assertion texts, the accessor messages,
 * equality, the printed forms, the exact bytes of the record and the
 * canonicalisation on reading, records of every kind read back equal
 * (random values), and malformed records. */
#include "vorl/immed.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "code_fixture.h"

namespace {

using code_test::bytes;
using code_test::lit;
using code_test::printed;

// Checks immediates first as values in memory, then as records in a file. The value tests build
// tables of immediates inside each test body, after the library's string table exists, and compare
// kinds, conversions, accessors and printed text. The record tests add a scope of symbols and
// types; they write through an output stream and rebuild each immediate with the constructor that
// takes an input stream and a symbol table. That constructor consumes exactly one record, so
// records must be read back in the order and number in which they were written. Refusals are
// checked in child processes, because they end the program.
class ImmedValueTest : public ::testing::Test {
protected:
    void SetUp() override { code_test::ensure_library(); }
};

TEST_F(ImmedValueTest, ConstructorsChooseTheKind)
{
    // A null text means that only the kind is checked for that row, as for the plain string
    // "text", whose interning is checked after the loop.
    struct {
        immed value;
        immed_kinds kind;
        const char *text; /* the interned text of extended kinds */
    } cases[] = {
        {immed(), im_undef, nullptr},
        {immed(-5), im_int, nullptr},
        {immed(7L), im_int, nullptr},
        {immed(2147483647u), im_int, nullptr},
        {immed(2147483648u), im_extended_int, "2147483648"},
        {immed(4294967295ul), im_extended_int, "4294967295"},
        {immed(static_cast<unsigned long>(INT_MAX)), im_int, nullptr},
        /* A long beyond 32 bits cannot be an im_int on this host. */
        {immed(-5000000000L), im_extended_int, "-5000000000"},
        {immed("text"), im_string, nullptr},
        {immed(im_extended_int, "123456789012"), im_extended_int,
         "123456789012"},
        {immed(im_extended_float, "0.1"), im_extended_float, "0.1"},
        {immed(2.5), im_float, nullptr},
        {immed(static_cast<sym_node *>(nullptr), 4), im_undef, nullptr},
        {immed(static_cast<type_node *>(nullptr)), im_type, nullptr},
        {immed(operand()), im_op, nullptr},
        {immed(static_cast<instruction *>(nullptr)), im_instr, nullptr},
    };
    for (auto &c : cases) {
        // The kinds are character codes, so the cast makes a failure show a letter such as s or i
        // instead of a number.
        EXPECT_EQ(c.value.kind(), c.kind) << static_cast<char>(c.kind);
        if (c.text != nullptr) {
            EXPECT_STREQ(c.value.v.sval, c.text);
            // The comparison above looks at characters; this one looks at pointers and proves that
            // the text is the string table's own copy.
            EXPECT_EQ(c.value.v.sval, lexicon->enter(c.text)->sp);
        }
    }
    // INT_MAX is the last unsigned value held as im_int: 2147483647u keeps its value here, while
    // 2147483648u in the table has already become extended text.
    EXPECT_EQ(immed(2147483647u).integer(), INT_MAX);
    // A local array has an address the string table cannot share, so unequal pointers show that
    // the immediate does not keep the caller's buffer.
    char buffer[] = "copied";
    immed s(buffer);
    EXPECT_NE(s.string(), buffer);
    EXPECT_EQ(s.string(), lexicon->enter("copied")->sp);
    // A null symbol makes the immediate im_undef, yet symbol() must still answer null for it and
    // not stop the program, as it does for an integer.
    EXPECT_EQ(immed(static_cast<sym_node *>(nullptr), 4).symbol(), nullptr);
}

TEST_F(ImmedValueTest, KindTests)
{
    immed i(1), l(im_extended_int, "9999999999"), f(1.5),
        g(im_extended_float, "1.5"), s("s"), u;
    // The is_..._const tests accept both the native and the extended kind of a number, while
    // is_integer and is_ext_integer, like is_flt and is_ext_flt, exclude each other.
    EXPECT_TRUE(i.is_integer() && i.is_int_const() && !i.is_ext_integer());
    EXPECT_TRUE(l.is_ext_integer() && l.is_int_const() && !l.is_integer());
    EXPECT_TRUE(f.is_flt() && f.is_float_const() && !f.is_ext_flt());
    EXPECT_TRUE(g.is_ext_flt() && g.is_float_const() && !g.is_flt());
    EXPECT_TRUE(s.is_string() && !s.is_int_const() && !s.is_float_const());
    EXPECT_TRUE(u.is_error() && !u.is_symbol() && !u.is_type() &&
                !u.is_op() && !u.is_instr());
    EXPECT_TRUE(immed(operand()).is_op());
    EXPECT_TRUE(immed(static_cast<instruction *>(nullptr)).is_instr());
    EXPECT_TRUE(immed(static_cast<type_node *>(nullptr)).is_type());
}

TEST_F(ImmedValueTest, IntegerConversions)
{
    // The rows sit on both sides of each limit: 4294967295 fits unsigned and 4294967296 does not,
    // -2147483648 fits int and -2147483649 does not. Strings and floats never convert, even when
    // they spell or hold a whole number such as 12. The last two columns are placeholders where
    // the matching flag is FALSE.
    struct {
        immed value;
        boolean is_unsigned, is_long;
        unsigned as_unsigned; /* when is_unsigned */
        int as_long;          /* when is_long */
    } cases[] = {
        {immed(0), TRUE, TRUE, 0, 0},
        {immed(-1), FALSE, TRUE, 0, -1},
        {immed(INT_MAX), TRUE, TRUE, INT_MAX, INT_MAX},
        {immed(2147483648u), TRUE, FALSE, 2147483648u, 0},
        {immed(im_extended_int, "4294967295"), TRUE, FALSE, 4294967295u, 0},
        {immed(im_extended_int, "4294967296"), FALSE, FALSE, 0, 0},
        {immed(im_extended_int, "-2147483648"), FALSE, TRUE, 0, INT_MIN},
        {immed(im_extended_int, "-2147483649"), FALSE, FALSE, 0, 0},
        {immed(im_extended_int, "99999999999999999999999"), FALSE, FALSE, 0,
         0},
        {immed("12"), FALSE, FALSE, 0, 0},
        {immed(12.0), FALSE, FALSE, 0, 0},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(printed([&](FILE *fp) { c.value.print(fp); }));
        EXPECT_EQ(c.value.is_unsigned_int(), c.is_unsigned);
        // The same flag serves both predicates because the unsigned long conversion is held to the
        // 32-bit unsigned range too, even on a host whose long is wider.
        EXPECT_EQ(c.value.is_unsigned_long(), c.is_unsigned);
        EXPECT_EQ(c.value.is_long_int(), c.is_long);
        // The conversions assert on a value that does not fit, so they are called only where the
        // predicate promises success; otherwise one row would end the whole test program.
        if (c.is_unsigned) {
            EXPECT_EQ(c.value.unsigned_int(), c.as_unsigned);
            EXPECT_EQ(c.value.unsigned_long(), c.as_unsigned);
        }
        if (c.is_long) {
            EXPECT_EQ(c.value.long_int(), c.as_long);
        }
    }
}

TEST_F(ImmedValueTest, ConversionAndConstructorAssertions)
{
    // Two sizes of overflow reach different checks. The 23-digit number is too big even for a
    // 64-bit long and sets errno during parsing. 5000000000 parses there, but exceeds UINT_MAX
    // (4294967295), so unsigned_long stops at its range check; long_int reports the same value
    // through errno.
    immed huge(im_extended_int, "99999999999999999999999");
    immed beyond(im_extended_int, "5000000000");
    EXPECT_DEATH(immed(-1).unsigned_int(), lit("v.ival >= 0"));
    EXPECT_DEATH(immed(-1).unsigned_long(), lit("v.ival >= 0"));
    EXPECT_DEATH(huge.unsigned_int(), lit("errno == 0"));
    EXPECT_DEATH(beyond.unsigned_long(),
                 lit("unsigned_long_value <= (unsigned long)UINT_MAX"));
    EXPECT_DEATH(huge.long_int(), lit("errno == 0"));
    EXPECT_DEATH(beyond.long_int(), lit("errno == 0"));
    // Kinds with no integer reading end in an assertion on the constant FALSE, so the message
    // cannot name a broken condition.
    EXPECT_DEATH(immed("x").long_int(), "False expression: FALSE");
    EXPECT_DEATH(immed(1.0).unsigned_int(), "False expression: FALSE");
    EXPECT_DEATH(immed(static_cast<const char *>(nullptr)),
                 lit("s != NULL"));
    EXPECT_DEATH(immed(im_int, "1"),
                 lit("(this_kind == im_extended_int) || (this_kind == "
                     "im_extended_float)"));
    EXPECT_DEATH(immed(im_extended_int, nullptr), lit("value != NULL"));
}

TEST_F(ImmedValueTest, AccessorsRefuseOtherKinds)
{
    immed i(3), s("s"), u;
    EXPECT_EQ(i.integer(), 3);
    // The last letter of each message is the kind the immediate really has (s, i, u or f), not the
    // kind the accessor wanted.
    EXPECT_DEATH(s.integer(), lit("immed::integer - type is s"));
    EXPECT_DEATH(i.ext_integer(), lit("immed::ext_integer - type is i"));
    EXPECT_DEATH(i.string(), lit("immed::string - type is i"));
    EXPECT_DEATH(s.flt(), lit("immed::flt - type is s"));
    EXPECT_DEATH(i.ext_flt(), lit("immed::ext_flt - type is i"));
    EXPECT_DEATH(i.force_double(), lit("immed::force_double - type is i"));
    EXPECT_DEATH(i.symbol(), lit("immed::symbol - type is i"));
    EXPECT_DEATH(u.offset(), lit("immed::offset - type is u"));
    EXPECT_DEATH(u.addr(), lit("immed::addr - type is u"));
    EXPECT_DEATH(i.type(), lit("immed::type - type is i"));
    EXPECT_DEATH(i.op(), lit("immed::op - type is i"));
    EXPECT_DEATH(immed(1.0).instr(), lit("immed::instr - type is f"));
    // force_double takes both float kinds and parses the extended text. 2.5 and 0.25 are exact in
    // binary, so comparing with == is sound here.
    EXPECT_EQ(immed(2.5).force_double(), 2.5);
    EXPECT_EQ(immed(im_extended_float, "0.25").force_double(), 0.25);
}

TEST_F(ImmedValueTest, Equality)
{
    // Kind counts before value: 1 differs from 1.0, and the text 5 as a string differs from the
    // same text as an extended integer. An undefined immediate equals nothing, not even another
    // undefined one, so callers must test is_error instead. Doubles compare as numbers, which
    // makes 0.0 equal to -0.0.
    struct {
        immed a, b;
        bool equal;
    } cases[] = {
        {immed(), immed(), false},
        {immed("x"), immed("x"), true},
        {immed("x"), immed("y"), false},
        {immed(1), immed(1.0), false},
        {immed(1), immed(1), true},
        {immed(1), immed(2), false},
        {immed(0.5), immed(0.5), true},
        {immed(0.0), immed(-0.0), true},
        {immed(im_extended_int, "5"), immed(im_extended_int, "5"), true},
        {immed(im_extended_int, "5"), immed(im_extended_float, "5"), false},
        {immed(im_extended_float, "0.1"), immed(0.1), false},
        {immed("5"), immed(im_extended_int, "5"), false},
        {immed(operand()), immed(operand()), true},
        {immed(operand()), immed(), false},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(printed([&](FILE *fp) {
            c.a.print(fp);
            fputs(" vs ", fp);
            c.b.print(fp);
        }));
        EXPECT_EQ(c.a == c.b, c.equal);
        // Both operators are checked so that they stay exact opposites, including for the
        // undefined pair, where != must give true.
        EXPECT_EQ(c.a != c.b, !c.equal);
    }
}

TEST_F(ImmedValueTest, PrintedForms)
{
    // A null rawprint column means that both printers give the same text. They part only where a
    // string holds a quote or a backslash: print puts a backslash before it, rawprint copies it as
    // it is.
    struct {
        immed value;
        const char *print, *rawprint;
    } cases[] = {
        {immed(2.5), "2.500000000000000000e+00", nullptr},
        {immed(-3), "-3", nullptr},
        {immed(2147483648u), "2147483648", nullptr},
        {immed(im_extended_float, "1.5e400"), "1.5e400", nullptr},
        {immed("a\"b"), "\"a\\\"b\"", "\"a\"b\""},
        {immed("a\\b"), "\"a\\\\b\"", "\"a\\b\""},
        {immed(""), "\"\"", "\"\""},
        {immed(), "undef", nullptr},
    };
    for (auto &c : cases) {
        EXPECT_EQ(printed([&](FILE *fp) { c.value.print(fp); }), c.print);
        EXPECT_EQ(printed([&](FILE *fp) { c.value.rawprint(fp); }),
                  c.rawprint != nullptr ? c.rawprint : c.print);
    }
    immed broken("x");
    // The constructor asserts on a null string, so the pointer is cleared afterwards to reach the
    // printer's own check.
    broken.v.sval = nullptr;
    EXPECT_DEATH(printed([&](FILE *fp) { broken.print(fp); }),
                 "False expression: p\n");
}

TEST_F(ImmedValueTest, DecimalTexts)
{
    // Nineteen decimals after the leading digit give twenty significant digits. Seventeen are
    // enough to bring any double back bit for bit, so a float can travel through a record as text
    // without loss.
    EXPECT_STREQ(double_to_string(0.1), "1.0000000000000000555e-01");
    EXPECT_STREQ(double_to_string(-2.0), "-2.0000000000000000000e+00");
    EXPECT_EQ(double_to_string(0.1), lexicon->enter("1.0000000000000000555e-01")->sp);
    EXPECT_STREQ(int_to_string(INT_MIN), "-2147483648");
    EXPECT_STREQ(unsigned_to_string(UINT_MAX), "4294967295");
    EXPECT_STREQ(long_to_string(-7L), "-7");
    // 4294967296 is 2^32, one past the 32-bit range, and would come out as 0 if the value were
    // narrowed on the way.
    EXPECT_STREQ(unsigned_long_to_string(4294967296ul), "4294967296");
    EXPECT_EQ(int_to_string(42), lexicon->enter("42")->sp);
}

/* ------------------------------------------------------------------ */
/* Records                                                             */

class ImmedRecordTest : public code_test::scope_fixture {
protected:
    void SetUp() override
    {
        /* Writing an instruction immediate walks a tree list, which
         * pushes clues. */
        if (clue_stack == nullptr)
            init_error_handler();
        scope_fixture::SetUp();
    }
    /* Writes each immediate in turn and reads them back in turn. */
    std::vector<immed> round_trip(const std::vector<immed> &values)
    {
        {
            // The enclosing block ends the writer's life before the same path is opened for
            // reading.
            out_stream os(path.c_str());
            os.open();
            for (const immed &value : values)
                value.write(&os);
        }
        std::vector<immed> back;
        in_stream is(path.c_str());
        is.open();
        // The file holds no count of immediates, so the caller's vector supplies it. Nothing may
        // remain afterwards: a record read too short or too long would shift all later ones or
        // leave bytes behind.
        for (size_t k = 0; k < values.size(); k++)
            back.push_back(immed(&is, ps));
        EXPECT_EQ(is.remaining(), 0);
        return back;
    }
    // Reads a single immediate from handmade bytes. The stream belongs to this function, which
    // deletes it once the value is built; for a refused record the process ends inside the
    // constructor and the delete is not reached.
    immed read_one(const std::string &body)
    {
        in_stream *is = reader_for(body);
        immed value(is, ps);
        delete is;
        return value;
    }
    std::string cached_first(const char *text)
    {
        char *s = lexicon->enter(text)->sp;
        // The first use of a string in a flush region is written as -slot - 1 followed by the
        // text; a repeat is the bare slot. Slot 5 gives -6 and slot 0 gives -1. Without the extra
        // 1, a first use of slot 0 would look the same as a repeat of it.
        return bytes().i(-base_stream::hash(s) - 1).str(s).s;
    }
};

TEST_F(ImmedRecordTest, ExactBytesOfEachKind)
{
    char *ab = lexicon->enter("ab")->sp;
    // Each record is a tag byte and its payload: a symbol is its id and offset, a type is its id,
    // and an operand is the tag o followed by a whole nested record (p with offset 0 for a
    // variable, u for null). Both integer texts and number texts go through the string cache.
    // Native and extended floats share the tag f, so the reader must tell them apart by the text.
    struct {
        immed value;
        std::string record;
    } cases[] = {
        {immed(7), bytes().b('i').i(7).s},
        {immed(-1), bytes().b('i').i(-1).s},
        {immed(), "u"},
        {immed("ab"), "s" + cached_first("ab")},
        {immed(im_extended_int, "42"), "l" + cached_first("42")},
        {immed(0.1), "f" + cached_first("1.0000000000000000555e-01")},
        {immed(im_extended_float, "0.1"), "f" + cached_first("0.1")},
        {immed(v, 8), bytes().b('p').i(v->sym_id()).i(8).s},
        {immed(int_t), bytes().b('h').i(int_t->type_id()).s},
        {immed(operand(v)), bytes().b('o').b('p').i(v->sym_id()).i(0).s},
        {immed(operand()), "ou"},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(printed([&](FILE *fp) { c.value.print(fp); }));
        EXPECT_EQ(written([&](out_stream *os) { c.value.write(os); }),
                  c.record);
    }
    /* A string written twice in one flush region: the slot alone. */
    EXPECT_EQ(written([&](out_stream *os) {
                  immed(ab).write(os);
                  immed(ab).write(os);
              }),
              "s" + cached_first("ab") + bytes().b('s').i(base_stream::hash(ab)).s);
}

/* Float texts are kept by the double's bits for later writes: a value
 * written again, or one whose slot another took meanwhile, is still
 * written with its own text. */
TEST_F(ImmedRecordTest, RepeatedFloatsKeepTheirOwnText)
{
    // The first six values are hard for a cache that compares numbers: 0.0 and -0.0 are equal but
    // have different texts, and a NaN never equals itself. Comparing bits handles both. The 300
    // ordinary values that follow crowd the cache so that slots are taken over.
    std::vector<double> values = {0.0, -0.0, 1e-310, 1.0 / 0.0, -1.0 / 0.0, 0.0 / 0.0};
    for (int k = 0; k < 300; k++) values.push_back(k * 0.37 - 20.0);
    // The second pass writes each value again after all 306 have gone through, when its slot may
    // hold the text of another double.
    for (int pass = 0; pass < 2; pass++)
        for (double d : values) {
            SCOPED_TRACE(double_to_string(d));
            // Every write has an output of its own, so the string is expected in its first-use
            // form on both passes; only the float text cache lives on between them.
            EXPECT_EQ(written([&](out_stream *os) { immed(d).write(os); }),
                      "f" + cached_first(double_to_string(d)));
        }
}

TEST_F(ImmedRecordTest, ReadingCanonicalisesIntegersAndFloats)
{
    // A text becomes a native number only when that number would be written with the very same
    // text. 42 qualifies, but 042 would come back as 42 and so stays extended, as does 2147483648,
    // which no int holds. Likewise 0.1 stays extended, while the full-length form written for the
    // double 0.1 turns into im_float.
    std::vector<immed> back = round_trip({
        immed(im_extended_int, "42"),
        immed(im_extended_int, "042"),
        immed(im_extended_int, "-2147483648"),
        immed(im_extended_int, "2147483648"),
        immed(0.1),
        immed(im_extended_float, "0.1"),
        immed(im_extended_float, "1.0000000000000000555e-01"),
    });
    ASSERT_EQ(back.size(), 7u);
    EXPECT_EQ(back[0].kind(), im_int);
    EXPECT_EQ(back[0].integer(), 42);
    EXPECT_EQ(back[1].kind(), im_extended_int);
    EXPECT_STREQ(back[1].ext_integer(), "042");
    EXPECT_EQ(back[2].kind(), im_int);
    EXPECT_EQ(back[2].integer(), INT_MIN);
    EXPECT_EQ(back[3].kind(), im_extended_int);
    EXPECT_STREQ(back[3].ext_integer(), "2147483648");
    EXPECT_EQ(back[4].kind(), im_float);
    double tenth = 0.1, read_back = back[4].flt();
    // Comparing the bytes is stricter than ==, which would accept a zero of the wrong sign.
    EXPECT_EQ(memcmp(&tenth, &read_back, sizeof(double)), 0);
    EXPECT_EQ(back[5].kind(), im_extended_float);
    EXPECT_STREQ(back[5].ext_flt(), "0.1");
    EXPECT_EQ(back[6].kind(), im_float);
    EXPECT_EQ(back[6].flt(), 0.1);
}

TEST_F(ImmedRecordTest, WideIntegerFromAnEightByteWriter)
{
    /* Header of an 8-byte writer of the host's byte order, then two 'i'
     * records: 2^32 (too wide) and -2 (fits). */
    auto int8 = [](int64_t x) {
        std::string s(8, '\0');
        memcpy(&s[0], &x, 8);
        return s;
    };
    // The host's byte order is found by looking at the first byte of an int holding 1: it is 1 on
    // a little-endian machine and 0 on a big-endian one.
    int one = 1;
    bool big = *reinterpret_cast<char *>(&one) != 1;
    // The literals with embedded zero bytes are given explicit lengths, since a plain conversion
    // to std::string would stop at the first zero. Each 6 counts five characters and the
    // terminating zero, and two blanks fill the text up to the writer's eight-byte unit.
    std::string file = std::string(big ? "Pigs" : "sgiP") +
                       std::string("\0\0\0\x08", 4) + int8(6) +
                       std::string("1.1.1\0  ", 8) + int8(6) +
                       std::string("1.1.2\0  ", 8) + "i" + int8(4294967296LL) +
                       "i" + int8(-2);
    FILE *f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fwrite(file.data(), 1, file.size(), f);
    fclose(f);
    in_stream is(path.c_str());
    is.open();
    // Declarators in one declaration are initialised from left to right, so wide takes the first
    // record and small the second.
    immed wide(&is, ps), small(&is, ps);
    EXPECT_EQ(wide.kind(), im_extended_int);
    EXPECT_STREQ(wide.ext_integer(), "4294967296");
    EXPECT_EQ(wide.ext_integer(), lexicon->enter("4294967296")->sp);
    EXPECT_EQ(small.kind(), im_int);
    EXPECT_EQ(small.integer(), -2);
}

TEST_F(ImmedRecordTest, SymbolTypeAndOperandRecordsReadBack)
{
    // The file carries ids, which the symbol table given to the reader turns back into the
    // existing objects. That is why the checks below can compare pointers and not just names.
    std::vector<immed> back = round_trip({
        immed(v, 8),
        immed(pv, 0),
        immed(L, 3),
        immed(ptr_t),
        immed(operand(w)),
        immed(operand()),
    });
    ASSERT_EQ(back.size(), 6u);
    EXPECT_EQ(back[0].symbol(), v);
    EXPECT_EQ(back[0].offset(), 8u);
    EXPECT_EQ(back[1].symbol(), pv);
    EXPECT_EQ(back[2].symbol(), L);
    EXPECT_EQ(back[2].offset(), 3u);
    EXPECT_EQ(back[3].type(), ptr_t);
    ASSERT_EQ(back[4].kind(), im_op);
    EXPECT_TRUE(back[4].op() == operand(w));
    ASSERT_EQ(back[5].kind(), im_op);
    EXPECT_TRUE(back[5].op().is_null());
}

// A symbol's address keeps its offset apart from the symbol: through the
// data-only view, get_y / set_y, equality, lists, their clones and the
// constant of a load.
TEST_F(ImmedRecordTest, SymbolAddressesKeepTheirOffsetsThroughEveryCopy)
{
    immed a(v, 8);
    EXPECT_TRUE(a == immed(v, 8));
    EXPECT_FALSE(a == immed(v, 16));
    EXPECT_FALSE(a == immed(L, 8));
    immed viewed(static_cast<const immed_dataonly &>(a));
    EXPECT_TRUE(viewed == a);
    EXPECT_EQ(viewed.offset(), 8u);
    sym_addr_dataonly y = a.get_y();
    EXPECT_EQ(y.sym, v);
    EXPECT_EQ(y.off, 8u);
    a.set_y(sym_addr(L, 3));
    EXPECT_EQ(a.symbol(), L);
    EXPECT_EQ(a.offset(), 3u);
    EXPECT_TRUE(a == immed(sym_addr(L, 3)));
    EXPECT_TRUE(a.addr() == sym_addr(L, 3));

    // Two symbol addresses with different offsets stand around an integer, so a clone that dropped
    // an offset or shared one between entries would show.
    immed_list l(immed(v, 24), immed(7), immed(pv, 40));
    immed_list *copy = l.clone();
    EXPECT_EQ((*copy)[0].offset(), 24u);
    EXPECT_EQ((*copy)[2].symbol(), pv);
    EXPECT_EQ((*copy)[2].offset(), 40u);
    delete copy;
    in_ldc load(ptr_t, operand(), immed(v, 32));
    EXPECT_EQ(load.value().offset(), 32u);
    EXPECT_EQ(printed([&](FILE *fp) { load.value().print(fp); }),
              printed([&](FILE *fp) { sym_addr(v, 32).print(fp); }));
}

TEST_F(ImmedRecordTest, InstructionRecordsReadBackAsTheSameExpression)
{
    /* neg(cpy(v)) with w as destination: two instructions in the record. */
    in_rrr *sub = new in_rrr(io_cpy, int_t, operand(), operand(v));
    in_rrr *top = new in_rrr(io_neg, int_t, operand(w), operand(sub));
    in_ldc *c = new in_ldc(int_t, operand(), immed("seven"));
    // The list is there for ownership: it frees both expressions when deleted, while the vectors
    // of immediates only carry pointers to them. It must therefore live until the comparisons with
    // top and sub are done.
    immed_list *values = new immed_list(immed(top), immed(operand(c)));
    std::vector<immed> back = round_trip({values->head()->contents,
                                          values->tail()->contents});
    /* Writing leaves the expression as it was. */
    EXPECT_EQ(top->parent(), nullptr);
    EXPECT_TRUE(top->src_op(0) == operand(sub));
    ASSERT_EQ(back.size(), 2u);
    ASSERT_EQ(back[0].kind(), im_instr);
    instruction *r = back[0].instr();
    EXPECT_EQ(r->opcode(), io_neg);
    EXPECT_EQ(r->parent(), nullptr);
    EXPECT_TRUE(r->dst_op() == operand(w));
    operand s0 = r->src_op(0);
    ASSERT_TRUE(s0.is_instr());
    EXPECT_TRUE(s0.is_expr());
    EXPECT_EQ(s0.instr()->opcode(), io_cpy);
    EXPECT_TRUE(s0.instr()->src_op(0) == operand(v));

    ASSERT_EQ(back[1].kind(), im_op);
    ASSERT_TRUE(back[1].op().is_instr());
    instruction *rc = back[1].op().instr();
    ASSERT_EQ(rc->opcode(), io_ldc);
    EXPECT_TRUE(static_cast<in_ldc *>(rc)->value() == immed("seven"));

    /* The lists own the instructions of their immediates. */
    delete values;
    // Reading made new instructions, separate from those just deleted, so they need an owner of
    // their own to free them at the end of the test.
    immed_list owner(back[0], back[1]);
}

/* An instruction immediate whose expressions, through the instruction
 * immediates in the annotations of their deepest nodes, nest `levels`
 * times `height` levels (the innermost one `extra` more). */
static instruction *nested_expressions(type_node *t, char *note, int levels, int height,
                                       int extra)
{
    instruction *inner = nullptr;
    // Works from the innermost expression outwards. Each round makes a load constant, hangs the
    // previous expression on it as an annotation, and wraps it in h - 1 negations, giving h
    // levels. With levels 10, height 100 and extra 1 that is 101 + 9 * 100 = 1001 levels, but only
    // ten immediates inside one another.
    for (int l = 0; l < levels; l++) {
        instruction *top = new in_ldc(t, operand(), immed(l));
        if (inner != nullptr) top->append_annote(note, new immed_list(immed(inner)));
        int h = height + (l == 0 ? extra : 0);
        for (int k = 1; k < h; k++) top = new in_rrr(io_neg, t, operand(), operand(top));
        inner = top;
    }
    return inner;
}

TEST_F(ImmedRecordTest, NestedInstructionImmediatesAreLimitedOnlyWhereReadingRecurses)
{
    char *note = lexicon->enter("nesting_note")->sp;
    // The registry outlasts a single test, so the name is registered only when it is not there
    // yet.
    if (lookup_annote(note) == nullptr) register_annote(new annote_def(note, TRUE));
    /* Ten expressions of 100 levels, 1001 in all, read back as they were:
     * only reading an immediate inside another recurses. */
    immed whole(nested_expressions(int_t, note, 10, 100, 1));
    immed_list owner(whole);
    std::vector<immed> back = round_trip({whole});
    ASSERT_EQ(back.size(), 1u);
    immed_list back_owner(back[0]);
    EXPECT_EQ(printed([&](FILE *fp) { back[0].print(fp); }),
              printed([&](FILE *fp) { whole.print(fp); }));

    /* 201 immediates inside one another are refused on reading. */
    immed deep(nested_expressions(int_t, note, 201, 1, 0));
    immed_list deep_owner(deep);
    EXPECT_EXIT(round_trip({deep}), ::testing::ExitedWithCode(1),
                lit("instruction immediates nested more than 200 deep in file \"" + path +
                    "\""));
}

TEST_F(ImmedRecordTest, PoppedInstructionOutlivesItsList)
{
    in_ldc *c = new in_ldc(int_t, operand(), immed(5));
    immed_list *l = new immed_list(immed(c), immed(3));
    // pop hands over the instruction together with the immediate. Deleting the list afterwards
    // must leave c alive, and the test has to delete it itself.
    immed first = l->pop();
    delete l;
    EXPECT_EQ(first.instr(), c);
    EXPECT_TRUE(c->value() == immed(5));
    delete c;
}

TEST_F(ImmedRecordTest, CloningAList)
{
    in_ldc *c = new in_ldc(int_t, operand(), immed(5));
    immed_list original(immed(1), immed("s"), immed(v, 4));
    original.append(immed(int_t));
    original.append(immed(operand(w)));
    original.append(immed(c));

    /* Within the same scope: the same references, a copied instruction. */
    immed_list *copy = original.clone();
    ASSERT_EQ(copy->count(), 6);
    // Only the first five entries can be compared with the originals this way; the sixth must be a
    // different instruction with the same contents, because each list frees its own.
    for (int k = 0; k < 5; k++)
        EXPECT_TRUE((*copy)[k] == original[k]) << k;
    instruction *c2 = (*copy)[5].instr();
    EXPECT_NE(c2, c);
    EXPECT_EQ(c2->opcode(), io_ldc);
    EXPECT_TRUE(static_cast<in_ldc *>(c2)->value() == immed(5));
    delete copy;

    /* Into another procedure: the variables are replaced by copies made
     * there, everything else is kept. */
    proc_symtab *other = new proc_symtab("q");
    fs->add_child(other);
    // Given a target table, clone swaps v and w for new variables of the same names, both in the
    // symbol address and inside the operand. The offset 4 and the type stay as they were.
    immed_list *moved = original.clone(other);
    ASSERT_EQ(moved->count(), 6);
    EXPECT_TRUE((*moved)[0] == immed(1));
    EXPECT_TRUE((*moved)[1] == immed("s"));
    sym_node *v2 = (*moved)[2].symbol();
    EXPECT_NE(v2, v);
    EXPECT_STREQ(v2->name(), "v");
    EXPECT_EQ((*moved)[2].offset(), 4u);
    EXPECT_TRUE((*moved)[3] == immed(int_t));
    EXPECT_NE((*moved)[4].op().symbol(), w);
    EXPECT_STREQ((*moved)[4].op().symbol()->name(), "w");
    delete moved;

    /* In place: the same list comes back. */
    replacements r;
    // TRUE asks for the list itself to be changed instead of copied. No replacements were entered
    // in r, so even the instruction in the last entry must remain the same object.
    EXPECT_EQ(original.clone_helper(&r, TRUE), &original);
    EXPECT_EQ(original[5].instr(), c);
}

/* Random immediates of every kind that refers to no instruction, written
 * in one stream (so cached strings collide and repeat) and read back. */
TEST_F(ImmedRecordTest, RandomImmediatesRoundTrip)
{
    // The fixed seed gives the same generator sequence on every run, so a failing value can be
    // found again.
    std::mt19937_64 rng(20240601);
    std::vector<std::string> pool;
    for (int k = 0; k < 700; k++) {
        std::string s;
        // Lengths run from 0 to 11, so empty strings occur. The bytes run from 1 to 255, because a
        // zero byte would cut the string short when it is passed as a C string.
        int len = static_cast<int>(rng() % 12);
        for (int j = 0; j < len; j++)
            s.push_back(static_cast<char>(1 + rng() % 255));
        pool.push_back(s);
    }
    sym_node *syms[] = {v, w, pv, L, M};
    var_sym *vars[] = {v, w, pv};
    type_node *types[] = {int_t, ptr_t};
    std::vector<immed> values;
    for (int k = 0; k < 4000; k++) {
        switch (rng() % 9) {
        case 0:
            values.push_back(immed(static_cast<int>(rng())));
            break;
        case 1: {
            /* beyond 32 bits, so it stays extended */
            int64_t x = static_cast<int64_t>(rng());
            // A value in int range would be read back as im_int and fail the comparison. Adding
            // 2^40 moves it out: 5 becomes 1099511627781, and even INT_MIN ends far above INT_MAX.
            if (x >= INT_MIN && x <= INT_MAX)
                x += 1LL << 40;
            values.push_back(immed(im_extended_int, std::to_string(x).c_str()));
            break;
        }
        case 2:
            values.push_back(immed(pool[rng() % pool.size()].c_str()));
            break;
        case 3: {
            double d;
            // Random bits may form a NaN, which never equals itself and would fail the final
            // comparison even if it were read back correctly. Infinities and denormals are kept.
            do {
                uint64_t bits = rng();
                memcpy(&d, &bits, sizeof(d));
            } while (std::isnan(d));
            values.push_back(immed(d));
            break;
        }
        case 4: {
            char text[32];
            // Four plain decimals without an exponent never match the form written for a native
            // double, so the text stays im_extended_float on reading. The largest value, 99999 /
            // 7, gives 14285.5714 and fits the buffer easily.
            snprintf(text, sizeof(text), "%.4f", (rng() % 100000) / 7.0);
            values.push_back(immed(im_extended_float, text));
            break;
        }
        case 5:
            values.push_back(immed(syms[rng() % 5],
                                   static_cast<int>(rng() % 1000)));
            break;
        case 6:
            values.push_back(immed(types[rng() % 2]));
            break;
        case 7:
            values.push_back(rng() % 4 == 0 ? immed(operand())
                                            : immed(operand(vars[rng() % 3])));
            break;
        default:
            values.push_back(immed());
        }
    }
    std::vector<immed> back = round_trip(values);
    ASSERT_EQ(back.size(), values.size());
    for (size_t k = 0; k < values.size(); k++) {
        SCOPED_TRACE(printed([&](FILE *fp) { values[k].print(fp); }));
        // An undefined immediate is unequal to every other, so its return can only be checked by
        // kind.
        if (values[k].is_error()) {
            EXPECT_TRUE(back[k].is_error());
        } else {
            EXPECT_TRUE(back[k] == values[k]);
        }
    }
}

TEST_F(ImmedRecordTest, MalformedRecords)
{
    // Bad file contents end the program with status 1 and a message naming the file, whereas a
    // broken internal condition fails an assertion; the two macros keep these outcomes apart.
    EXPECT_EXIT(read_one("z"), ::testing::ExitedWithCode(1),
                lit("unknown immediate tag byte 0x7a in file \"" + path +
                    "\""));
    // The byte must print as two hex digits: where char is signed, 0xff is -1 and would come out
    // as ffffffff if it were widened with its sign.
    EXPECT_EXIT(read_one(std::string(1, '\xff')), ::testing::ExitedWithCode(1),
                lit("unknown immediate tag byte 0xff"));
    EXPECT_DEATH(read_one("g"), "False expression: FALSE");
    // An operand may hold only a symbol, an instruction or nothing, so both an integer and another
    // operand are refused. The run of 100000 tags must fail at the second one; recursing once per
    // tag could use up the stack before any message appeared.
    for (const std::string &op_of : {bytes().b('o').b('i').i(3).s, std::string(100000, 'o')})
        EXPECT_EXIT(read_one(op_of), ::testing::ExitedWithCode(1),
                    lit("immed::immed - illegal kind in op in file \"" + path + "\""));
    // L has a valid symbol id, so the lookup succeeds, and it is the check for a variable that
    // stops it from becoming an operand.
    EXPECT_DEATH(read_one(bytes().b('o').b('p').i(L->sym_id()).i(0).s),
                 lit("temp_sym->is_var()"));
    // The tag promises an integer, but the file ends right after it, so the failure comes from the
    // stream's read and not from the tag check.
    EXPECT_EXIT(read_one("i"), ::testing::ExitedWithCode(1),
                lit("Unable to read from file \"" + path + "\""));
}

} // namespace
