// Library start-up and shut-down: option removal, the recorded command
// line, the "-version" banner, the order of library initialisers and
// finalisers, and the out-of-memory report. The library's start-up state
// is process-wide and is created once per process, so every case runs in a
// child process and reports what it saw on standard error.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "vorl/fileset.h"
#include "vorl/initvorl.h"
#include "vorl/lib_ver.h"
#include "vorl/stringtable.h"

namespace {

::testing::Matcher<const std::string &> exactly(const std::string &text)
{
    // EXPECT_EXIT takes a plain string as a regular expression to search for. A Matcher built from
    // a string value instead demands that the child's whole standard error equal the text, so
    // brackets and dots need no escaping and a single extra line fails the case.
    return ::testing::Matcher<const std::string &>(text);
}

// An argv that init_vorl may rewrite, ended by a null entry as in main.
struct arg_vector {
    // The strings own the characters and ptrs points into them, so texts must not be changed once
    // the constructor has run.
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
    // Joins the entries that init_vorl left and checks that the null entry moved down with them.
    // After five of nine arguments are removed, ptrs[4] must be null, not just the old ptrs[9].
    std::string rest() const
    {
        std::string out;
        for (int i = 0; i < argc; i++)
            out += std::string(i ? " " : "") + ptrs[i];
        return out + (ptrs[argc] == nullptr ? "" : " <no final null>");
    }
};

TEST(InitVorlDeathTest, RemovesLibraryOptionsAndKeepsThemInTheCommandLine)
{
    // Nine entries go in. Both copies of -no-warn and the three other library options are taken
    // out, which leaves four. The unknown -foo stays, and the recorded command line still holds
    // all nine in their first order.
    auto run = [] {
        arg_vector av({"/opt/bin/prog", "-no-warn", "in", "-err-context", "-foo", "out",
                       "-warn-only-once", "-no-glob-check", "-no-warn"});
        init_vorl(av.argc, av.ptrs.data());
        fprintf(stderr, "%d [%s] %d%d%d%d [%s] [%s] [%s]\n", av.argc, av.rest().c_str(),
                ignore_warnings, show_error_context, warn_only_once,
                disable_global_symtab_check, _vorl_command_line, _vorl_program_name,
                _vorl_prog_base_name);
        exit(0);
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(0),
                exactly("4 [/opt/bin/prog in -foo out] 1111 "
                        "[/opt/bin/prog -no-warn in -err-context -foo out -warn-only-once "
                        "-no-glob-check -no-warn] [/opt/bin/prog] [prog]\n"));
}

TEST(InitVorlDeathTest, ProgramNameWithoutDirectory)
{
    auto run = [] {
        arg_vector av({"prog"});
        init_vorl(av.argc, av.ptrs.data());
        fprintf(stderr, "[%s] [%s] [%s]\n", _vorl_program_name, _vorl_prog_base_name,
                _vorl_command_line);
        exit(0);
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), exactly("[prog] [prog] [prog]\n"));
}

void announce_init(int &argc, char *argv[])
{
    // Prints the last remaining argument, which shows that an initialiser gets argc and argv after
    // the library options were taken out: "prog -no-warn in" arrives as argc=2 with "in" at the
    // end.
    fprintf(stderr, "init %s argc=%d lexicon=%d fileset=%d\n", argv[argc - 1], argc,
            lexicon != nullptr, fileset != nullptr);
}
void announce_exit_first()
{
    fprintf(stderr, "exit first lexicon=%d\n", lexicon != nullptr);
}
void announce_exit_second()
{
    fprintf(stderr, "exit second\n");
}

TEST(InitVorlDeathTest, VersionBannerListsLibrariesAndStopsBeforeInitialisers)
{
    auto run = [] {
        // The initialiser is registered only to be seen if it runs: its output would spoil the
        // exact banner match. In the same way "returned" and status 3 would give away an init_vorl
        // that came back.
        register_library("extra", "2.0", "built today", announce_init, nullptr);
        arg_vector av({"/usr/bin/prog", "in", "-version", "out"});
        init_vorl(av.argc, av.ptrs.data());
        fprintf(stderr, "returned\n");
        exit(3);
    };
    std::string banner = std::string("prog ") + prog_ver_string + " " + prog_who_string +
                         "\n"
                         "    Based on VORL distribution 1.1.2\n"
                         "    Linked with:\n"
                         "  libvorl 5.228 " +
                         libvorl_who_string +
                         "\n"
                         "  libextra 2.0 built today\n";
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), exactly(banner));
}

TEST(InitVorlDeathTest, InitialisersInListOrderFinalisersInReverse)
{
    auto run = [] {
        register_library("first", "1", "", announce_init, announce_exit_first);
        register_library("second", "1", "", announce_init, announce_exit_second);
        arg_vector av({"prog", "-no-warn", "in"});
        init_vorl(av.argc, av.ptrs.data());
        exit_vorl();
        fprintf(stderr, "after lexicon=%d fileset=%d libraries=%d\n", lexicon != nullptr,
                fileset != nullptr, vorl_libraries != nullptr);
        exit(0);
    };
    // The VORL library comes first although it registers last, and is
    // finalised last, so the others may use it in their finalisers.
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(0),
                exactly("init in argc=2 lexicon=1 fileset=1\n"
                        "init in argc=2 lexicon=1 fileset=1\n"
                        "exit second\n"
                        "exit first lexicon=1\n"
                        "after lexicon=0 fileset=0 libraries=0\n"));
}

TEST(InitVorlDeathTest, CanStartAgainAfterShutDown)
{
    auto run = [] {
        arg_vector av({"prog"});
        init_vorl(av.argc, av.ptrs.data());
        exit_vorl();
        // The second start uses another program name, so a base name left over from the first
        // start would show up as "prog".
        arg_vector again({"prog2"});
        init_vorl(again.argc, again.ptrs.data());
        fprintf(stderr, "%s %d\n", _vorl_prog_base_name, lexicon != nullptr && fileset != nullptr);
        exit(0);
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), exactly("prog2 1\n"));
}

#if !defined(__SANITIZE_ADDRESS__)
TEST(InitVorlDeathTest, AllocationFailureIsReported)
{
    auto run = [] {
        arg_vector av({"/bin/pass"});
        init_vorl(av.argc, av.ptrs.data());
        // 2^62 bytes is more than a 64-bit process can map, yet still below the largest size new[]
        // accepts for char, so the request reaches the allocator and fails there. The volatile
        // pointer and the write through it keep the compiler from dropping the unused allocation.
        size_t huge = (size_t)1 << 62;
        volatile char *p = new char[huge];
        p[0] = 1;
        exit(0);
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(1), exactly("pass:Error: Out of Memory\n"));
}
#endif

}  // namespace
