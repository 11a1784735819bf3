// The character trie: its shapes for the cases where nodes split, grow into
// tables, widen and collapse (seen through the internals listing), a long
// random run against std::map, the listings, the pointer index and the
// assertion texts.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "vorl/tree_string_index.h"
#include "vorl/ts_ptr_index.h"

#include "text_capture.h"

namespace {

using test_text::printed;

// Replaces every "(0x<hex>)" (an entry address) by "(E)".
std::string mask_entries(const std::string &in)
{
    std::string out;
    for (size_t i = 0; i < in.size();) {
        // Only an opening parenthesis directly before "0x" starts a match, so data printed as
        // "[0x1]" keeps its value and stays part of what is compared. Near the end of the text
        // compare() sees fewer than three characters and simply does not match.
        if (in.compare(i, 3, "(0x") == 0) {
            size_t j = i + 3;
            // The cast matters because listings carry key bytes such as 0xe9, which are negative
            // where char is signed, and isxdigit is defined only for unsigned char values and EOF.
            while (j < in.size() && isxdigit((unsigned char)in[j]))
                j++;
            // The closing parenthesis must follow the digits at once: "(0x55d0) \"ab\"" becomes
            // "(E) \"ab\"", while "(0x55d0 " is copied character by character by the line at the
            // bottom of the loop.
            if (j < in.size() && in[j] == ')') {
                out += "(E)";
                i = j + 1;
                continue;
            }
        }
        out += in[i++];
    }
    return out;
}

// Internals listing with entry addresses masked; data are small integers
// so they print deterministically.
std::string shape(tree_string_index &t)
{
    return mask_entries(printed([&](FILE *fp) { t.development_internals_dump(fp); }));
}

// Turns a small integer into the pointer an index stores as data. It is compared and printed but
// never dereferenced, so the numbers need not be addresses; print_data casts them back.
void *data(uintptr_t v)
{
    return reinterpret_cast<void *>(v);
}

}  // namespace

