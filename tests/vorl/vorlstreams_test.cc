/* Tests of the binary streams: the exact bytes of the header and of the
 * primitive encodings, files from writers of the other byte order and of
 * other int widths (built here byte by byte), closing and reopening, the
 * version checks, and malformed files, which must end in an error line
 * naming the problem rather than a crash. */
#include "vorl/vorlstreams.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "vorl/stringtable.h"

namespace {

// Unsigned elements let a stored 0xFF compare equal to the literal 0xFF; plain char may be signed
// and would hold it as -1.
typedef std::vector<unsigned char> bytes;

// Tests reuse one name for several cases (pad, width, probe, badhdr), so each case overwrites the
// file of the case before it. Two tests that run at the same time must not share a name.
std::string tmp_path(const std::string &name)
{
    return std::string(VORL_TEST_TMP) + "/streams_" + name;
}

bool host_big_endian()
{
    int one = 1;
    // The first byte in memory of the int 1 is 1 when the low byte comes first and 0 when the high
    // byte does.
    return *reinterpret_cast<char *>(&one) != 1;
}

// A file that cannot be opened gives an empty result, the same as an empty file. Callers that
// index from byte 32 therefore check the size first.
bytes file_bytes(const std::string &path)
{
    bytes b;
    FILE *f = fopen(path.c_str(), "rb");
    if (f == nullptr)
        return b;
    // The result of fgetc has to stay an int until it is tested: as a char, a data byte 0xFF could
    // be taken for EOF and cut the file short.
    int c;
    while ((c = fgetc(f)) != EOF)
        b.push_back(static_cast<unsigned char>(c));
    fclose(f);
    return b;
}

// Opening with "wb" truncates, so nothing of an earlier case's file is left. A failed ASSERT here
// returns only from this helper; the test that called it goes on, with the failure recorded.
void put_file(const std::string &path, const bytes &b)
{
    FILE *f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // An empty vector may hand out a null data pointer, so nothing is written for it. The file
    // itself still exists with length 0, which the empty-content probe case needs.
    if (!b.empty()) {
        ASSERT_EQ(fwrite(b.data(), 1, b.size(), f), b.size());
    }
    fclose(f);
}

/* Escapes a literal message for the death-test regular expression. */
std::string re(const std::string &s)
{
    std::string r;
    for (char c : s) {
        // Each character with a meaning in a regular expression gets a backslash: "1.1.3;" becomes
        // "1\.1\.3;", so the dots match only dots.
        if (strchr("\\^$.|?*+()[]{}", c) != nullptr)
            r += '\\';
        r += c;
    }
    return r;
}

/* Builds a file as a writer with the given int width and byte order
 * would have written it. */
struct file_builder {
    unsigned width;
    bool big;
    bytes b;

    file_builder(unsigned w, bool big_endian) : width(w), big(big_endian) {}

    file_builder &raw(const std::string &s)
    {
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
    file_builder &raw(const bytes &more)
    {
        b.insert(b.end(), more.begin(), more.end());
        return *this;
    }
    /* The low `width` bytes of v (sign-extended beyond 64 bits). */
    file_builder &integer(int64_t v)
    {
        bytes le;
        // A shift by 64 bits or more is undefined, so from byte 8 on the sign supplies the value:
        // 0xFF for a negative v, 0x00 otherwise. Only the 16-byte cases get that far.
        for (unsigned i = 0; i < width; i++)
            le.push_back(i < 8 ? static_cast<unsigned char>(
                                     static_cast<uint64_t>(v) >> (8 * i))
                               : (v < 0 ? 0xFF : 0x00));
        if (big)
            b.insert(b.end(), le.rbegin(), le.rend());
        else
            b.insert(b.end(), le.begin(), le.end());
        return *this;
    }
    // Layout of a string record: an int holding the length with the terminating NUL counted, the
    // text, the NUL, then spaces up to a multiple of the width. With width 4, "1.1.1" stores 6,
    // takes 6 bytes and 2 spaces, and so fills 4 + 8 = 12 bytes.
    file_builder &string(const std::string &s)
    {
        integer(static_cast<int64_t>(s.size()) + 1);
        raw(s);
        b.push_back(0);
        // The outer modulo covers text that already ends on a word boundary: "abc" plus its NUL is
        // 4 bytes, and (4 - 0) % 4 gives no padding where 4 - 0 would add a whole word.
        for (size_t pad = (width - (s.size() + 1) % width) % width; pad > 0;
             pad--)
            b.push_back(' ');
        return *this;
    }
    /* The current-format header: magic, width field, both versions. */
    file_builder &header(const std::string &series = "1.1.1",
                         const std::string &writer = "1.1.2")
    {
        // The magic alone tells the byte order: its four letters appear reversed when the writer
        // stores the low byte first.
        raw(big ? "Pigs" : "sgiP");
        // The width field has the same byte sequence for both orders, with the width in its last
        // byte, since a reader needs the width before it can read any int. With width 4 the header
        // is 4 + 4 + 12 + 12 = 32 bytes, the offset used throughout these tests.
        b.insert(b.end(), {0, 0, 0, static_cast<unsigned char>(width)});
        string(series);
        string(writer);
        return *this;
    }
};

// The tests share one global string table, created by the first test that finds none and kept for
// the later ones.
class StreamTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (lexicon == nullptr)
            lexicon = new string_table();
    }
    // Returns the table's own copy of the text. Tests compare it with the result of read_cached
    // using EXPECT_EQ, which on char pointers compares addresses, so equal text at another address
    // would fail.
    char *intern(const char *s) { return lexicon->enter(s)->sp; }
};

