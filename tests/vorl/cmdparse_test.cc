// The table-driven option parser: defaults, removal of options wherever
// they stand, each value kind, and the missing-argument error.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vorl/cmdparse.h"

namespace {

// An argv that the parser may rewrite, ended by a null entry as in main.
struct arg_vector {
    std::vector<std::string> texts;
    std::vector<char *> ptrs;
    int argc;

    explicit arg_vector(std::vector<std::string> args) : texts(std::move(args))
    {
        for (std::string &t : texts)
            ptrs.push_back(&t[0]);
        ptrs.push_back(nullptr);
        argc = (int)texts.size();
    }
    std::vector<std::string> rest() const
    {
        std::vector<std::string> out;
        for (int i = 0; i < argc; i++)
            out.push_back(ptrs[i]);
        return out;
    }
};

TEST(ParseCmdLineInt, HexAndDecimal)
{
    const struct {
        const char *text;
        int value;
    } cases[] = {
        {"0x1F", 31}, {"0X1f", 31}, {"12abc", 12}, {"12", 12},
        {"-7", -7},   {"abc", 0},   {"0xffffffff", -1}, {"017", 17},
    };
    for (const auto &c : cases)
        EXPECT_EQ(parse_cmd_line_int(c.text), c.value) << c.text;
}

struct option_values {
    boolean flag = 7;     // not a boolean value: shows the default was stored
    int number = -99;
    double real = -99.0;
    char *text = nullptr;
    const char *list[4] = {nullptr, nullptr, nullptr, nullptr};
    const char **list_var = list;
};

std::vector<cmd_line_option> table_for(option_values &v)
{
    return {
        {CLO_NOARG, "-f", "", &v.flag},
        {CLO_INT, "-n", "0x10", &v.number},
        {CLO_DOUBLE, "-d", "2.5", &v.real},
        {CLO_STRING, "-s", "none", &v.text},
        {CLO_MULTI_STRING, "-m", "end", &v.list_var},
    };
}

TEST(ParseCmdLine, DefaultsWhenAbsent)
{
    option_values v;
    std::vector<cmd_line_option> table = table_for(v);
    arg_vector av({"prog", "in", "-foo"});
    parse_cmd_line(av.argc, av.ptrs.data(), table.data(), (int)table.size());

    EXPECT_EQ(v.flag, FALSE);
    EXPECT_EQ(v.number, 16);
    EXPECT_DOUBLE_EQ(v.real, 2.5);
    EXPECT_STREQ(v.text, "none");
    EXPECT_STREQ(v.list[0], "end");
    // An unknown word that looks like an option stays for the program.
    EXPECT_EQ(av.rest(), (std::vector<std::string>{"prog", "in", "-foo"}));
    EXPECT_EQ(av.ptrs[av.argc], nullptr);
}

TEST(ParseCmdLine, RemovesEveryOptionAndItsArgumentWhereverItStands)
{
    option_values v;
    std::vector<cmd_line_option> table = table_for(v);
    arg_vector av({"prog", "-f", "in", "-n", "0x1F", "-d", "0.25", "out", "-s", "word",
                   "-m", "a", "-f", "-m", "b"});
    parse_cmd_line(av.argc, av.ptrs.data(), table.data(), (int)table.size());

    EXPECT_EQ(av.rest(), (std::vector<std::string>{"prog", "in", "out"}));
    EXPECT_EQ(av.ptrs[av.argc], nullptr);  // the final null moved down too
    EXPECT_EQ(v.flag, TRUE);
    EXPECT_EQ(v.number, 31);
    EXPECT_DOUBLE_EQ(v.real, 0.25);
    EXPECT_STREQ(v.text, "word");
    EXPECT_STREQ(v.list[0], "a");
    EXPECT_STREQ(v.list[1], "b");
    EXPECT_STREQ(v.list[2], "end");  // the collected values end with the default
    // The stored texts are copies, not the caller's argv entries.
    EXPECT_NE(v.text, av.texts[9].data());
    // They are the caller's to free.
    delete[] v.text;
    delete[] v.list[0];
    delete[] v.list[1];
}

TEST(ParseCmdLine, ProgramNameIsMatchedLikeAnyArgument)
{
    boolean flag = FALSE;
    cmd_line_option table[] = {{CLO_NOARG, "-f", "", &flag}};
    arg_vector av({"-f", "-f", "x"});
    parse_cmd_line(av.argc, av.ptrs.data(), table, 1);
    EXPECT_EQ(flag, TRUE);
    EXPECT_EQ(av.rest(), (std::vector<std::string>{"x"}));
}

TEST(ParseCmdLineDeathTest, OptionWithoutItsArgument)
{
    _vorl_prog_base_name = const_cast<char *>("pass");
    int number = 0;
    cmd_line_option table[] = {{CLO_INT, "-x", "0", &number}};
    arg_vector av({"prog", "in", "-x"});
    EXPECT_EXIT(parse_cmd_line(av.argc, av.ptrs.data(), table, 1),
                ::testing::ExitedWithCode(1),
                ::testing::Matcher<const std::string &>(
                    std::string("pass:Error: '-x' requires an argument\n")));
    _vorl_prog_base_name = nullptr;
}

TEST(ParseCmdLineDeathTest, UnknownKind)
{
    int number = 0;
    cmd_line_option table[] = {{(cmd_line_option_kind)5, "-x", "0", &number}};
    arg_vector av({"prog"});
    EXPECT_DEATH(parse_cmd_line(av.argc, av.ptrs.data(), table, 1),
                 "\\*\\*\\*\\* parse_cmd_line - unknown argument kind 5\n$");
}

}  // namespace