// Each case replays a short history of enters and removals on a new index and compares the whole
// internals listing. The shape depends on the history and not just on the keys left: after "pb"
// and "pa" are removed, a list[1] remains above "pc" instead of one merged substring.
TEST(TreeStringIndexTest, ShapesAfterEnterAndRemove)
{
    struct op {
        char kind;  // '+' enter, '-' remove
        const char *key;
    };
    // `what` is streamed into each assertion of the case, so a failure names the history that
    // caused it.
    struct shape_case {
        const char *what;
        std::vector<op> ops;
        const char *expect;
    };
    // Node lines start at eight spaces and go two deeper per level, while entry lines keep four
    // spaces at whatever depth. "abc" and "abd" share sub <"ab">, and its list branches on 'c' and
    // 'd'. A key that ends where a longer one goes on has no leaf: its entry is printed under the
    // substring with the rest, as "ax" under sub <"yz"> beside "axyz".
    const shape_case cases[] = {
        {"split at the last character of a substring",
         {{'+', "abc"}, {'+', "abd"}},
         "        sub <\"ab\">\n"
         "          list[2]\n"
         "            leaf\n"
         "    (E) \"abc\": [0x1]\n"
         "            leaf\n"
         "    (E) \"abd\": [0x2]\n"},
        {"split inside a substring keeps the rest above the old child",
         {{'+', "abcd"}, {'+', "abx"}},
         "        sub <\"ab\">\n"
         "          list[2]\n"
         "            sub <\"d\">\n"
         "              leaf\n"
         "    (E) \"abcd\": [0x1]\n"
         "            leaf\n"
         "    (E) \"abx\": [0x2]\n"},
        {"split at the first character makes the list the root",
         {{'+', "zz"}, {'+', "ab"}},
         "        list[2]\n"
         "          sub <\"b\">\n"
         "            leaf\n"
         "    (E) \"ab\": [0x2]\n"
         "          sub <\"z\">\n"
         "            leaf\n"
         "    (E) \"zz\": [0x1]\n"},
        {"a prefix of a substring gets its own carrying substring",
         {{'+', "abc"}, {'+', "ab"}},
         "        sub <\"ab\">\n"
         "          sub <\"c\">\n"
         "    (E) \"ab\": [0x2]\n"
         "            leaf\n"
         "    (E) \"abc\": [0x1]\n"},
        {"a longer key below a leaf",
         {{'+', "ab"}, {'+', "ax"}, {'+', "axyz"}},
         "        sub <\"a\">\n"
         "          list[2]\n"
         "            leaf\n"
         "    (E) \"ab\": [0x1]\n"
         "            sub <\"yz\">\n"
         "    (E) \"ax\": [0x2]\n"
         "              leaf\n"
         "    (E) \"axyz\": [0x3]\n"},
        {"high-bit characters sort first",
         {{'+', "a"}, {'+', "\xe9"}},
         "        list[2]\n"
         "          leaf\n"
         "    (E) \"\xe9\": [0x2]\n"
         "          leaf\n"
         "    (E) \"a\": [0x1]\n"},
        {"the empty key in an empty index",
         {{'+', ""}},
         "        leaf\n"
         "    (E) \"\": [0x1]\n"},
        {"the empty key on a non-empty root, then the other key removed",
         {{'+', "abc"}, {'+', ""}, {'-', "abc"}},
         "        leaf\n"
         "    (E) \"\": [0x2]\n"},
        {"removing the only entry empties the index",
         {{'+', "abc"}, {'-', "abc"}},
         "  <empty>\n"},
        {"removing the longer key turns the carrying substring into a leaf",
         {{'+', "ab"}, {'+', "abc"}, {'-', "abc"}},
         "        sub <\"ab\">\n"
         "          leaf\n"
         "    (E) \"ab\": [0x1]\n"},
        {"removing a key in the middle of a chain keeps the chain",
         {{'+', "abc"}, {'+', "ab"}, {'-', "ab"}},
         "        sub <\"ab\">\n"
         "          sub <\"c\">\n"
         "            leaf\n"
         "    (E) \"abc\": [0x1]\n"},
        {"removing a branch closes the gap but keeps the list",
         {{'+', "pa"}, {'+', "pb"}, {'+', "pc"}, {'-', "pb"}, {'-', "pa"}},
         "        sub <\"p\">\n"
         "          list[1]\n"
         "            leaf\n"
         "    (E) \"pc\": [0x3]\n"},
        {"removing a substring branch below a list drops the whole branch",
         {{'+', "qa"}, {'+', "qbcd"}, {'-', "qbcd"}},
         "        sub <\"q\">\n"
         "          list[1]\n"
         "            leaf\n"
         "    (E) \"qa\": [0x1]\n"},
    };
    for (const shape_case &c : cases) {
        // A list size of 4 keeps the cases on lists, since the widest node here has three branches
        // ("pa", "pb", "pc"). Growth into a table has its own test below.
        tree_string_index t(' ', '~', 4);
        // Data count up from 1 in the order of entering, so [0x2] in an expected text marks the
        // second key entered. Zero is avoided because lookup() answers null for a missing key.
        uintptr_t next_data = 1;
        for (const op &o : c.ops) {
            if (o.kind == '+') {
                ASSERT_NE(t.enter(o.key, data(next_data++)), nullptr) << c.what;
            } else {
                // Removal goes by entry and not by key, so the entry is looked up first. The
                // pointer must not be used once remove_entry has taken it; the check that follows
                // asks by key again.
                si_entry *e = t.lookup_entry(o.key);
                ASSERT_NE(e, nullptr) << c.what;
                t.remove_entry(e);
                EXPECT_FALSE(t.exists(o.key)) << c.what;
            }
        }
        EXPECT_EQ(shape(t), c.expect) << c.what;
        // A second pass over the history: keys that are still present must also be reachable by
        // lookup, which the listing alone would not show.
        for (const op &o : c.ops) {
            if (o.kind == '+' && t.exists(o.key)) {
                EXPECT_NE(t.lookup(o.key), nullptr) << c.what << ": " << o.key;
            }
        }
    }
}

