/* harness.cc: the guarded run of the library for the fuzz targets.
 *
 * An interrupted run leaves its streams open: their FILE handles are found
 * on the C library's list of open streams (glibc's _IO_list_all, which the
 * fuzz build may rely on: it runs on Linux only) and closed, so that a long
 * run neither runs out of descriptors nor keeps their buffers.
 */
#include "fuzz/harness.h"

#include <sys/stat.h>
#include <unistd.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <set>

#include "vorl/vorl.h"

extern "C" FILE *_IO_list_all;

namespace vorl_fuzz {

namespace {

std::string folder;
const char *program_name = "fuzz";

std::set<FILE *> open_files()
{
    std::set<FILE *> s;
    for (FILE *f = _IO_list_all; f != nullptr; f = f->_chain) s.insert(f);
    return s;
}

void close_new_files(const std::set<FILE *> &before)
{
    std::set<FILE *> now = open_files();
    for (FILE *f : now)
        if (before.count(f) == 0) fclose(f);
}

/* Drops what an interrupted run built: nothing of it is deleted. */
void abandon_run()
{
    fileset = nullptr;
    write_scope = nullptr;
    last_diagnostic_proc = nullptr;
    in_context_search = FALSE;
    free_error_handler(); /* the clues name abandoned objects */
    init_error_handler();
}

}  // namespace

void start(const char *program)
{
    program_name = program;
    if (freopen("/dev/null", "w", stdout) == nullptr) finding("cannot open /dev/null");
    char tmpl[] = "/tmp/vorl-fuzz.XXXXXX";
    const char *base = getenv("VORL_FUZZ_TMP");
    std::string t = base != nullptr ? std::string(base) + "/vorl-fuzz.XXXXXX" : tmpl;
    std::string buf = t;
    if (mkdtemp(&buf[0]) == nullptr) finding("cannot make a private folder", t);
    folder = buf;
}

std::string path(const char *name)
{
    return folder + "/" + name;
}

void put_file(const std::string &file, const uint8_t *data, size_t size)
{
    FILE *f = fopen(file.c_str(), "wb");
    if (f == nullptr) finding("cannot write", file);
    if (size != 0 && fwrite(data, 1, size, f) != size) finding("cannot write", file);
    if (fclose(f) != 0) finding("cannot write", file);
}

bool run_guarded(const std::function<void()> &fn)
{
    std::set<FILE *> before = open_files();
    static char arg0[64];
    strncpy(arg0, program_name, sizeof arg0 - 1);
    static char *argv[] = {arg0, nullptr};
    int argc = 1;
    init_vorl(argc, argv);

    jmp_buf env;
    volatile bool completed = false;
    _vorl_longjmp_env = &env;
    if (setjmp(env) == 0) {
        fn();
        completed = true;
    }
    _vorl_longjmp_env = nullptr;
    if (!completed) abandon_run();
    exit_vorl();
    /* Streams an interrupted run left open: their files closed and their
     * buffers freed, so that a long run does not collect them. */
    base_stream::abandon_open_streams();
    close_new_files(before);
    remove_unfinished_outputs();
    return completed;
}

std::string captured_stdout(const std::function<void()> &fn, bool *completed)
{
    char *buf = nullptr;
    size_t len = 0;
    FILE *mem = open_memstream(&buf, &len);
    if (mem == nullptr) finding("open_memstream failed");
    FILE *saved = stdout;
    stdout = mem;
    *completed = run_guarded(fn);
    stdout = saved;
    fclose(mem);
    std::string text(buf, len);
    free(buf);
    return text;
}

void finding(const char *what, const std::string &detail)
{
    fprintf(stderr, "\n==== finding: %s\n%s\n", what, detail.c_str());
    fflush(stderr);
    abort();
}

}  // namespace vorl_fuzz
