/* Tests of the library's error hook (_vorl_longjmp_env): after an error
 * jumps out of a read, the library goes on working. The jump abandons the
 * frames of the read; the state that counted or linked them must go too,
 * or the next reads inherit it: here the depth of nested lists, which
 * grew with every abandoned read until a sound file was refused as nested
 * too deeply. */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <csetjmp>
#include <set>
#include <string>

#include "vorl/fileset_fixture.h"

namespace {

using namespace vorl_files;

/* Reads every procedure body of the file under the hook; TRUE when the
 * library refused it (the error jumped). What the read built is dropped,
 * as a program using the hook has to. */
bool refused(const std::string &path)
{
    std::set<int> open_before;
    for (int fd = 3; fd < 256; fd++)
        if (fcntl(fd, F_GETFD) != -1) open_before.insert(fd);
    jmp_buf env;
    _vorl_longjmp_env = &env;
    volatile bool jumped = true;
    if (setjmp(env) == 0) {
        new_file_set();
        file_set_entry *e = fileset->add_file(path.c_str(), nullptr);
        e->reset_proc_iter();
        while (proc_sym *p = e->next_proc()) {
            p->read_proc(FALSE, FALSE);
            p->flush_proc();
        }
        jumped = false;
    }
    _vorl_longjmp_env = nullptr;
    if (jumped) {
        fileset = nullptr;  /* half-built: abandoned, not deleted */
        for (int fd = 3; fd < 256; fd++) /* its streams' descriptors */
            if (open_before.count(fd) == 0) close(fd);
        write_scope = nullptr;
        free_error_handler(); /* its clues name abandoned objects */
        init_error_handler();
    } else {
        end_file_set();
    }
    return jumped;
}

TEST(ErrorJump, SoundFileReadsAfterManyRefusedOnes)
{
    /* An instruction naming one without a result: refused inside the
     * body's list. */
    std::string bad = std::string(VORL_TEST_DATA) + "/../lit/bad-input/Inputs/mark-source.vorl";
    std::string good = std::string(VORL_TEST_DATA) + "/fileset/rich.vorl";
    ASSERT_FALSE(refused(good));
    for (int k = 0; k < 1100; k++) ASSERT_TRUE(refused(bad)) << "read " << k;
    EXPECT_FALSE(refused(good));
}

} // namespace