// Four branches under "x" fill a list of size 4 exactly, and the fifth turns it into a table over
// the expected range ' ' to '~'. Characters outside that range then widen the table, and the data
// entered before must survive both changes.
TEST(TreeStringIndexTest, ListBecomesTableAndWidens)
{
    tree_string_index t(' ', '~', 4);
    const char *keys[] = {"xe", "xb", "xd", "xa"};
    for (int i = 0; i < 4; i++)
        t.enter(keys[i], data(i + 1));
    EXPECT_NE(shape(t).find("list[4]"), std::string::npos);
    t.enter("xc", data(5));
    std::string s = shape(t);
    EXPECT_EQ(s.find("list"), std::string::npos);
    EXPECT_NE(s.find("        sub <\"x\">\n          table[' '..'~']\n"), std::string::npos) << s;
    // Entries listed in character order, whatever the order of entering.
    std::string listing = printed([&](FILE *fp) { t.development_dump(fp, nullptr); });
    listing = mask_entries(listing);
    EXPECT_EQ(listing,
              "    (E) \"xa\": [0x4]\n    (E) \"xb\": [0x2]\n    (E) \"xc\": [0x5]\n"
              "    (E) \"xd\": [0x3]\n    (E) \"xe\": [0x1]\n");

    // Each of the three keys misses the table's range on one side: 0x1f is 31, one below ' '; 0x7f
    // is 127, one above '~'; 0x80 is -128 as a signed char, the lowest value there is. Together
    // they force the full range of 256 slots.
    t.enter("x\x1f", data(6));   // below ' '
    t.enter("x\x7f", data(7));   // above '~'
    t.enter("x\x80", data(8));   // -128: below everything
    s = shape(t);
    EXPECT_NE(s.find("table['\x80'..'\x7f']"), std::string::npos) << s;
    const char *all[] = {"xe", "xb", "xd", "xa", "xc", "x\x1f", "x\x7f", "x\x80"};
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(t.lookup(all[i]), data(i + 1)) << i;
    // Three ways to miss: a slot inside the table's range that holds nothing, a key that ends at
    // the table where no entry was made, and a key that goes on past the leaf of "xa".
    EXPECT_FALSE(t.exists("x\x81"));
    EXPECT_FALSE(t.exists("x"));
    EXPECT_FALSE(t.exists("xaa"));
}

TEST(TreeStringIndexTest, EnterOfPresentKeyChangesNothing)
{
    tree_string_index t;
    si_entry *e = t.enter("k", data(1));
    // A null result means the key was there already. The refused data is dropped: the entry keeps
    // its address and its first data, which the next two checks confirm.
    EXPECT_EQ(t.enter("k", data(2)), nullptr);
    EXPECT_EQ(t.lookup_entry("k"), e);
    EXPECT_EQ(e->data_value(), data(1));
    // The empty key ends at the root itself, here while "k" is already below it, and follows the
    // same rule for a second enter.
    si_entry *empty = t.enter("", data(3));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(t.enter("", data(4)), nullptr);
    EXPECT_EQ(t.lookup(""), data(3));
    EXPECT_EQ(t.lookup("kk"), nullptr);
    EXPECT_EQ(t.lookup_entry("nothing"), nullptr);
}

