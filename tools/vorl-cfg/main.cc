/* vorl-cfg: draws the control-flow graph of each procedure of a VORL file.
 *
 * vorl-cfg infile [-proc NAME] [-dom] [-o out.dot|out.svg]
 *
 * Every procedure with a body is lowered to the simple form, as a pass sees
 * it, and drawn as Graphviz text (cfg_dot.h): to standard output, to a .dot
 * file, or through Graphviz's dot program (from the graphviz package) to an
 * .svg file. -proc draws one procedure only; -dom adds its dominator tree.
 * The file is only read; nothing is written back.
 *
 * Errors of the command line, an unknown procedure, an output that cannot
 * be written and a dot that fails are one line on standard error and exit
 * status 1; a bad input file is reported by the library, naming it.
 */
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "pass/driver.h"
#include "tools/vorl-cfg/cfg_dot.h"
#include "tools/tool_message.h"
#include "vorl/vorl.h"

extern char **environ;

static const char *prog = "vorl-cfg";

static const char *usage_line = "usage: vorl-cfg infile [-proc NAME] [-dom] [-o out.dot|out.svg]";

[[noreturn]] static void fail(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    vtool_fail(prog, fmt, ap);
}

[[noreturn]] static void bad_usage(const char *fmt, const char *arg)
{
    fprintf(stderr, "%s: ", prog);
    fprintf(stderr, fmt, arg);
    fprintf(stderr, "\n%s\n", usage_line);
    exit(1);
}

static void help()
{
    printf("%s\n\n"
           "Draws the control-flow graph of each procedure of a VORL file, one box per\n"
           "basic block holding its simple-form listing; back edges of loops are dashed\n"
           "and red.\n\n"
           "  -proc NAME    draw only the procedure NAME\n"
           "  -dom          draw the dominator tree beside each graph\n"
           "  -o FILE       write FILE: Graphviz text for .dot, a picture for .svg\n"
           "                (made by Graphviz's dot); without -o, the text goes to\n"
           "                standard output\n"
           "  -h, --help    show this text\n",
           usage_line);
}

struct request {
    char *infile = nullptr;
    const char *proc = nullptr;
    bool dom = false;
    const char *out = nullptr;
    bool svg = false;
};

static bool ends_with(const char *s, const char *suffix)
{
    size_t n = strlen(s), m = strlen(suffix);
    return n >= m && strcmp(s + n - m, suffix) == 0;
}

static request parse(int argc, char **argv)
{
    request r;
    for (int k = 1; k < argc; k++) {
        const char *a = argv[k];
        if (strcmp(a, "-h") == 0 || strcmp(a, "--help") == 0) {
            help();
            exit(0);
        } else if (strcmp(a, "-dom") == 0) {
            r.dom = true;
        } else if (strcmp(a, "-proc") == 0 || strcmp(a, "-o") == 0) {
            if (k + 1 >= argc)
                bad_usage("%s needs an argument", a);
            (a[1] == 'p' ? r.proc : r.out) = argv[++k];
        } else if (a[0] == '-' && a[1] != '\0') {
            bad_usage("unknown option %s", a);
        } else if (r.infile != nullptr) {
            bad_usage("one input file only (%s is another)", a);
        } else {
            r.infile = argv[k];
        }
    }
    if (r.infile == nullptr)
        bad_usage("%s", "no input file");
    if (r.out != nullptr) {
        r.svg = ends_with(r.out, ".svg");
        if (!r.svg && !ends_with(r.out, ".dot"))
            bad_usage("the output must be a .dot or an .svg file, not %s", r.out);
    }
    return r;
}

static void write_file(const char *path, const std::string &text)
{
    FILE *fp = fopen(path, "w");
    if (fp == nullptr)
        fail("cannot write %s: %s", path, strerror(errno));
    bool ok = fwrite(text.data(), 1, text.size(), fp) == text.size();
    ok &= fclose(fp) == 0;
    if (!ok)
        fail("cannot write %s: %s", path, strerror(errno));
}

/* dot -Tsvg -o PATH, fed the text on its standard input; no shell sees
 * the path. */
static void render_svg(const char *path, const std::string &text)
{
    int fds[2];
    if (pipe(fds) != 0)
        fail("cannot run dot: %s", strerror(errno));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    std::string out_arg = std::string("-o") + path;
    char *args[] = {(char *)"dot", (char *)"-Tsvg", (char *)out_arg.c_str(), nullptr};
    pid_t pid;
    int err = posix_spawnp(&pid, "dot", &actions, nullptr, args, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[0]);
    if (err != 0) {
        close(fds[1]);
        fail("cannot run dot (it comes with the graphviz package): %s", strerror(err));
    }
    signal(SIGPIPE, SIG_IGN);
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fds[1], text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += (size_t)n;
    }
    close(fds[1]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        fail("dot could not draw %s (exit status %d)", path,
             WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    if (done < text.size())
        fail("dot stopped reading its input for %s", path);
}

int main(int argc, char **argv)
{
    init_vorl(argc, argv);
    request r = parse(argc, argv);
    if (access(r.infile, R_OK) != 0)
        fail("cannot read %s: %s", r.infile, strerror(errno));

    std::string text = dot_graph_begin();
    unsigned drawn = 0;
    pass_step draw = {"vorl-cfg", [&](simple_instr *list, char *proc_name) {
                          if (r.proc == nullptr || strcmp(r.proc, proc_name) == 0)
                              text += dot_procedure(list, proc_name, drawn++, r.dom);
                          return list;
                      }};
    run_pipeline(r.infile, nullptr, &draw, 1, pipeline_options());
    text += dot_graph_end();
    if (r.proc != nullptr && drawn == 0)
        fail("no procedure %s with a body in %s", r.proc, r.infile);

    if (r.out == nullptr) {
        if (fwrite(text.data(), 1, text.size(), stdout) != text.size() || fflush(stdout) != 0)
            fail("cannot write the standard output: %s", strerror(errno));
    } else if (r.svg) {
        render_svg(r.out, text);
    } else {
        write_file(r.out, text);
    }
    return 0;
}
