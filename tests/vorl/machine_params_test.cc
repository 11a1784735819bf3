// The target description: its defaults, its printed form and equality.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "vorl/machine_dependent.h"

namespace {

// Runs print against a memory stream, so the tests can compare its output as a string without a
// temporary file.
std::string printed(const machine_params &mp, int depth)
{
    char *buf = nullptr;
    size_t len = 0;
    FILE *f = open_memstream(&buf, &len);
    mp.print(f, depth);
    // The stream must be closed before buf and len are read, because they are only brought up to
    // date by a flush or close. The buffer is heap memory owned by the caller, so it is freed once
    // the string has its copy.
    fclose(f);
    std::string s(buf, len);
    free(buf);
    return s;
}

TEST(MachineParams, PrintsDefaultsIndented)
{
    machine_params mp;
    // One level of depth is two spaces: at depth 1 the heading is indented by two and the lines
    // under it by four. The next test passes 0 and gets none and two.
    EXPECT_EQ(printed(mp, 1),
              "  Target machine parameters:\n"
              "    Little endian\n"
              "    Size of addressable units = 8\n"
              "    Default char type is signed\n"
              "    char type:       size = 8, align = 8\n"
              "    short type:      size = 16, align = 16\n"
              "    int type:        size = 32, align = 32\n"
              "    long type:       size = 32, align = 32\n"
              "    longlong type:   size = 64, align = 64\n"
              "    float type:      size = 32, align = 32\n"
              "    double type:     size = 64, align = 64\n"
              "    longdouble type: size = 128, align = 128\n"
              "    ptr type:        size = 32, align = 32\n"
              "    Array alignment = 32\n"
              "    Structure alignment = 32\n"
              "    Pointer difference type = 2 (see C_types enum)\n");
}

TEST(MachineParams, PrintsTheOtherWordsAndEachValueInItsPlace)
{
    machine_params mp;
    mp.is_big_endian = TRUE;
    mp.char_is_signed = FALSE;
    mp.addressable_size = 16;
    // Size and alignment get different values, 64 and 48, so a print that swapped the two columns
    // or read the wrong table would not match. The array and structure alignments differ for the
    // same reason.
    mp.size[C_long] = 64;
    mp.align[C_long] = 48;
    mp.array_align = 8;
    mp.struct_align = 16;
    mp.ptr_diff_type = C_long;
    std::string s = printed(mp, 0);
    EXPECT_NE(s.find("Target machine parameters:\n  Big endian\n"
                     "  Size of addressable units = 16\n"
                     "  Default char type is unsigned\n"),
              std::string::npos)
        << s;
    EXPECT_NE(s.find("  long type:       size = 64, align = 48\n"), std::string::npos) << s;
    EXPECT_NE(s.find("  Array alignment = 8\n  Structure alignment = 16\n"
                     "  Pointer difference type = 3 (see C_types enum)\n"),
              std::string::npos)
        << s;
}

TEST(MachineParams, EqualityLooksAtEveryField)
{
    // Each entry moves one field or table element off its default, so a comparison that skipped it
    // would still report equality. A new value must differ from the default to prove anything. The
    // tables are sampled at char and ptr, the first and last types printed.
    const std::function<void(machine_params &)> changes[] = {
        [](machine_params &m) { m.is_big_endian = TRUE; },
        [](machine_params &m) { m.addressable_size = 16; },
        [](machine_params &m) { m.char_is_signed = FALSE; },
        [](machine_params &m) { m.size[C_char] = 16; },
        [](machine_params &m) { m.size[C_ptr] = 64; },
        [](machine_params &m) { m.align[C_double] = 32; },
        [](machine_params &m) { m.align[C_ptr] = 64; },
        [](machine_params &m) { m.array_align = 64; },
        [](machine_params &m) { m.struct_align = 8; },
        [](machine_params &m) { m.ptr_diff_type = C_long; },
    };
    machine_params a, b;
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a != b);
    int n = 0;
    for (const auto &change : changes) {
        // A fresh object for each pass keeps the changes from piling up. The index in the message
        // counts from 0, so "change 4" is the size of ptr.
        machine_params c;
        change(c);
        EXPECT_FALSE(a == c) << "change " << n;
        EXPECT_TRUE(a != c) << "change " << n;
        n++;
    }
}

}  // namespace