// Random enter / lookup / remove against std::map, with an alphabet that
// mixes high-bit bytes, characters outside the expected range and ordinary
// ones, over several expected ranges and list sizes.
TEST(TreeStringIndexTest, RandomAgainstMap)
{
    // The ranges and sizes are chosen to stress different paths. '0'..'9' leaves most of the
    // alphabet outside the expected range, 'm'..'m' starts from a single character that no key
    // uses, and a list size of 40 exceeds the 15 characters a node could branch on.
    struct config {
        char lower, upper;
        unsigned long list_size;
    } configs[] = {{' ', '~', 4}, {'0', '9', 2}, {'m', 'm', 3}, {' ', '~', 40}};
    // There is no zero byte among the characters, as keys are handed over through c_str() and
    // would be cut there, and no newline, as the check below counts lines.
    const char alphabet[] = {'a', 'b', 'c', 'd', 'e', 'f', 'z', '0', '~', ' ',
                             '\x01', '\x7f', '\x80', '\xc3', '\xff'};
    for (const config &cfg : configs) {
        // A fixed seed for each configuration makes a failing step number reproducible.
        std::mt19937 rng(1234 + cfg.list_size);
        tree_string_index t(cfg.lower, cfg.upper, cfg.list_size);
        std::map<std::string, uintptr_t> model;
        // Lengths run from 0 to 6, so the empty key takes part too. `spread` is 1 to 15: with 1
        // the key is a run of 'a', which gives many prefixes and repeats, and with 15 it draws on
        // the whole alphabet.
        auto random_key = [&]() {
            int len = (int)(rng() % 7);
            std::string k;
            int spread = (int)(rng() % sizeof(alphabet)) + 1;  // vary density
            for (int i = 0; i < len; i++)
                k.push_back(alphabet[rng() % spread]);
            return k;
        };
        for (int step = 0; step < 20000; step++) {
            std::string k = random_key();
            auto it = model.find(k);
            // Half of the steps enter, a quarter remove and a quarter look up, so the index tends
            // to fill while removals still hit it in many shapes.
            switch (rng() % 4) {
            case 0:
            case 1: {
                uintptr_t d = (uintptr_t)step + 1;
                si_entry *e = t.enter(k.c_str(), data(d));
                if (it == model.end()) {
                    ASSERT_NE(e, nullptr) << step;
                    EXPECT_EQ(e->data_value(), data(d));
                    // The model changes only when the key was new, in line with enter(), which
                    // leaves present data alone.
                    model[k] = d;
                } else {
                    ASSERT_EQ(e, nullptr) << step;
                }
                break;
            }
            case 2: {
                si_entry *e = t.lookup_entry(k.c_str());
                ASSERT_EQ(e != nullptr, it != model.end()) << step;
                if (e != nullptr) {
                    t.remove_entry(e);
                    model.erase(it);
                }
                break;
            }
            case 3:
                ASSERT_EQ(t.lookup(k.c_str()),
                          it == model.end() ? nullptr : data(it->second))
                    << step;
                break;
            }
            // Comparing everything is slow, so it happens after each 2000 steps, ten times per
            // configuration. The line count also catches entries that no lookup of a model key
            // would reveal; an empty index still prints one line, "  <empty>".
            if (step % 2000 == 1999) {
                for (const auto &kv : model)
                    ASSERT_EQ(t.lookup(kv.first.c_str()), data(kv.second)) << kv.first;
                // The listing holds exactly the model's keys, in signed order.
                std::string listing =
                    printed([&](FILE *fp) { t.development_dump(fp, nullptr); });
                size_t lines = 0;
                for (char ch : listing)
                    lines += ch == '\n';
                ASSERT_EQ(lines, model.empty() ? 1 : model.size());
            }
        }
        // Empty the index completely, then reuse it.
        for (const auto &kv : model)
            t.remove_entry(t.lookup_entry(kv.first.c_str()));
        // This runs after the last removal, so a key that came back because of a later collapse
        // would be caught. The enter that follows shows that an emptied index can grow a new root.
        for (const auto &kv : model)
            ASSERT_FALSE(t.exists(kv.first.c_str()));
        ASSERT_NE(t.enter("again", data(1)), nullptr);
        EXPECT_EQ(t.lookup("again"), data(1));
    }
}

static void print_data(FILE *fp, void *d)
{
    fprintf(fp, " <%d>", (int)reinterpret_cast<uintptr_t>(d));
}