// The bytes of an int as this machine stores it, which is what a stream writes; the copy assumes a
// 4-byte int.
bytes host_int(int i)
{
    bytes b(4);
    memcpy(b.data(), &i, 4);
    return b;
}

// Joins the parts in order. A braced part such as {0} is a list of byte values, so it adds one
// zero byte and does not mean a vector of length 0.
bytes cat(std::initializer_list<bytes> parts)
{
    bytes r;
    for (const bytes &p : parts)
        r.insert(r.end(), p.begin(), p.end());
    return r;
}

bytes text(const std::string &s)
{
    return bytes(s.begin(), s.end());
}

TEST_F(StreamTest, HeaderIsExactly32BytesInHostOrder)
{
    // The stream lives in an inner block so that it is destroyed, and its buffered bytes are in
    // the file, before the file is read back. Most tests here that write through a stream rely on
    // the same arrangement.
    std::string path = tmp_path("header");
    {
        out_stream os(path.c_str());
        os.open();
    }
    // 6 is the length of "1.1.1" with its NUL; two spaces then fill the second word, so each
    // version takes 12 bytes.
    bytes version_1 = cat({host_int(6), text("1.1.1"), {0, ' ', ' '}});
    bytes version_2 = cat({host_int(6), text("1.1.2"), {0, ' ', ' '}});
    bytes expected = cat({text(host_big_endian() ? "Pigs" : "sgiP"),
                          {0, 0, 0, 4}, version_1, version_2});
    ASSERT_EQ(expected.size(), 32u);
    EXPECT_EQ(file_bytes(path), expected);
    EXPECT_EQ(check_for_vorl_file(path.c_str()), VF_VORL_FILE);
}

TEST_F(StreamTest, StringsArePaddedToWholeWords)
{
    // The tail lists what follows the length word. "ab" with its NUL is 3 bytes and gets one
    // space; "abc" fills its word exactly and gets none; "abcd" needs 5 bytes and is padded to 8.
    struct {
        const char *s;
        bytes tail; /* after the length word */
    } cases[] = {
        {"", {0, ' ', ' ', ' '}},
        {"ab", {'a', 'b', 0, ' '}},
        {"abc", {'a', 'b', 'c', 0}},
        {"abcd", {'a', 'b', 'c', 'd', 0, ' ', ' ', ' '}},
    };
    for (auto &c : cases) {
        std::string path = tmp_path("pad");
        {
            out_stream os(path.c_str());
            os.open();
            os.write_string(c.s);
        }
        bytes b = file_bytes(path);
        ASSERT_GE(b.size(), 32u);
        bytes body(b.begin() + 32, b.end());
        EXPECT_EQ(body, cat({host_int(static_cast<int>(strlen(c.s)) + 1),
                             c.tail}))
            << "string \"" << c.s << "\"";
        in_stream is(path.c_str());
        is.open();
        char *back = is.read_string();
        EXPECT_STREQ(back, c.s);
        // The array returned by read_string belongs to the caller, unlike the pointer from
        // read_cached, which is the string table's.
        delete[] back;
        // Nothing remains only if read_string also skipped the padding; otherwise the next field
        // would be read from the wrong place.
        EXPECT_EQ(is.remaining(), 0);
    }
}

TEST_F(StreamTest, CachedStringsBeforeAndAfterAFlush)
{
    char *s = intern("cached text");
    char *t = intern("other");
    // The hash is the slot number in the cache, from 0 to 508. The first write of a string stores
    // -h - 1 followed by the text, and a repeat stores just h. The extra 1 keeps slot 0 distinct:
    // it is defined by -1 and used by 0.
    int h = base_stream::hash(s);
    ASSERT_GE(h, 0);
    ASSERT_LT(h, 509);
    std::string path = tmp_path("cached");
    {
        out_stream os(path.c_str());
        os.open();
        // The first call writes the definition and the second only the slot number. After the
        // flush the slot no longer counts as defined, so the third call writes the text again.
        os.write_cached(s);
        os.write_cached(s);
        os.flush_cache();
        os.write_cached(s);
        os.write_cached(t);
    }
    // "cached text" with its NUL is 12 bytes, a whole number of words, so no padding follows. A
    // definition is thus 4 + 4 + 12 = 20 bytes.
    bytes full = cat({host_int(-h - 1), host_int(12), text("cached text"),
                      {0}});
    bytes b = file_bytes(path);
    ASSERT_GE(b.size(), 32u);
    // Only the records for s are compared: 20 + 4 + 20 = 44 bytes. The record for t follows them,
    // and its slot is left to the reading half of the test.
    bytes expected = cat({full, host_int(h), full});
    ASSERT_GE(b.size(), 32 + expected.size());
    EXPECT_EQ(bytes(b.begin() + 32, b.begin() + 32 + expected.size()),
              expected);

    in_stream is(path.c_str());
    is.open();
    EXPECT_EQ(is.read_cached(), s);
    EXPECT_EQ(is.read_cached(), s);
    // The reader flushes at the same point of the sequence as the writer did. The next record is a
    // full definition, which fills the slot again.
    is.flush_cache();
    EXPECT_EQ(is.read_cached(), s);
    EXPECT_EQ(is.read_cached(), t);
}

