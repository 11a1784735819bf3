/* Tests of output that is complete or absent: a stream that cannot write
 * its buffered bytes fails at close, a replaced file appears under its name
 * only when finished, and an unfinished one leaves the old file (or none)
 * in place. /dev/full stands for a full disk. */
#include "vorl/output_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "vorl/vorlstreams.h"

namespace {

std::string tmp_path(const std::string &name)
{
    return std::string(VORL_TEST_TMP) + "/output_" + name;
}

bool exists(const std::string &path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

std::string contents(const std::string &path)
{
    std::string s;
    FILE *f = fopen(path.c_str(), "rb");
    if (f == nullptr) return "<none>";
    int c;
    while ((c = fgetc(f)) != EOF) s.push_back((char)c);
    fclose(f);
    return s;
}

void put(const std::string &path, const std::string &text)
{
    FILE *f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fputs(text.c_str(), f);
    fclose(f);
}

/* Files in the test folder whose name starts with the target's. */
int files_beside(const std::string &target)
{
    std::string dir = target.substr(0, target.rfind('/'));
    std::string base = target.substr(target.rfind('/') + 1);
    int n = 0;
    std::string cmd = "ls -a '" + dir + "'";
    FILE *p = popen(cmd.c_str(), "r");
    char line[4096];
    while (fgets(line, sizeof line, p) != nullptr)
        if (strncmp(line, base.c_str(), base.size()) == 0) n++;
    pclose(p);
    return n;
}

TEST(OutputFile, BufferedBytesThatCannotBeWrittenFailTheClose)
{
    /* The header fits the buffer; only the close meets the full disk. */
    EXPECT_EXIT(
        {
            out_stream os("/dev/full");
            os.open();
            os.close();
            exit(0);
        },
        ::testing::ExitedWithCode(1),
        "Unable to write to file \"/dev/full\" - No space left on device");
}

TEST(OutputFile, FlushAndCloseReportTheSystemsReason)
{
    FILE *f = fopen("/dev/full", "w");
    ASSERT_NE(f, nullptr);
    fputs("lost", f);
    EXPECT_EQ(output_failure(f), ENOSPC);
    fputs("lost again", f);
    EXPECT_EQ(close_output(f), ENOSPC);

    std::string ok = tmp_path("fine.txt");
    f = fopen(ok.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fputs("kept", f);
    EXPECT_EQ(output_failure(f), 0);
    EXPECT_EQ(close_output(f), 0);
    EXPECT_EQ(contents(ok), "kept");
}

TEST(OutputFile, ReplacedFileAppearsOnlyWhenFinished)
{
    std::string target = tmp_path("replaced.vorl");
    put(target, "old");
    {
        out_stream os(target.c_str());
        os.replace_when_finished();
        os.open();
        os.write_int(7);
        os.close();
        EXPECT_EQ(contents(target), "old");
        os.open(); /* reopened where it was, still under the temporary */
        os.write_int(8);
        os.finish();
        EXPECT_EQ(contents(target).size(), 32u + 8u);
        EXPECT_EQ(files_beside(target), 1);
    }
    EXPECT_EQ(contents(target).size(), 32u + 8u);
    struct stat st;
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
}

TEST(OutputFile, UnfinishedReplacementLeavesTheOldFileAndNoTemporary)
{
    std::string target = tmp_path("unfinished.vorl");
    put(target, "old");
    {
        out_stream os(target.c_str());
        os.replace_when_finished();
        os.open();
        os.write_int(7);
        EXPECT_EQ(files_beside(target), 2);
    }
    EXPECT_EQ(contents(target), "old");
    EXPECT_EQ(files_beside(target), 1);

    /* A run that ends before finishing (an error line's exit) removes its
     * temporary too. */
    std::string fresh = tmp_path("never.vorl");
    unlink(fresh.c_str());
    EXPECT_EXIT(
        {
            out_stream *os = new out_stream(fresh.c_str());
            os->replace_when_finished();
            os->open();
            exit(3);
        },
        ::testing::ExitedWithCode(3), "");
    EXPECT_EQ(files_beside(fresh), 0);
}

TEST(OutputFile, LinkKeepsPointingAtTheReplacedFile)
{
    std::string real = tmp_path("real.vorl"), link = tmp_path("link.vorl");
    unlink(link.c_str());
    put(real, "old");
    ASSERT_EQ(symlink(real.c_str(), link.c_str()), 0);
    {
        out_stream os(link.c_str());
        os.replace_when_finished();
        os.open();
        os.finish();
    }
    struct stat st;
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(contents(real).size(), 32u);
}

TEST(OutputFile, DevicesAreWrittenDirectly)
{
    char *w = begin_output_file("/dev/null");
    EXPECT_STREQ(w, "/dev/null");
    EXPECT_EQ(finish_output_file(w), 0);
    abandon_output_file(w);
    EXPECT_TRUE(exists("/dev/null"));
    delete[] w;
}

} // namespace