TEST(TreeStringIndexTest, ListingsAndStatistics)
{
    tree_string_index t;
    EXPECT_EQ(printed([&](FILE *fp) { t.development_dump(fp, nullptr); }), "  <empty>\n");
    si_entry *abc = t.enter("abc", data(7));
    t.enter("abd", data(9));
    char line[64];
    // The address in the listing is the entry pointer that enter() returned, so the expected line
    // is built from it. rfind(line, 0) == 0 means "starts with", which also fixes "abc" as the
    // first entry.
    snprintf(line, sizeof line, "    (%p) \"abc\": <7>\n", (void *)abc);
    std::string listing = printed([&](FILE *fp) { t.development_dump(fp, print_data); });
    EXPECT_EQ(listing.rfind(line, 0), 0u) << listing;
    EXPECT_NE(listing.find("\"abd\": <9>\n"), std::string::npos);

    std::string stats = printed([&](FILE *fp) { t.development_stats_dump(fp); });
    // Reads the number after a label; strtol skips the blanks between them. The colon belongs to
    // the label, or "list places" would match "list places used" as well. A missing label gives
    // -1, which no expected value equals.
    auto value = [&](const char *label) {
        size_t at = stats.find(label);
        EXPECT_NE(at, std::string::npos) << label;
        return at == std::string::npos ? -1L : strtol(stats.c_str() + at + strlen(label), nullptr, 10);
    };
    // "abc" and "abd" make one substring node with the 2 characters "ab", one list with 2 of its 4
    // places used (the 50.0%) and 2 leaves: 1 + 1 + 2 = 4 nodes.
    EXPECT_EQ(value("entries:"), 2);
    EXPECT_EQ(value("substring nodes:"), 1);
    EXPECT_EQ(value("substring characters:"), 2);
    EXPECT_EQ(value("list places:"), 4);
    EXPECT_EQ(value("list places used:"), 2);
    EXPECT_NE(stats.find("( 50.0%)"), std::string::npos) << stats;
    EXPECT_NE(stats.find("(  0.0%)"), std::string::npos) << stats;  // no tables
    EXPECT_EQ(value("leaf nodes:"), 2);
    EXPECT_EQ(value("total nodes:"), 4);
    // 2 chars + 8*2 entries + 25 + 32 + 5*4 + 16*2 leaves + 16
    EXPECT_EQ(value("estimated memory (bytes):"), 143);
}

TEST(TsPtrIndexTest, PointersAsKeys)
{
    ts_ptr_index p;
    int a = 0, b = 0;
    si_entry *ea = p.enter(&a, data(1));
    ASSERT_NE(ea, nullptr);
    EXPECT_EQ(p.enter(&a, data(2)), nullptr);  // same pointer, same key
    EXPECT_EQ(p.lookup_entry(&a), ea);
    EXPECT_FALSE(p.exists(&b));
    // Null is an ordinary key here and not an error, unlike the null string that the string index
    // refuses in the death tests.
    ASSERT_NE(p.enter(nullptr, data(3)), nullptr);
    EXPECT_TRUE(p.exists(nullptr));
    EXPECT_EQ(p.lookup(nullptr), data(3));
    p.enter(&b, data(4));
    p.remove_entry(ea);
    EXPECT_FALSE(p.exists(&a));
    EXPECT_EQ(p.lookup(&b), data(4));
    // Many pointers with long shared prefixes.
    std::vector<char> block(5000);
    for (size_t i = 0; i < block.size(); i++)
        ASSERT_NE(p.enter(&block[i], data(i + 10)), nullptr) << i;
    for (size_t i = 0; i < block.size(); i++)
        ASSERT_EQ(p.lookup(&block[i]), data(i + 10)) << i;
}