TEST_F(StreamTest, ReaderTakesSlotsFromTheFileAndInternsNewStrings)
{
    /* A later string stored in a slot replaces the earlier one. */
    file_builder f(4, host_big_endian());
    // The slot comes from the number in the file, not from hashing the text: -1 defines slot 0
    // whatever the hash of "first" may be. Likewise -509 defines slot 508, the last one, which the
    // final 508 then uses.
    f.header().integer(-1).string("first").integer(0);
    f.integer(-1).string("second").integer(0).integer(-509).string("last");
    f.integer(508);
    std::string path = tmp_path("slots");
    put_file(path, f.b);
    in_stream is(path.c_str());
    is.open();
    char *first = is.read_cached();
    EXPECT_EQ(first, intern("first"));
    EXPECT_EQ(is.read_cached(), first);
    EXPECT_EQ(is.read_cached(), intern("second"));
    EXPECT_EQ(is.read_cached(), intern("second"));
    EXPECT_EQ(is.read_cached(), intern("last"));
    EXPECT_EQ(is.read_cached(), intern("last"));
}

TEST_F(StreamTest, PrimitivesRoundTrip)
{
    std::string path = tmp_path("roundtrip");
    // The two limits and -1 exercise the sign, while 0x12345678 has four different bytes, so any
    // mix-up of their order shows.
    const int ints[] = {INT_MIN, -1, 0, 1, 0x12345678, INT_MAX};
    {
        out_stream os(path.c_str());
        os.open();
        for (int i : ints)
            os.write_int(i);
        // A byte of all ones must come back as data and not be mistaken for the end of the file.
        os.write_byte('\xff');
        os.write_chunk("xyz", 3);
        os.write_string("tail");
    }
    in_stream is(path.c_str());
    is.open();
    EXPECT_FALSE(is.swapped());
    EXPECT_EQ(is.writer_int_size(), 4u);
    for (int i : ints)
        EXPECT_EQ(is.read_int(), i);
    EXPECT_EQ(is.read_byte(), '\xff');
    char chunk[3];
    is.read_chunk(chunk, 3);
    EXPECT_EQ(memcmp(chunk, "xyz", 3), 0);
    char *tail = is.read_string();
    EXPECT_STREQ(tail, "tail");
    delete[] tail;
}

TEST_F(StreamTest, OtherByteOrderIsReadWithEveryIntReversed)
{
    // The builder takes the order opposite to the host's, so the reader must reverse the lengths
    // and the slot number as well as the plain ints. The text bytes keep their order. The -3
    // defines slot 2.
    file_builder f(4, !host_big_endian());
    f.header().integer(-2).integer(0x01020304).integer(-3).string("text");
    f.string("after");
    std::string path = tmp_path("swapped");
    put_file(path, f.b);
    in_stream is(path.c_str());
    is.open();
    EXPECT_TRUE(is.swapped());
    EXPECT_EQ(is.read_int(), -2);
    EXPECT_EQ(is.read_int(), 0x01020304);
    EXPECT_EQ(is.read_cached(), intern("text"));
    char *after = is.read_string();
    EXPECT_STREQ(after, "after");
    delete[] after;
}

