// Annotations on objects: ownership and the name-based operations, the
// printed forms, the file record (round trips, names never registered,
// names not output, malformed counts), conversion and copying of
// structured annotations, and the assertion texts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "vorl/aman.h"
#include "vorl/annote.h"
#include "vorl/immed.h"
#include "vorl/instruction.h"
#include "vorl/stringtable.h"
#include "vorl/string_index.h"
#include "vorl/trees.h"
#include "vorl/vorlobj.h"
#include "vorl/vorlstreams.h"
#include "text_capture.h"

#ifndef VORL_TEST_TMP
// A build can define its own directory; this value is the fallback that tmp_file uses for its
// scratch files.
#define VORL_TEST_TMP "/tmp"
#endif

namespace {

// Smallest concrete vorl_object: it adds no data of its own and only reports a kind, so what the
// tests see on it comes from the annotation handling of the base class.
class test_object : public vorl_object {
public:
    object_kinds object_kind() override { return SYM_OBJ; }
};

// Returns the lexicon's own pointer for the characters. Annotation names are compared by pointer,
// so a name made in any other way is not found. The lexicon must exist first, which
// ensure_registry sees to.
char *intern(const char *s) { return lexicon->enter(s)->sp; }

// A structured annotation: two ints, written as two int immediates.
struct pair_data {
    int a, b;
};
// Counts calls of pair_free and nothing else: a pair_data that a test deletes directly does not
// change it. SetUp puts it back to 0.
int pairs_freed = 0;
// The object handed to the latest pair_from call, so that a test can tell for which object a
// conversion was made.
vorl_object *last_from_object = nullptr;

// Builds a new pair_data from the first two immediates. The count is not checked, so the list must
// hold at least two integers. The list is only read here and is not freed.
void *pair_from(char *, immed_list *il, vorl_object *obj)
{
    last_from_object = obj;
    return new pair_data{(*il)[0].integer(), (*il)[1].integer()};
}
// Makes a new list on each call, so whoever asks for the view of a pair has to delete it. This
// differs from a flat annotation, whose view is its own data.
immed_list *pair_to(char *, void *d)
{
    pair_data *p = static_cast<pair_data *>(d);
    return new immed_list(immed(p->a), immed(p->b));
}
// The data must come from new, since it is deleted here; a pair_data on the stack has to be
// detached from its annotation before the annotation dies.
void pair_free(void *d)
{
    pairs_freed++;
    delete static_cast<pair_data *>(d);
}
// Leaves out the name and the square brackets, so the output shows at once whether this function
// or the general printed form was used.
void pair_print(FILE *fp, char *, void *d)
{
    pair_data *p = static_cast<pair_data *>(d);
    fprintf(fp, "<pair %d %d>", p->a, p->b);
}

// These are null until ensure_registry has run, so they can be used in test bodies but not in
// static initializers.
char *k_pair, *k_opaque, *k_noview, *k_nofrom, *k_mem_only;

// Takes ownership of def: it goes to the registry if the name is new and is deleted otherwise.
// That lets ensure_registry run before every test although the registry lives as long as the
// process.
void register_once(annote_def *def)
{
    if (lookup_annote(def->name()) == nullptr)
        register_annote(def);
    else
        delete def;
}

// May be called any number of times. The lexicon has to come first because intern goes through it,
// and the names have to be interned before the definitions that carry them are built.
void ensure_registry()
{
    if (lexicon == nullptr)
        lexicon = new string_table;
    // A null registry means that the library's own annotations are not set up yet; repeating the
    // set-up for each test is avoided by this check.
    if (registered_annotes == nullptr) {
        init_aman();
        init_vorl_annotes();
    }
    k_pair = intern("annote_test_pair");
    k_opaque = intern("annote_test_opaque");
    k_noview = intern("annote_test_noview");
    k_nofrom = intern("annote_test_nofrom");
    k_mem_only = intern("annote_test_memory_only"); // never registered
    // The complete case: structured, written to files, and with all four functions present.
    register_once(new struct_annote_def(k_pair, TRUE, pair_from, pair_to,
                                        pair_free, pair_print));
    // Structured but without any function and not output: it cannot be converted, copied or freed,
    // and prints as a bare pointer.
    register_once(new struct_annote_def(k_opaque, FALSE, nullptr, nullptr,
                                        nullptr, nullptr));
    // It is output, but its conversion yields a null list, which is what makes annote::write hit
    // its assertion in AssertionTexts.
    register_once(new struct_annote_def(
        k_noview, TRUE, nullptr,
        [](char *, void *) -> immed_list * { return nullptr; }, nullptr,
        nullptr));
    // Can be turned into immediates but not back, so set_immeds and convert_annotes must both
    // refuse it.
    register_once(new struct_annote_def(k_nofrom, TRUE, nullptr, pair_to,
                                        nullptr, nullptr));
}

class AnnoteTest : public ::testing::Test {
protected:
    // The registry, the counters and the print flag are globals shared by the tests of one
    // process, so each test starts by putting them into a known state.
    void SetUp() override
    {
        ensure_registry();
        pairs_freed = 0;
        last_from_object = nullptr;
        _vorl_flat_annotes = FALSE;
    }
};

using test_text::printed;

// Formats the pointer at run time because the text of %p, above all for null, depends on the C
// library; the expected strings could not be spelled out.
std::string ptr_text(const void *p)
{
    char buf[64];
    snprintf(buf, sizeof buf, "%p", p);
    return buf;
}

// Returns a new list in the order given, empty for empty braces. The caller owns it until it hands
// it to an annotation.
immed_list *ilist(std::initializer_list<immed> ims)
{
    immed_list *l = new immed_list;
    for (const immed &im : ims)
        l->append(im);
    return l;
}

// Kind and value; undefined immediates never compare equal, so only their
// kind is compared.
bool same_immed(const immed &x, const immed &y)
{
    // The kinds are compared before the values, so immed(5) and an extended integer with the text
    // "5" count as different even though they denote the same number.
    if (x.kind() != y.kind())
        return false;
    return x.kind() == im_undef || x == y;
}

bool same_immeds(immed_list *x, std::initializer_list<immed> y)
{
    // Comparing the lengths first keeps the index below inside x; without it a shorter x would be
    // read past its end.
    if (x->count() != static_cast<int>(y.size()))
        return false;
    int i = 0;
    for (const immed &im : y)
        if (!same_immed((*x)[i++], im))
            return false;
    return true;
}

bool same_immeds(immed_list *x, immed_list *y)
{
    if (x->count() != y->count())
        return false;
    for (int i = 0; i < x->count(); i++)
        if (!same_immed((*x)[i], (*y)[i]))
            return false;
    return true;
}

// The base name keeps the tests of one process apart and the process id keeps parallel runs apart:
// base "huge" in process 42 gives /tmp/annote_test_huge_42 with the default directory.
std::string tmp_file(const char *base)
{
    return std::string(VORL_TEST_TMP) + "/annote_test_" + base + "_" +
           std::to_string(getpid());
}

// A file that cannot be opened gives an empty string, just like an empty file, so a caller
// comparing two files should also check that the bytes are not empty.
std::string file_bytes(const std::string &name)
{
    std::string result;
    FILE *fp = fopen(name.c_str(), "rb");
    if (fp == nullptr)
        return result;
    // Must be an int: in a char, a 0xff byte could not be told from EOF and would end the loop
    // early.
    int c;
    while ((c = fgetc(fp)) != EOF)
        result.push_back(static_cast<char>(c));
    fclose(fp);
    return result;
}

// An object's annotation list in its file form: the count of output
// annotations, then their records.
void write_object_annotes(out_stream *os, vorl_object *obj)
{
    // The count covers output annotations only, yet the loop can walk all of them because write
    // leaves out the others. With six annotations of which two are output, it writes 2 and then
    // two records.
    os->write_int(obj->num_output_annotes());
    annote_list_iter iter(obj->annotes());
    while (!iter.is_empty())
        iter.step()->write(os);
}

void read_object_annotes(in_stream *is, vorl_object *obj)
{
    // Relies on each constructor call consuming exactly one record; otherwise the next one would
    // start in the middle of the data. Whatever obj already holds stays in front.
    int n = is->read_int();
    for (int i = 0; i < n; i++)
        obj->annotes()->append(new annote(is, nullptr));
}

// Gives null data to a flat, a structured and an unregistered name. Only the flat one is turned
// into a list, since only there is the kind of data known to be immediates.
TEST_F(AnnoteTest, NewAnnotationDataByRegistration)
{
    test_object obj;
    EXPECT_FALSE(obj.are_annotations());
    obj.annotes();
    EXPECT_FALSE(obj.are_annotations()); // created, but empty

    obj.append_annote(k_line, nullptr);
    obj.append_annote(k_pair, nullptr);
    obj.append_annote(k_mem_only, nullptr);
    EXPECT_TRUE(obj.are_annotations());

    // On the list, peek_annote returns the annotation itself; the method of the same name on the
    // object returns the annotation's data.
    annote *line = obj.annotes()->peek_annote(k_line);
    ASSERT_NE(line, nullptr);
    ASSERT_NE(line->data(), nullptr); // flat: a fresh empty list
    EXPECT_TRUE(line->immeds()->is_empty());
    EXPECT_EQ(line->immeds(), line->data());
    EXPECT_FALSE(line->is_structured());

    annote *pair = obj.annotes()->peek_annote(k_pair);
    EXPECT_EQ(pair->data(), nullptr); // structured: left as given
    EXPECT_TRUE(pair->is_structured());
    pair->set_data(new pair_data{1, 2}); // freed with the object

    annote *mem = obj.annotes()->peek_annote(k_mem_only);
    EXPECT_EQ(mem->data(), nullptr);
    EXPECT_EQ(mem->immeds(), nullptr);
    EXPECT_FALSE(mem->is_structured());
}

TEST_F(AnnoteTest, PrintedForms)
{
    _vorl_flat_annotes = FALSE;
    int dummy = 0;
    // Lives on the stack, so the annotation that points to it must be given null data before the
    // end of the test, or pair_free would delete it.
    struct pair_data p{4, -5};
    annote line12(k_line, ilist({immed(12), immed("a.c")}));
    annote empty_line(k_line);
    // Covers the quoting of strings, a floating value, an undefined immediate and an extended
    // integer, whose digits must appear unchanged.
    annote mixed(k_history, ilist({immed("a\"b\\c"), immed(2.5), immed(),
                                   immed(im_extended_int, "12345678901234")}));
    annote mem(k_mem_only, &dummy);
    annote mem_null(k_mem_only);
    annote pair(k_pair, &p);
    annote opaque(k_opaque, &dummy);

    auto of = [](annote &an) {
        return printed([&](FILE *fp) { an.print(fp); });
    };
    EXPECT_EQ(of(line12), "[\"line\": 12 \"a.c\"]");
    EXPECT_EQ(of(empty_line), "[\"line\":]");
    EXPECT_EQ(of(mixed), "[\"history\": \"a\\\"b\\\\c\" "
                         "2.500000000000000000e+00 undef 12345678901234]");
    EXPECT_EQ(of(mem), "[\"annote_test_memory_only\": " + ptr_text(&dummy) + "]");
    EXPECT_EQ(of(mem_null),
              "[\"annote_test_memory_only\": " + ptr_text(nullptr) + "]");
    EXPECT_EQ(of(pair), "<pair 4 -5>");
    EXPECT_EQ(of(opaque), "[\"annote_test_opaque\": " + ptr_text(&dummy) + "]");
    // With the flag set, the registered print function is passed over and the immediates from
    // pair_to are printed in the general form.
    _vorl_flat_annotes = TRUE;
    EXPECT_EQ(of(pair), "[\"annote_test_pair\": 4 -5]");
    _vorl_flat_annotes = FALSE;

    // The flat data is the annotation's own list.
    empty_line.immeds()->append(immed(7));
    EXPECT_EQ(of(empty_line), "[\"line\": 7]");

    // Data that is not the annotation's stays alive: unregistered names
    // free nothing, so the stack data above must not be deleted.
    pair.set_data(nullptr);
    opaque.set_data(nullptr);
    EXPECT_EQ(pairs_freed, 0);
}

TEST_F(AnnoteTest, PrintAnnotesIndentsEachOnItsOwnLine)
{
    test_object obj;
    EXPECT_EQ(printed([&](FILE *fp) { obj.print_annotes(fp, 3); }), "");
    obj.append_annote(k_line, ilist({immed(1), immed("x.c")}));
    obj.append_annote(k_pair, new pair_data{1, 2});
    // Each annotation starts with a newline, and a depth of 2 gives four spaces, so one level is
    // two spaces wide. An object without annotations prints nothing, not even the newline.
    EXPECT_EQ(printed([&](FILE *fp) { obj.print_annotes(fp, 2); }),
              "\n    [\"line\": 1 \"x.c\"]\n    <pair 1 2>");
    EXPECT_EQ(printed([&](FILE *fp) { obj.print_annotes(fp, 0); }),
              "\n[\"line\": 1 \"x.c\"]\n<pair 1 2>");
}

TEST_F(AnnoteTest, NameOperationsCompareInternedPointers)
{
    test_object obj;
    pair_data *p1 = new pair_data{1, 1};
    pair_data *p2 = new pair_data{2, 2};
    pair_data *p3 = new pair_data{3, 3};
    obj.append_annote(k_pair, p1);
    obj.append_annote(k_line, ilist({immed(9)}));
    obj.append_annote(k_pair, p2);
    // The list is now history, pair p1, line, pair p2; the index checks further down depend on
    // this order.
    obj.prepend_annote(k_history, ilist({immed("first")}));

    // Same characters, another pointer: nothing found.
    char line_copy[] = "line";
    EXPECT_EQ(obj.peek_annote(line_copy), nullptr);
    EXPECT_EQ(obj.get_annote(line_copy), nullptr);
    EXPECT_EQ(obj.peek_annote(k_fill), nullptr);

    EXPECT_EQ(obj.peek_annote(k_pair), p1);
    // Asked twice on purpose: peeking must leave the annotation in the list.
    EXPECT_EQ(obj.peek_annote(k_pair), p1);

    // set_annote replaces the first of two, in its place, freeing it.
    obj.set_annote(k_pair, p3);
    // The one freed is p1, so that pointer must not be used from here on.
    EXPECT_EQ(pairs_freed, 1);
    ASSERT_EQ(obj.annotes()->count(), 4);
    EXPECT_EQ((*obj.annotes())[0]->name(), k_history);
    EXPECT_EQ((*obj.annotes())[1]->data(), p3);
    EXPECT_EQ((*obj.annotes())[2]->name(), k_line);
    EXPECT_EQ((*obj.annotes())[3]->data(), p2);

    // Without one, set_annote appends.
    obj.set_annote(k_reg_num, ilist({immed(3)}));
    EXPECT_EQ(obj.annotes()->tail()->contents->name(), k_reg_num);

    // get_annote hands the data over alive and removes the first only.
    void *got = obj.get_annote(k_pair);
    EXPECT_EQ(got, p3);
    // Still 1, because get_annote passes ownership to the caller. That is why got and lines are
    // deleted by hand below.
    EXPECT_EQ(pairs_freed, 1);
    EXPECT_EQ(static_cast<pair_data *>(got)->a, 3);
    EXPECT_EQ(obj.peek_annote(k_pair), p2);
    immed_list *lines = static_cast<immed_list *>(obj.get_annote(k_line));
    ASSERT_NE(lines, nullptr);
    EXPECT_EQ((*lines)[0].integer(), 9);
    EXPECT_EQ(obj.peek_annote(k_line), nullptr);
    delete lines;
    delete static_cast<pair_data *>(got);

    // The list-level forms hand over the annotation itself.
    annote *an = obj.annotes()->get_annote(k_history);
    ASSERT_NE(an, nullptr);
    EXPECT_EQ(an->name(), k_history);
    EXPECT_EQ(obj.annotes()->peek_annote(k_history), nullptr);
    delete an;
    // After the append there were five: history, p3, line, p2 and the register number. Taking out
    // p3, line and history leaves p2 and the register number.
    EXPECT_EQ(obj.annotes()->count(), 2);
}

TEST_F(AnnoteTest, DeletingTheObjectFreesOnlyRegisteredData)
{
    int stack_data = 5;
    // Made on the heap so that it can be destroyed before the counter is checked.
    test_object *obj = new test_object;
    obj->append_annote(k_pair, new pair_data{1, 2});
    obj->append_annote(k_mem_only, &stack_data); // not ours: left alone
    obj->append_annote(k_opaque, nullptr);       // structured, no free_f
    obj->append_annote(k_line, ilist({immed(1)}));
    obj->append_annote(k_pair, new pair_data{3, 4});
    delete obj;
    EXPECT_EQ(pairs_freed, 2);
    EXPECT_EQ(stack_data, 5);
}

TEST_F(AnnoteTest, OnlyOutputAnnotationsAreCountedAndWritten)
{
    test_object obj;
    int dummy = 0;
    // The next four are not output, each pair showing both reasons: registered as not output, or,
    // for the memory-only name, not registered. They must stay at indexes 0 to 3, which the write
    // loop and the clean-up at the end use.
    obj.append_annote(k_orig_type, ilist({immed(1)}));
    obj.append_annote(k_mem_only, &dummy);
    obj.append_annote(k_common_field, ilist({immed(2)}));
    obj.append_annote(k_opaque, &dummy);
    EXPECT_EQ(obj.num_output_annotes(), 0);
    obj.append_annote(k_line, ilist({immed(3)}));
    obj.append_annote(k_pair, new pair_data{1, 2});
    EXPECT_EQ(obj.num_output_annotes(), 2);

    std::string name = tmp_file("output_only");
    {
        // The inner block destroys the stream before the same file is opened for reading.
        out_stream os(name.c_str());
        os.open();
        long start = os.getpos();
        // Annotations not output write nothing at all.
        for (int i = 0; i < 4; i++)
            (*obj.annotes())[i]->write(&os);
        EXPECT_EQ(os.getpos(), start);
        write_object_annotes(&os, &obj);
        os.write_int(0x5eed); // the reader must land exactly here
    }
    test_object back;
    {
        in_stream is(name.c_str());
        is.open();
        read_object_annotes(&is, &back);
        EXPECT_EQ(is.read_int(), 0x5eed);
    }
    ASSERT_EQ(back.annotes()->count(), 2);
    annote *line = (*back.annotes())[0];
    EXPECT_EQ(line->name(), k_line);
    EXPECT_TRUE(same_immeds(line->immeds(), {immed(3)}));
    // Structured data comes back as its immediate list until converted.
    annote *pair = (*back.annotes())[1];
    EXPECT_EQ(pair->name(), k_pair);
    // The data is cast directly instead of calling immeds(): the annotation counts as structured,
    // so pair_to would take this list for a pair_data.
    immed_list *raw = static_cast<immed_list *>(pair->data());
    EXPECT_TRUE(same_immeds(raw, {immed(1), immed(2)}));
    back.convert_annotes();
    EXPECT_EQ(last_from_object, &back);
    pair_data *p = static_cast<pair_data *>(pair->data());
    EXPECT_EQ(p->a, 1);
    EXPECT_EQ(p->b, 2);
    EXPECT_TRUE(same_immeds(line->immeds(), {immed(3)}));
    (*obj.annotes())[1]->set_data(nullptr); // &dummy is not the object's
    (*obj.annotes())[3]->set_data(nullptr);
    remove(name.c_str());
}

// Random immediates of every kind that needs no symbol table.
immed random_immed(std::mt19937_64 &rng)
{
    // Seven equally likely outcomes: cases 0 to 5 and, for 6, the undefined immediate.
    switch (rng() % 7) {
    case 0: {
        // The smallest int is written as a subtraction because 2147483648 does not fit an int, so
        // negating it would not give an int constant.
        static const int edges[] = {0, -1, 1, 2147483647, -2147483647 - 1};
        if (rng() % 3 == 0)
            return immed(edges[rng() % 5]);
        return immed(static_cast<int>(rng()));
    }
    case 1: {
        std::string s;
        int len = rng() % 12;
        for (int i = 0; i < len; i++) {
            // The choice below leaves out the terminating zero of this array; a zero inside s
            // would cut the string short when it is passed as c_str().
            static const char chars[] = "ab \"\\\t\n!~\x7f\x80\xff";
            s.push_back(chars[rng() % (sizeof chars - 1)]);
        }
        return immed(s.c_str());
    }
    case 2: {
        double d;
        // Random bits reach exponents that a random fraction would not. NaN has to be rejected
        // because it never equals itself, so same_immed would fail on a correct round trip.
        do {
            uint64_t bits = rng();
            memcpy(&d, &bits, sizeof d);
        } while (!std::isfinite(d));
        return immed(d);
    }
    case 3: {
        // A first digit from 1 to 9 and at least ten more make 10000000000 the smallest magnitude,
        // above 2^32 = 4294967296.
        std::string s = std::to_string(1 + rng() % 9);
        int len = 10 + rng() % 15; // always beyond 32 bits
        for (int i = 0; i < len; i++)
            s.push_back(static_cast<char>('0' + rng() % 10));
        if (rng() % 2)
            s.insert(s.begin(), '-');
        return immed(im_extended_int, s.c_str());
    }
    case 4: {
        static const char *texts[] = {"0.1", "1e300", "-2.5", "3.14159"};
        return immed(im_extended_float, texts[rng() % 4]);
    }
    case 5:
        // Values from 2147483648 to 2147484647, just beyond the largest signed int.
        return immed(static_cast<unsigned>(0x80000000u + rng() % 1000));
    default:
        return immed();
    }
}

TEST_F(AnnoteTest, RandomAnnotationListsSurviveWriteAndRead)
{
    char *names[] = {k_line, k_history, k_reg_num, k_fill, k_orig_type,
                     k_common_field, k_mem_only};
    const int num_names = sizeof names / sizeof names[0];
    std::string file = tmp_file("random");
    // Fixed seeds make a failure repeatable, and the trace below reports which seed it was.
    for (unsigned seed = 1; seed <= 150; seed++) {
        SCOPED_TRACE(seed);
        std::mt19937_64 rng(seed);
        test_object obj;
        int n = rng() % 7;
        for (int i = 0; i < n; i++) {
            char *name = names[rng() % num_names];
            if (name == k_mem_only) {
                // Any address would do, since an unregistered name is neither written nor freed;
                // the generator is simply at hand.
                obj.append_annote(name, &rng);
                continue;
            }
            immed_list *l = new immed_list;
            int m = rng() % 6;
            for (int j = 0; j < m; j++)
                l->append(random_immed(rng));
            obj.append_annote(name, l);
        }
        {
            out_stream os(file.c_str());
            os.open();
            // Twice, so that the second copy reads its names from the
            // string cache.
            write_object_annotes(&os, &obj);
            write_object_annotes(&os, &obj);
        }
        test_object back1, back2;
        {
            in_stream is(file.c_str());
            is.open();
            read_object_annotes(&is, &back1);
            read_object_annotes(&is, &back2);
        }
        for (test_object *back : {&back1, &back2}) {
            // The two iterators move at different speeds: expect visits every annotation, got
            // advances only for the output ones. The check after the loop then shows that nothing
            // extra was read.
            annote_list_iter expect(obj.annotes());
            annote_list_iter got(back->annotes());
            while (!expect.is_empty()) {
                annote *e = expect.step();
                annote_def *def = lookup_annote(e->name());
                if (def == nullptr || !def->output())
                    continue;
                ASSERT_FALSE(got.is_empty());
                annote *g = got.step();
                EXPECT_EQ(g->name(), e->name());
                EXPECT_TRUE(same_immeds(g->immeds(), e->immeds()));
            }
            EXPECT_TRUE(got.is_empty());
        }
        annote_list_iter clear(obj.annotes());
        while (!clear.is_empty()) {
            annote *an = clear.step();
            if (an->name() == k_mem_only)
                an->set_data(nullptr);
        }
    }
    remove(file.c_str());
}

TEST_F(AnnoteTest, UnregisteredNameIsRegisteredOnReadingAndWrittenAgain)
{
    // Reading registers this name for the rest of the process, so no other test may use it;
    // otherwise the check that it is unknown would fail.
    char *foreign = intern("annote_test_foreign_tool_note");
    ASSERT_EQ(lookup_annote(foreign), nullptr);
    std::string first = tmp_file("foreign1");
    std::string second = tmp_file("foreign2");
    {
        // Written record by record, as another tool would.
        out_stream os(first.c_str());
        os.open();
        // A record is the name through the string cache, the number of immediates, then the
        // immediates themselves.
        os.write_cached(foreign);
        os.write_int(2);
        immed(7).write(&os);
        immed("seven").write(&os);
        // A second, registered record shows that the reader stopped at the right place after the
        // unknown one.
        os.write_cached(k_line);
        os.write_int(1);
        immed(70).write(&os);
    }
    test_object obj;
    {
        in_stream is(first.c_str());
        is.open();
        obj.annotes()->append(new annote(&is, nullptr));
        obj.annotes()->append(new annote(&is, nullptr));
    }
    annote_def *def = lookup_annote(foreign);
    ASSERT_NE(def, nullptr);
    EXPECT_TRUE(def->output());
    EXPECT_FALSE(def->is_structured());
    EXPECT_EQ(registration_list->tail()->contents, def);
    annote *an = obj.annotes()->head()->contents;
    EXPECT_EQ(an->name(), foreign);
    EXPECT_TRUE(same_immeds(an->immeds(), {immed(7), immed("seven")}));
    EXPECT_EQ(obj.num_output_annotes(), 2);
    {
        out_stream os(second.c_str());
        os.open();
        annote_list_iter iter(obj.annotes());
        while (!iter.is_empty())
            iter.step()->write(&os);
    }
    std::string bytes = file_bytes(first);
    EXPECT_FALSE(bytes.empty());
    // Equal bytes need the same names in the same order, as each new stream starts with its own
    // string cache.
    EXPECT_EQ(file_bytes(second), bytes);
    remove(first.c_str());
    remove(second.c_str());
}

TEST_F(AnnoteTest, NegativeCountInARecordIsAFatalError)
{
    std::string name = tmp_file("negative");
    {
        out_stream os(name.c_str());
        os.open();
        os.write_cached(k_line);
        os.write_int(-3);
    }
    // The block runs in a child process, so its exit does not end the test and the file can still
    // be removed afterwards.
    EXPECT_EXIT(
        {
            in_stream is(name.c_str());
            is.open();
            annote an(&is, nullptr);
        },
        ::testing::ExitedWithCode(1), "negative immediate count -3");
    remove(name.c_str());
}

TEST_F(AnnoteTest, CountBeyondTheFileEndsInTheReadError)
{
    std::string name = tmp_file("huge");
    {
        out_stream os(name.c_str());
        os.open();
        os.write_cached(k_line);
        // One immediate follows where two thousand million are announced: the first read succeeds
        // and the second meets the end of the file.
        os.write_int(2000000000);
        immed(1).write(&os);
    }
    EXPECT_EXIT(
        {
            in_stream is(name.c_str());
            is.open();
            annote an(&is, nullptr);
        },
        ::testing::ExitedWithCode(1), "Unable to read from file");
    remove(name.c_str());
}

TEST_F(AnnoteTest, CopyAnnotesCopiesEveryImmediateView)
{
    test_object src, dst;
    int dummy = 0;
    src.append_annote(k_line, ilist({immed(5), immed("f.c")}));
    src.append_annote(k_mem_only, &dummy);   // no view: skipped
    src.append_annote(k_opaque, &dummy);     // no conversion: skipped
    src.append_annote(k_pair, new pair_data{8, 9});
    src.append_annote(k_orig_type, ilist({immed(1)})); // copied, not output
    dst.append_annote(k_fill, ilist({}));

    src.copy_annotes(&dst);
    // The structure is rebuilt with the source as the object, not the destination that receives
    // the copy.
    EXPECT_EQ(last_from_object, &src);
    // The fill annotation already there plus three of the five from src; the two without an
    // immediate view are left out.
    ASSERT_EQ(dst.annotes()->count(), 4);
    EXPECT_EQ((*dst.annotes())[0]->name(), k_fill);
    annote *line = (*dst.annotes())[1];
    EXPECT_EQ(line->name(), k_line);
    immed_list *src_line = static_cast<immed_list *>(src.peek_annote(k_line));
    EXPECT_NE(line->data(), src_line); // a list of its own
    EXPECT_TRUE(same_immeds(line->immeds(), src_line));
    line->immeds()->append(immed(6));
    EXPECT_EQ(src_line->count(), 2);

    annote *pair = (*dst.annotes())[2];
    EXPECT_EQ(pair->name(), k_pair);
    EXPECT_NE(pair->data(), src.peek_annote(k_pair)); // a new structure
    EXPECT_EQ(static_cast<pair_data *>(pair->data())->a, 8);
    EXPECT_EQ(static_cast<pair_data *>(pair->data())->b, 9);
    EXPECT_EQ((*dst.annotes())[3]->name(), k_orig_type);

    // Copying into the object itself copies each annotation once.
    test_object self;
    self.append_annote(k_line, ilist({immed(1)}));
    self.append_annote(k_reg_num, ilist({immed(2)}));
    // The walk must stop at what was the last annotation when it began; following its own appended
    // copies, it would never end.
    self.copy_annotes(&self);
    ASSERT_EQ(self.annotes()->count(), 4);
    EXPECT_EQ((*self.annotes())[2]->name(), k_line);
    EXPECT_EQ((*self.annotes())[3]->name(), k_reg_num);

    (*src.annotes())[1]->set_data(nullptr);
    (*src.annotes())[2]->set_data(nullptr);
}

TEST_F(AnnoteTest, MarkCarriesAnnotationsBothWays)
{
    test_object obj;
    obj.append_annote(k_line, ilist({immed(1), immed("m.c")}));
    obj.append_annote(k_history, ilist({immed("h")}));
    in_rrr *mrk = new in_rrr(io_mrk, nullptr);
    mrk->append_annote(k_fill, ilist({immed(0)}));

    // Moves the annotations instead of copying them: they go behind those the mark already has,
    // and obj is left empty.
    obj.annotes_to_mrk(mrk);
    EXPECT_FALSE(obj.are_annotations());
    ASSERT_EQ(mrk->annotes()->count(), 3);
    EXPECT_EQ((*mrk->annotes())[0]->name(), k_fill);
    EXPECT_EQ((*mrk->annotes())[1]->name(), k_line);
    EXPECT_EQ((*mrk->annotes())[2]->name(), k_history);

    // As read from a file: a structured annotation still in list form.
    mrk->append_annote(k_pair, ilist({immed(5), immed(6)}));
    test_object back;
    back.append_annote(k_reg_num, ilist({immed(2)}));
    // Moves everything back and also converts the pair from its list to a pair_data, with back as
    // the object. The order is then register number, fill, line, history, pair.
    back.mrk_to_annotes(mrk);
    EXPECT_FALSE(mrk->are_annotations());
    ASSERT_EQ(back.annotes()->count(), 5);
    EXPECT_EQ((*back.annotes())[0]->name(), k_reg_num);
    EXPECT_EQ((*back.annotes())[1]->name(), k_fill);
    EXPECT_EQ((*back.annotes())[3]->name(), k_history);
    EXPECT_EQ(last_from_object, &back);
    pair_data *p = static_cast<pair_data *>(back.peek_annote(k_pair));
    EXPECT_EQ(p->a, 5);
    EXPECT_EQ(p->b, 6);
    delete mrk;
}

TEST_F(AnnoteTest, CloneAnnotesInPlaceOrIntoTarget)
{
    // Left empty, so nothing is substituted and the clones must carry the same immediates.
    replacements r;
    int dummy = 0;
    test_object src, dst;
    src.append_annote(k_line, ilist({immed(3), immed("c.c")}));
    src.append_annote(k_pair, new pair_data{1, 2});
    src.append_annote(k_mem_only, &dummy);

    src.clone_annotes(&dst, &r, FALSE);
    // Three annotations give two clones, as the memory-only one has no immediate view to clone
    // from.
    ASSERT_EQ(dst.annotes()->count(), 2);
    EXPECT_EQ((*dst.annotes())[0]->name(), k_line);
    EXPECT_NE(dst.peek_annote(k_line), src.peek_annote(k_line));
    EXPECT_TRUE(same_immeds((*dst.annotes())[0]->immeds(),
                            (*src.annotes())[0]->immeds()));
    EXPECT_NE(dst.peek_annote(k_pair), src.peek_annote(k_pair));
    EXPECT_EQ(static_cast<pair_data *>(dst.peek_annote(k_pair))->b, 2);
    EXPECT_EQ(src.annotes()->count(), 3);

    // In place: each annotation with a view is replaced where it stands.
    annote *old_line = (*src.annotes())[0];
    // Kept only for comparing addresses: the in-place clone frees the old structure, so it must
    // not be read afterwards.
    void *old_pair = src.peek_annote(k_pair);
    src.clone_annotes(nullptr, &r, TRUE);
    EXPECT_EQ(pairs_freed, 1);
    ASSERT_EQ(src.annotes()->count(), 3);
    EXPECT_NE((*src.annotes())[0], old_line);
    EXPECT_EQ((*src.annotes())[0]->name(), k_line);
    EXPECT_TRUE(same_immeds((*src.annotes())[0]->immeds(),
                            {immed(3), immed("c.c")}));
    EXPECT_EQ((*src.annotes())[1]->name(), k_pair);
    EXPECT_NE(src.peek_annote(k_pair), old_pair);
    EXPECT_EQ(static_cast<pair_data *>(src.peek_annote(k_pair))->a, 1);
    // An annotation without a view cannot be rebuilt, so it stays in its place with its pointer
    // unchanged.
    EXPECT_EQ((*src.annotes())[2]->data(), &dummy);
}

TEST_F(AnnoteTest, SetImmedsByRegistration)
{
    test_object obj;
    annote flat(k_line);
    immed_list *l = ilist({immed(4)});
    // The constructor gave the flat annotation an empty list of its own, which is freed here
    // before l takes its place.
    delete static_cast<immed_list *>(flat.data());
    flat.set_immeds(l, &obj);
    EXPECT_EQ(flat.data(), l); // taken as it is

    annote pair(k_pair);
    immed_list *pl = ilist({immed(6), immed(7)});
    pair.set_immeds(pl, &obj);
    EXPECT_EQ(last_from_object, &obj);
    EXPECT_EQ(static_cast<pair_data *>(pair.data())->b, 7);
    // The list stays the caller's, and the structured view is fresh.
    immed_list *view = pair.immeds();
    EXPECT_NE(view, pl);
    EXPECT_TRUE(same_immeds(view, pl));
    delete view;
    delete pl;
}

TEST_F(AnnoteTest, AssertionTexts)
{
    test_object obj;
    // Each of these blocks runs in a child process, so what it does to obj, such as appending
    // k_nofrom, is not seen by the blocks after it.
    EXPECT_DEATH(
        {
            annote an(k_mem_only);
            an.set_immeds(ilist({immed(1)}), &obj);
        },
        "annote::set_immeds - 'annote_test_memory_only' is not registered");
    EXPECT_DEATH(
        {
            annote an(k_nofrom);
            an.set_immeds(ilist({immed(1)}), &obj);
        },
        "annote::set_immeds - 'annote_test_nofrom' is registered but has no "
        "conversion-from-immeds function");
    EXPECT_DEATH(
        {
            obj.append_annote(k_nofrom, ilist({immed(1), immed(2)}));
            obj.convert_annotes();
        },
        "vorl_object::convert_annotes - 'annote_test_nofrom' is a structured "
        "annotation and appears in the input file, but no function is "
        "provided to convert from immeds");
    std::string name = tmp_file("noview");
    EXPECT_DEATH(
        {
            out_stream os(name.c_str());
            os.open();
            annote an(k_noview);
            an.write(&os);
        },
        "False expression: iml");
    // The child process created the file and died before it could tidy up, so the parent removes
    // it.
    remove(name.c_str());
}

} // namespace