// Entries and removals in a random order, over keys that crowd the same
// slots (addresses a few bytes apart, small IDs and null): every lookup
// agrees with a std::map, and the dumps show the trie a tree_string_index
// grows from the same history of key texts, removals included (the trie's
// own entry records, whose addresses are masked).
TEST(TsPtrIndexTest, RandomHistoryAgreesWithMapAndTrie)
{
    // 300 neighbouring addresses and the integers 0 to 39 give 340 keys. With 6000 steps each key
    // is entered and removed several times on average.
    std::vector<char> block(300);
    std::vector<const void *> keys;
    for (size_t i = 0; i < block.size(); i++)
        keys.push_back(&block[i]);
    for (uintptr_t v = 0; v < 40; v++)
        keys.push_back(reinterpret_cast<const void *>(v));
    ts_ptr_index p;
    // The reference trie is fed the "%p" text of each key in the same order as the pointer index.
    // The order must match, because removals leave traces in the shape and the dumps are compared
    // node by node.
    tree_string_index t('0', '9', 4);
    std::map<const void *, si_entry *> model;
    std::mt19937 rng(19);
    auto text = [](const void *k) {
        char b[32];
        snprintf(b, sizeof b, "%p", k);
        return std::string(b);
    };
    // Entry addresses differ between the two indexes and are masked, while data values are printed
    // in brackets and do get compared. The statistics are compared as they are.
    auto same_dumps = [&]() {
        EXPECT_EQ(mask_entries(printed([&](FILE *fp) { p.development_dump(fp, nullptr); })),
                  mask_entries(printed([&](FILE *fp) { t.development_dump(fp, nullptr); })));
        EXPECT_EQ(mask_entries(printed([&](FILE *fp) { p.development_internals_dump(fp); })),
                  mask_entries(printed([&](FILE *fp) { t.development_internals_dump(fp); })));
        EXPECT_EQ(printed([&](FILE *fp) { p.development_stats_dump(fp); }),
                  printed([&](FILE *fp) { t.development_stats_dump(fp); }));
    };
    for (int step = 0; step < 6000; step++) {
        const void *k = keys[rng() % keys.size()];
        auto found = model.find(k);
        // An absent key is entered. A present one is removed two times in three, through the entry
        // pointer kept in the model, and otherwise entered again, which must be refused and leave
        // the trie alone too.
        if (found == model.end()) {
            void *d = data(step + 1);
            si_entry *e = p.enter(k, d);
            ASSERT_NE(e, nullptr) << step;
            model[k] = e;
            t.enter(text(k).c_str(), d);
        } else if (rng() % 3 != 0) {
            p.remove_entry(found->second);
            model.erase(found);
            t.remove_entry(t.lookup_entry(text(k).c_str()));
        } else {
            EXPECT_EQ(p.enter(k, data(1)), nullptr) << step;
        }
        // Lookups of all 340 keys, absent ones included, run every 500 steps; the costlier dumps
        // run at steps 0, 1500, 3000 and 4500 and once more at the end.
        if (step % 500 == 0) {
            for (const void *q : keys) {
                auto m = model.find(q);
                ASSERT_EQ(p.lookup_entry(q), m == model.end() ? nullptr : m->second) << step;
                ASSERT_EQ(p.exists(q), m != model.end()) << step;
            }
            if (step % 1500 == 0)
                same_dumps();
        }
    }
    same_dumps();
    for (auto &m : model)
        ASSERT_EQ(p.lookup(m.first), m.second->data_value());
}

TEST(TsPtrIndexTest, KeysAreSpelledAsPrintfSpellsPointers)
{
    // The dump shows each key: it must be the "%p" text of the pointer,
    // whatever its number of digits, and "(nil)" or its equivalent for null.
    const uintptr_t values[] = {0, 1, 0xf, 0x10, 0xabcdef, 0x7ffc12345678,
                                ~(uintptr_t)0};
    for (uintptr_t v : values) {
        // A new index for each value keeps the listing to one entry, so the text found can only
        // belong to this key.
        ts_ptr_index p;
        const void *key = reinterpret_cast<const void *>(v);
        p.enter(key, data(7));
        char expected[64];
        snprintf(expected, sizeof expected, "\"%p\": [%p]\n", key, data(7));
        std::string listing = printed([&](FILE *fp) { p.development_dump(fp, nullptr); });
        EXPECT_NE(listing.find(expected), std::string::npos) << listing;
        EXPECT_EQ(p.lookup(key), data(7));
    }
}

// EXPECT_DEATH runs its statement in a child process, so the one index `t` serves all three calls
// unharmed. The asterisks are escaped by hand because the message is matched as a regular
// expression. A list size of 2, the least allowed, is used by the random test above.
TEST(TreeStringIndexDeathTest, AssertionTexts)
{
    EXPECT_DEATH(tree_string_index(' ', '~', 1),
                 "\\*\\*\\*\\* False expression: list_size >= 2\n");
    tree_string_index t;
    EXPECT_DEATH(t.enter(nullptr, nullptr),
                 "\\*\\*\\*\\* False expression: the_string != NULL\n");
    EXPECT_DEATH(t.lookup_entry(nullptr),
                 "\\*\\*\\*\\* False expression: the_string != NULL\n");
    EXPECT_DEATH(t.remove_entry(nullptr),
                 "\\*\\*\\*\\* False expression: the_entry != NULL\n");
}