/* Values from writers whose ints are 2 or 8 bytes wide, in both orders. */
TEST_F(StreamTest, NarrowAndWideWritersWithSignExtensionAndOverflow)
{
    // A value fits when sign-extending its low 32 bits gives it back. 0x80000000 does not: its low
    // half reads as INT_MIN, while the stored value is 2147483648. INT64_MAX has 32 one bits at
    // the bottom, hence -1. With width 2 the top bit of the two bytes is the sign, so 0x8000 is
    // -32768.
    struct {
        unsigned width;
        int64_t stored;
        int expected;         /* the low 32 bits, sign-extended */
        const char *decimal;  /* null when it fits */
    } cases[] = {
        {2, 0xFFFE, -2, nullptr},
        {2, 0x7FFF, 32767, nullptr},
        {2, 0x8000, -32768, nullptr},
        {8, -2, -2, nullptr},
        {8, INT_MIN, INT_MIN, nullptr},
        {8, 0x80000000LL, INT_MIN, "2147483648"},
        {8, 0x100000000LL, 0, "4294967296"},
        {8, -0x100000000LL, 0, "-4294967296"},
        {8, INT64_MIN, 0, "-9223372036854775808"},
        {8, INT64_MAX, -1, "9223372036854775807"},
        {16, -1, -1, nullptr},
        {16, 0x1000000000LL, 0, "68719476736"},
    };
    for (bool big : {false, true}) {
        for (auto &c : cases) {
            SCOPED_TRACE(testing::Message() << "width " << c.width << " value "
                                            << c.stored << " big " << big);
            file_builder f(c.width, big);
            // The string between the two copies of the value shows that the first read consumed
            // exactly the writer's width, and the second copy is kept for the read without a
            // decimal pointer.
            f.header().integer(c.stored).string("s").integer(c.stored);
            std::string path = tmp_path("width");
            put_file(path, f.b);
            in_stream is(path.c_str());
            is.open();
            EXPECT_EQ(is.writer_int_size(), c.width);
            boolean overflow = FALSE;
            char *decimal = nullptr;
            EXPECT_EQ(is.read_int(&overflow, &decimal), c.expected);
            EXPECT_EQ(overflow, c.decimal != nullptr);
            if (c.decimal != nullptr) {
                ASSERT_NE(decimal, nullptr);
                EXPECT_STREQ(decimal, c.decimal);
            } else {
                EXPECT_EQ(decimal, nullptr);
            }
            char *s = is.read_string();
            EXPECT_STREQ(s, "s");
            delete[] s;
            /* The flag is only ever raised; the decimal text is optional. */
            overflow = TRUE;
            EXPECT_EQ(is.read_int(&overflow), c.expected);
            EXPECT_TRUE(overflow);
            EXPECT_EQ(is.remaining(), 0);
        }
    }
}

TEST_F(StreamTest, OversizedIntWithoutOverflowFlagIsFatal)
{
    file_builder f(8, host_big_endian());
    // The low 32 bits of this value are all zero, so without the fatal error a caller that passes
    // no flag would get a plausible 0.
    f.header().integer(0x100000000LL);
    std::string path = tmp_path("oversized");
    put_file(path, f.b);
    EXPECT_EXIT(
        {
            in_stream is(path.c_str());
            is.open();
            is.read_int();
        },
        ::testing::ExitedWithCode(1), re("overflow reading int"));
}

TEST_F(StreamTest, OldFormWithoutWidthFieldHasVersionsAtByte4)
{
    for (bool big : {false, true}) {
        file_builder f(4, big);
        // The lower-case first letter marks the form without a width field. The first version
        // string follows the magic directly, and its ints are 4 bytes wide.
        f.raw(big ? "pigs" : "sgip").string("1.1.1").string("1.1.2");
        f.integer(77);
        // Confirms the layout the test depends on: the length 6 occupies bytes 4 to 7, with its
        // low byte last for a big-endian writer and first for the other.
        ASSERT_EQ(f.b[big ? 7 : 4], 6);
        std::string path = tmp_path("pigs");
        put_file(path, f.b);
        EXPECT_EQ(check_for_vorl_file(path.c_str()), VF_VORL_FILE);
        in_stream is(path.c_str());
        is.open();
        EXPECT_EQ(is.swapped(), big != host_big_endian());
        EXPECT_EQ(is.read_int(), 77);
    }
}

TEST_F(StreamTest, MultiGroupWidthFieldIsBuiltMostSignificantFirst)
{
    /* 01 00 00 00, 00 00 00 08: width 0 * 256 + 8. */
    file_builder f(8, host_big_endian());
    f.raw(host_big_endian() ? "Pigs" : "sgiP");
    // The first byte of a group tells whether another follows (1) or this is the last (0); the
    // last byte is one base-256 digit of the width. This field stays most significant first
    // whatever order the magic announces.
    f.raw(bytes{1, 0, 0, 0, 0, 0, 0, 8});
    f.string("1.1.1").string("1.1.2").integer(-5);
    std::string path = tmp_path("groups");
    put_file(path, f.b);
    in_stream is(path.c_str());
    is.open();
    EXPECT_EQ(is.writer_int_size(), 8u);
    EXPECT_EQ(is.read_int(), -5);
}

TEST_F(StreamTest, CloseAndReopenContinueAtTheSavedPosition)
{
    std::string path = tmp_path("reopen");
    {
        out_stream os(path.c_str());
        os.open();
        os.write_int(1);
        os.close();
        EXPECT_FALSE(os.is_open());
        // A closed stream reports position 0, but the real position is kept for the next open.
        EXPECT_EQ(os.getpos(), 0);
        os.open();
        os.write_int(2);
        os.close();
        os.open();
        os.write_int(3);
    }
    bytes b = file_bytes(path);
    // The total of 32 + 12 shows that reopening neither truncates the file nor writes a second
    // header; the three ints simply follow one another.
    EXPECT_EQ(b.size(), 32u + 12u);
    EXPECT_EQ(bytes(b.begin() + 32, b.end()),
              cat({host_int(1), host_int(2), host_int(3)}));

    /* A reopened reader keeps the byte order and width of the header. */
    file_builder f(2, !host_big_endian());
    // With width 2 each version string takes 2 + 6 bytes, so the header is 24 bytes and the
    // position after the first int is 26. If reopening lost the byte order, 300 (0x012C) would
    // come back as 0x2C01, which is 11265.
    f.header().integer(-2).integer(300).integer(-300);
    std::string path2 = tmp_path("reopen2");
    put_file(path2, f.b);
    in_stream is(path2.c_str());
    is.open();
    EXPECT_EQ(is.read_int(), -2);
    long at = is.getpos();
    is.close();
    is.open();
    EXPECT_EQ(is.getpos(), at);
    EXPECT_EQ(is.read_int(), 300);
    is.close();
    is.open();
    EXPECT_EQ(is.read_int(), -300);
}

