// The interned-string table: its hash, one stored copy per text, the
// hand-over of fixed texts, and texts that share a chain.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "vorl/stringtable.h"

TEST(RawHashTest, WeightsBytesByPositionAsUnsigned)
{
    struct {
        const char *text;
        unsigned hash;
    } cases[] = {
        {"", 0},
        {"abc", 590},                 // 1*97 + 2*98 + 3*99
        {"\xff", 255},                // not -1
        {"a\x80", 97 + 2 * 128},
        {"\x89" "d\xff", 1102},       // 590 + 512: same low nine bits as "abc"
    };
    for (const auto &c : cases)
        EXPECT_EQ(RawHash(c.text), c.hash) << '"' << c.text << '"';
    // The sum wraps at 32 bits instead of saturating or overflowing.
    std::string long_text(70000, '\xff');
    unsigned long long n = long_text.size();
    EXPECT_EQ(RawHash(long_text.c_str()), (unsigned)(255ull * n * (n + 1) / 2));
}

TEST(StringTableTest, OneCopyPerText)
{
    string_table t;
    char buf[] = "name";
    string_e *e = t.enter(buf);
    EXPECT_NE(e->sp, buf);  // a copy, so the caller's buffer may change
    EXPECT_STREQ(e->sp, "name");
    EXPECT_EQ(e->signature, RawHash("name"));
    strcpy(buf, "nope");
    EXPECT_STREQ(e->sp, "name");
    EXPECT_EQ(t.enter("name", FALSE), e);
    EXPECT_EQ(t.enter("name", FALSE)->sp, e->sp);

    string_e *empty = t.enter("");
    EXPECT_STREQ(empty->sp, "");
    EXPECT_EQ(empty->signature, 0u);
    EXPECT_EQ(t.enter(""), empty);
}

TEST(StringTableTest, FixedTextIsTakenOnlyWhenNew)
{
    string_table t;
    char *mine = new char[6];
    strcpy(mine, "fresh");
    string_e *e = t.enter(mine, TRUE);
    EXPECT_EQ(e->sp, mine);  // the table now owns `mine`

    char *dup = new char[6];
    strcpy(dup, "fresh");
    string_e *again = t.enter(dup, TRUE);
    EXPECT_EQ(again, e);
    EXPECT_NE(again->sp, dup);  // present already: the caller keeps its copy
    delete[] dup;
    EXPECT_EQ(t.enter("fresh", FALSE), e);
}

TEST(StringTableTest, SharedChainsKeepTextsApart)
{
    string_table t;
    // "abc" and "cac" have the same hash; "\x89" "d\xff" has another hash
    // with the same low nine bits. Many more texts share those bits.
    std::vector<std::string> texts = {"abc", "cac", "\x89" "d\xff"};
    for (int i = 0; i < 300; i++)
        texts.push_back(std::string("k") + std::to_string(i));
    std::vector<string_e *> entries;
    for (const std::string &s : texts)
        entries.push_back(t.enter(s.c_str()));
    EXPECT_EQ(entries[0]->signature, entries[1]->signature);
    EXPECT_NE(entries[0], entries[1]);
    EXPECT_EQ(entries[0]->signature & 0x1FF, entries[2]->signature & 0x1FF);
    for (size_t i = 0; i < texts.size(); i++) {
        EXPECT_STREQ(entries[i]->sp, texts[i].c_str());
        for (size_t j = 0; j < i; j++)
            ASSERT_NE(entries[i], entries[j]) << texts[i] << " / " << texts[j];
    }
    for (size_t i = texts.size(); i-- > 0;)
        EXPECT_EQ(t.enter(texts[i].c_str()), entries[i]) << texts[i];
}

TEST(StringTableTest, EveryTextIsFoundAgainAfterTheTableGrows)
{
    // Far more texts than the table starts with chains, in the shape that
    // defeats RawHash (labels), and handed over both ways.
    string_table t;
    const int n = 20000;
    std::vector<string_e *> entries;
    for (int i = 0; i < n; i++) {
        std::string text = "L" + std::to_string(i);
        if (i % 2 == 0) {
            entries.push_back(t.enter(text.c_str()));
        } else {
            char *mine = new char[text.size() + 1];
            strcpy(mine, text.c_str());
            entries.push_back(t.enter(mine, TRUE));
            EXPECT_EQ(entries.back()->sp, mine);
        }
        EXPECT_EQ(entries.back()->signature, RawHash(text.c_str()));
    }
    for (int i = n; i-- > 0;) {
        std::string text = "L" + std::to_string(i);
        ASSERT_EQ(t.enter(text.c_str()), entries[i]) << text;
        ASSERT_STREQ(entries[i]->sp, text.c_str());
    }
}