/* Fields of every kind laid across several buffers' worth of file, a chunk
 * larger than a buffer, and writes and reads that seek back into bytes
 * already passed to the file and into bytes still held: the file must be
 * exactly the fields in order, and every position the one counted here. */
TEST_F(StreamTest, FieldsAcrossBufferBoundariesAndSeeksBack)
{
    std::string path = tmp_path("buffers");
    const size_t big_size = base_stream::buffer_size + 7;
    std::string big(big_size, 'x');
    for (size_t i = 0; i < big_size; i++)
        big[i] = static_cast<char>('a' + i % 26);

    bytes expected;
    std::vector<long> int_at;    /* offset of the i-th int */
    long early = 0, patched_end = 0;
    {
        out_stream os(path.c_str());
        os.open();
        // Opening leaves the header in the buffer, so the file on disk is still empty here.
        expected = file_bytes(path); /* nothing passed on yet */
        EXPECT_TRUE(expected.empty());
        long at = 32;
        for (int i = 0; at < 3 * (long)base_stream::buffer_size; i++) {
            int_at.push_back(at);
            os.write_int(i);
            os.write_byte(static_cast<char>(i));
            std::string s(i % 11, 'q');
            os.write_string(s.c_str());
            // One round adds 4 for the int, 1 for the byte, 4 for the length word and the padded
            // text. Padding depends on the length of the string, not on the file offset, so the
            // single byte leaves later ints unaligned: the first ones lie at 32, 45, 58 and 71.
            at += 4 + 1 + 4 + (long)(s.size() + 1 + (4 - (s.size() + 1) % 4) % 4);
            ASSERT_EQ(os.getpos(), at) << "after field " << i;
            if (i == 40) {
                os.write_chunk(big.data(), big.size());
                at += (long)big.size();
                ASSERT_EQ(os.getpos(), at);
            }
        }
        patched_end = os.getpos();
        early = int_at[3];                 /* long since passed on */
        // The overwrite replaces four bytes in place. The neighbouring fields must survive, which
        // the reading loop below checks one by one.
        os.setpos(early);
        os.write_int(-7);
        EXPECT_EQ(os.getpos(), early + 4);
        os.setpos(int_at.back());          /* still in the buffer */
        os.write_int(-8);
        // The position has to return to the end before the next write; otherwise 99 would land on
        // the fields that follow the last int of the loop. Only this int makes the file longer, by
        // 4 bytes.
        os.setpos(patched_end);
        os.write_int(99);
    }
    bytes b = file_bytes(path);
    ASSERT_EQ((long)b.size(), patched_end + 4);

    in_stream is(path.c_str());
    is.open();
    for (size_t i = 0; i < int_at.size(); i++) {
        ASSERT_EQ(is.getpos(), int_at[i]);
        // Each int equals its index except the two that were overwritten: number 3 and the last.
        int want = i == 3 ? -7 : i + 1 == int_at.size() ? -8 : (int)i;
        ASSERT_EQ(is.read_int(), want) << "int " << i;
        // The index is narrowed to char in the same way as when it was written, so the comparison
        // holds after it passes the range of a char.
        ASSERT_EQ(is.read_byte(), static_cast<char>(i));
        char *s = is.read_string();
        EXPECT_EQ(std::string(s), std::string(i % 11, 'q'));
        delete[] s;
        if (i == 40) {
            std::string got(big_size, '\0');
            is.read_chunk(&got[0], big_size);
            ASSERT_EQ(got, big);
        }
    }
    EXPECT_EQ(is.read_int(), 99);
    EXPECT_EQ(is.remaining(), 0);
    /* Back to an int read long ago, then to one still read ahead. */
    is.setpos(early);
    EXPECT_EQ(is.read_int(), -7);
    is.setpos(int_at[4]);
    EXPECT_EQ(is.read_int(), 4);
    is.setpos(patched_end);
    EXPECT_EQ(is.read_int(), 99);
}

/* Bytes written but still buffered reach the file when an error line ends
 * the program, as stdio's buffers always did at exit. */
TEST_F(StreamTest, BufferedBytesReachTheFileWhenAnErrorEndsTheProgram)
{
    std::string path = tmp_path("exit_flush");
    // The statement runs in a child process, but the file it writes stays behind for the parent to
    // inspect. Ending through exit does not destroy local objects, so the destructor of os cannot
    // be what writes the header and the 42.
    EXPECT_EXIT(
        {
            out_stream os(path.c_str());
            os.open();
            os.write_int(42);
            error_line(1, nullptr, "stopped here");
        },
        ::testing::ExitedWithCode(1), "stopped here");
    bytes b = file_bytes(path);
    ASSERT_EQ(b.size(), 36u);
    EXPECT_EQ(bytes(b.begin() + 32, b.end()), host_int(42));
}

/* A caller that abandons streams after an error jump (the fuzz harness)
 * has their files closed and buffers freed at once; the exit pass then
 * writes nothing through them (it would have written the header and 42). */
TEST_F(StreamTest, AbandonedStreamsAreNotPassedOnAtExit)
{
    std::string path = tmp_path("abandoned");
    std::string in_path = tmp_path("abandoned_in");
    {
        out_stream os(in_path.c_str());
        os.open();
        os.write_int(7);
        os.close();
    }
    // Both streams are open when they are abandoned, one with unwritten output and one for input.
    // The child then exits normally with status 0, which gives the exit pass its chance to run.
    EXPECT_EXIT(
        {
            out_stream *os = new out_stream(path.c_str());
            in_stream *is = new in_stream(in_path.c_str());
            os->open();
            os->write_int(42);
            is->open();
            base_stream::abandon_open_streams();
            exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(file_bytes(path).size(), 0u);
}

/* A pipe has no offset: a record that would store one is refused with the
 * position the system gives (-1), not a count of bytes written. */
TEST_F(StreamTest, OffsetOfAPipeIsRefused)
{
    EXPECT_EXIT(
        {
            int ends[2];
            if (pipe(ends) != 0) exit(2);
            std::string name = "/dev/fd/" + std::to_string(ends[1]);
            out_stream os(name.c_str());
            os.open();
            os.int_pos();
            exit(0);
        },
        ::testing::ExitedWithCode(1), re("offset -1 does not fit"));
}

/* An offset that a record stores must fit the writer's int; the seeks
 * leave a sparse file, nothing of 2 GiB is written. */
TEST_F(StreamTest, OffsetsBeyondTheWritersIntAreRefused)
{
    std::string path = tmp_path("offsets");
    EXPECT_EXIT(
        {
            out_stream os(path.c_str());
            os.open();
            if (os.int_pos() != 32) exit(2);
            os.setpos(INT_MAX);
            if (os.int_pos() != INT_MAX) exit(2);
            os.setpos((long)INT_MAX + 1);
            os.int_pos();
            exit(0);
        },
        ::testing::ExitedWithCode(1),
        re("File \"" + path + "\" is too big: offset 2147483648 does not fit the "
           "writer's 4-byte int"));
}

TEST_F(StreamTest, CompareVersionStrings)
{
    // Fields compare as numbers, so 1.2 comes before 1.10. When one text is the beginning of the
    // other, as with 1.1 and 1.1.2, the result is 0, and so it is where a field is not a number,
    // as with 1a and 1b.
    struct {
        const char *a, *b;
        int expected;
    } cases[] = {
        {"1.1.2", "1.1.1", 1},  {"1.1.1", "1.1.2", -1}, {"1.1.1", "1.1.1", 0},
        {"1.2", "1.10", -1},    {"1.10", "1.2", 1},     {"1.1", "1.1.2", 0},
        {"1.1.2", "1.1", 0},    {"1a", "1b", 0},        {"1.1.2", "1.1.10", -1},
        {"2.0", "10.0", -1},    {"19", "21", -1},       {"21", "19", 1},
        {"", "", 0},            {"1.1.1", "x", 0},
    };
    for (auto &c : cases)
        EXPECT_EQ(compare_ver_strings(c.a, c.b), c.expected)
            << c.a << " vs " << c.b;
    /* A very long version text is compared without deep recursion. */
    std::string a, b;
    // Both texts share 200000 fields and differ only in the last, so the comparison has to go
    // through all of them before it can answer.
    for (int i = 0; i < 200000; i++) {
        a += "1.";
        b += "1.";
    }
    a += "3";
    b += "2";
    EXPECT_EQ(compare_ver_strings(a.c_str(), b.c_str()), 1);
}

TEST_F(StreamTest, ConvertToDecimal)
{
    struct {
        bytes big_endian;
        const char *expected;
    } cases[] = {
        {{0x00, 0x00, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00}, "2147483648"},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, "-1"},
        {{0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
         "9223372036854775807"},
        {{0x80, 0x00}, "-32768"},
        {{0x00, 0x00, 0x00}, "0"},
        {{0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
         "4722366482869645213696"},
    };
    for (auto &c : cases) {
        int size = static_cast<int>(c.big_endian.size());
        // A byte adds at most three decimal digits, and the other two places are for a minus sign
        // and the NUL. The one-byte value -128 would need all 5.
        std::vector<char> target(size * 3 + 2, 'x');
        const char *be = reinterpret_cast<const char *>(c.big_endian.data());
        convert_to_decimal(target.data(), be, size, TRUE);
        EXPECT_STREQ(target.data(), c.expected);
        // The same number with its bytes reversed, converted with the flag cleared, must give the
        // same text. The 10-byte case is 2 to the power 72, beyond any 64-bit type.
        bytes le(c.big_endian.rbegin(), c.big_endian.rend());
        convert_to_decimal(target.data(),
                           reinterpret_cast<const char *>(le.data()), size,
                           FALSE);
        EXPECT_STREQ(target.data(), c.expected);
    }
}

TEST_F(StreamTest, LeudsArithmetic)
{
    // Digits are stored lowest first, in place in the caller's buffer, which must have room for
    // the result to grow. 1010 therefore reads "0101", while 101 looks the same both ways.
    char buf[16] = "99";      /* 99 */
    add_leuds(buf, "2");      /* 101 */
    EXPECT_STREQ(buf, "101");
    mul_leuds(buf, 10);       /* 1010 */
    EXPECT_STREQ(buf, "0101");
    char zero[8] = "";
    mul_leuds(zero, 8);
    EXPECT_STREQ(zero, "");
    char nine[8] = "9";
    // A multiplier of 20 and a character that is not a digit are refused by assertions. The calls
    // run in child processes, so the buffers here keep their contents.
    EXPECT_DEATH(mul_leuds(nine, 20), "Assertion failure");
    EXPECT_DEATH(add_leuds(buf, "1x"), "Assertion failure");
}

TEST_F(StreamTest, CheckForVorlFile)
{
    std::string missing = tmp_path("does/not/exist");
    EXPECT_EQ(check_for_vorl_file(missing.c_str()), VF_CANT_OPEN);
    struct {
        bytes content;
        vorl_check_result expected;
    } cases[] = {
        {text("Pig"), VF_NOT_VORL},       {text(""), VF_NOT_VORL},
        {text("vorl...."), VF_NOT_VORL},  {text("lrov...."), VF_NOT_VORL},
        {text("Pigs"), VF_VORL_FILE},     {text("sgiP"), VF_VORL_FILE},
        {text("pigs"), VF_VORL_FILE},     {text("sgip"), VF_VORL_FILE},
        {text("Pigx"), VF_NOT_VORL},
    };
    for (auto &c : cases) {
        std::string path = tmp_path("probe");
        put_file(path, c.content);
        EXPECT_EQ(check_for_vorl_file(path.c_str()), c.expected)
            << std::string(c.content.begin(), c.content.end());
    }
}

/* Each malformed header ends the program with status 1 and this message. */
TEST_F(StreamTest, BadHeadersAreFatal)
{
    bool big = host_big_endian();
    std::string magic = big ? "Pigs" : "sgiP";
    // The width cases follow from the base-256 digits. Digits 2 and 0 give 2 * 256 + 0 = 512. In
    // the overflow case 1, 0, 0, 0, 0 reaches 16777216 after four groups, and the fifth would make
    // it 4294967296, more than 32 bits hold.
    struct {
        const char *what;
        bytes content;
        std::string message;
    } cases[] = {
        {"unknown magic", text("abcd0000"),
         "File \"" + tmp_path("badhdr") + "\" is not a VORL file"},
        {"old format", text("vorl0000"),
         "is in the oldvorl file format;.*this pass uses the newvorl format\\."
         ".*The file must go through the ``newvorl''.*pass before this pass "
         "may be used\\."},
        {"group starts with 2", cat({text(magic), {2, 0, 0, 4}}),
         "corrupted header"},
        {"second byte set", cat({text(magic), {0, 1, 0, 4}}),
         "corrupted header"},
        {"third byte set", cat({text(magic), {0, 0, 1, 4}}),
         "corrupted header"},
        {"width overflow",
         cat({text(magic), {1, 0, 0, 1}, {1, 0, 0, 0}, {1, 0, 0, 0},
              {1, 0, 0, 0}, {0, 0, 0, 0}}),
         "overflow reading size of int for writer"},
        {"width zero", cat({text(magic), {0, 0, 0, 0}}),
         "corrupted header in file \"" + tmp_path("badhdr") +
             "\": int width 0 is not usable"},
        {"width too large", cat({text(magic), {1, 0, 0, 2}, {0, 0, 0, 0}}),
         "int width 512 is not usable"},
        {"truncated", text(magic.substr(0, 2)),
         "Unable to read from file \"" + tmp_path("badhdr") +
             "\" - unexpected end of file"},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = tmp_path("badhdr");
        put_file(path, c.content);
        std::string rx = c.message;
        // The old-format message is already a regular expression, with .* between its parts and
        // its dots escaped, so escaping it again would stop it from matching.
        if (std::string(c.what) != "old format")
            rx = re(rx);
        EXPECT_EXIT(
            {
                in_stream is(path.c_str());
                is.open();
            },
            ::testing::ExitedWithCode(1), rx);
    }
}

TEST_F(StreamTest, VersionChecksRefuseTooNewAndTooOldFiles)
{
    std::string path = tmp_path("version");
    file_builder newer(4, host_big_endian());
    // The arguments are the two version strings of the header in file order. Here both are newer
    // than the 1.1.2 this library writes as its second version.
    newer.header("1.1.3", "1.1.3");
    put_file(path, newer.b);
    EXPECT_EXIT(
        {
            in_stream is(path.c_str());
            is.open();
        },
        ::testing::ExitedWithCode(1),
        re("File \"" + path + "\" was produced under VORL 1.1.3;") + ".*" +
            re("this pass is based on VORL 1.1.2.") + ".*" +
            re("You will have to upgrade this pass") + ".*" +
            re("to at least VORL 1.1.3."));

    file_builder older(4, host_big_endian());
    // 1.1.0 lies below 1.1.1, the oldest version that the message names as acceptable.
    older.header("1.1.0", "1.1.0");
    put_file(path, older.b);
    EXPECT_EXIT(
        {
            in_stream is(path.c_str());
            is.open();
        },
        ::testing::ExitedWithCode(1),
        re("File \"" + path + "\" was produced under VORL 1.1.0;") + ".*" +
            re("this pass is based on VORL 1.1.2\n") + ".*" +
            re("You will have to upgrade the pass") + ".*" +
            re("that created this file to at least") + ".*" +
            re("VORL 1.1.1."));

    /* Same series, a newer writer of the series: accepted. */
    file_builder ok(4, host_big_endian());
    // A second version of 1.1.9 is no reason to refuse the file as long as the first is 1.1.1;
    // reading the 9 shows that the header was fully consumed.
    ok.header("1.1.1", "1.1.9").integer(9);
    put_file(path, ok.b);
    in_stream is(path.c_str());
    is.open();
    EXPECT_EQ(is.read_int(), 9);
}

TEST_F(StreamTest, MalformedBodiesAreFatal)
{
    std::string path = tmp_path("badbody");
    std::string in_file = " in file \"" + path + "\"";
    // Slot numbers run from 0 to 508, so 509 is out of range, and so is -510, which would define
    // slot 509. Slot 7 is valid but nothing has filled it. A string length must be positive and no
    // more than the file still holds, here 8 bytes, so 1000 is refused by its length before any
    // text is read.
    struct {
        bool cached; /* read_cached, else read_string */
        unsigned width;
        int64_t value;
        std::string message;
    } cases[] = {
        {true, 4, 509, "corrupted cached string number 509" + in_file},
        {true, 4, -510, "corrupted cached string number -510" + in_file},
        {true, 4, 7, "cached string 7 used before it was defined" + in_file},
        {false, 4, -4, "corrupted string length -4" + in_file},
        {false, 4, 2000000000, "corrupted string length 2000000000" + in_file},
        {false, 8, 1000, "corrupted string length 1000" + in_file},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.message);
        file_builder f(c.width, host_big_endian());
        f.header().integer(c.value).raw("abcdefgh");
        put_file(path, f.b);
        bool cached = c.cached;
        EXPECT_EXIT(
            {
                in_stream is(path.c_str());
                is.open();
                if (cached)
                    is.read_cached();
                else
                    is.read_string();
            },
            ::testing::ExitedWithCode(1), re(c.message));
    }
}

TEST_F(StreamTest, TruncatedIntAndUnopenedStreams)
{
    std::string path = tmp_path("truncated");
    file_builder f(4, host_big_endian());
    // Two bytes are left where an int needs four, so the read must fail instead of returning a
    // partly filled value.
    f.header().raw("ab");
    put_file(path, f.b);
    EXPECT_EXIT(
        {
            in_stream is(path.c_str());
            is.open();
            is.read_int();
        },
        ::testing::ExitedWithCode(1),
        re("Unable to read from file \"" + path + "\""));

    /* The stream copies its name: the text may go before the stream. */
    std::string missing = tmp_path("no/such/file");
    EXPECT_EXIT(
        {
            std::string *name = new std::string(missing);
            in_stream is(name->c_str());
            delete name;
            is.open();
        },
        ::testing::ExitedWithCode(1),
        re("Unable to open file \"" + missing +
           "\" for input - No such file or directory"));
    EXPECT_EXIT(
        {
            out_stream os(missing.c_str());
            os.open();
        },
        ::testing::ExitedWithCode(1),
        re("Unable to open file \"" + missing +
           "\" for output - No such file or directory"));
    // Using a stream before open is a mistake in the program, not a bad file, so these two cases
    // accept any abnormal end with the right message, where the file errors above require status
    // 1.
    EXPECT_DEATH(
        {
            out_stream os(path.c_str());
            os.write_int(1);
        },
        re("Attempt to access unopened file \"" + path + "\""));
    EXPECT_DEATH(
        {
            in_stream is(nullptr);
            is.read_byte();
        },
        re("Attempt to access a file with no name"));
    // The file exists, but the stream was not opened, so there is nothing to seek in and setpos
    // ends the program with status 1.
    EXPECT_EXIT(
        {
            in_stream is(path.c_str());
            is.setpos(4);
        },
        ::testing::ExitedWithCode(1),
        re("Unable to seek to position 4 in file " + path));
}

} // namespace
