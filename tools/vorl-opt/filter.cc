/* filter.cc: passes run as commands (see filter.h).
 *
 * The command runs once per procedure, started with posix_spawnp (which
 * tells a command that could not be started from one that ran and failed,
 * and costs less than a fork of this program). Its input is written and
 * its output read through two pipes watched with poll, so that neither
 * side can block the other whatever the sizes; its standard error is ours.
 */
#include "tools/vorl-opt/filter.h"

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "simple/check.h"
#include "simple/json.h"
#include "simple/list_edit.h"
#include "simple/list_names.h"
#include "simple/listing_input.h"
#include "tools/tool_message.h"
#include "vorl/vorl.h"

/* The most a command may write for one procedure: far beyond any list's
 * text, but a runaway command stops with a message instead of exhausting
 * memory. */
static const size_t max_output = (size_t)1 << 31;

[[noreturn]] static void stop(const char *fmt, ...)
{
    fflush(stdout);
    va_list ap;
    va_start(ap, fmt);
    vtool_fail("vorl-opt", fmt, ap);
}

bool split_command(const char *line, std::vector<std::string> *words, std::string *error)
{
    words->clear();
    const char *p = line;
    for (;;) {
        while (*p == ' ' || *p == '\t' || *p == '\n')
            p++;
        if (*p == '\0')
            break;
        std::string w;
        while (*p != '\0' && *p != ' ' && *p != '\t' && *p != '\n') {
            if (*p == '\'' || *p == '"') {
                char q = *p++;
                while (*p != '\0' && *p != q) {
                    if (q == '"' && *p == '\\' && (p[1] == '"' || p[1] == '\\'))
                        p++;
                    w += *p++;
                }
                if (*p != q) {
                    *error = std::string("unfinished ") + q + "..." + q + " quote";
                    return false;
                }
                p++;
            } else if (*p == '\\' && p[1] != '\0') {
                w += p[1];
                p += 2;
            } else {
                w += *p++;
            }
        }
        words->push_back(w);
    }
    if (words->empty()) {
        *error = "no command given";
        return false;
    }
    return true;
}

namespace {

struct filter {
    const char *command;               /* as given, for messages */
    std::vector<std::string> words;
    filter_form form;
};

/* Runs the command with input on its standard input; its standard output
 * goes to *output. Returns the wait status. */
int run_command(const filter &f, const char *proc_name, const std::string &input,
                std::string *output)
{
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0)
        stop("cannot make pipes for the filter %s: %s", f.command, strerror(errno));
    fflush(stdout);
    fflush(stderr);
    std::vector<char *> argv;
    for (const std::string &w : f.words)
        argv.push_back(const_cast<char *>(w.c_str()));
    argv.push_back(nullptr);
    /* The command gets the pipes as its standard input and output (the
     * originals close on exec) and SIGPIPE back, which this program
     * ignores. */
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
    pid_t pid;
    int e = posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    close(in[0]);
    close(out[1]);
    if (e != 0) {
        close(in[1]);
        close(out[0]);
        stop("%s: cannot run the filter %s: %s", proc_name, f.command, strerror(e));
    }

    fcntl(in[1], F_SETFL, O_NONBLOCK);
    size_t sent = 0;
    bool writing = true;
    if (input.empty()) {
        close(in[1]);
        writing = false;
    }
    char buf[65536];
    for (;;) {
        struct pollfd fds[2] = {{out[0], POLLIN, 0}, {writing ? in[1] : -1, POLLOUT, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            stop("filter %s: %s", f.command, strerror(errno));
        }
        if (writing && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP))) {
            ssize_t n = write(in[1], input.data() + sent, input.size() - sent);
            if (n > 0)
                sent += (size_t)n;
            /* A command that stops reading early (EPIPE) is judged by its
             * exit status and its output. */
            if ((n < 0 && errno != EAGAIN && errno != EINTR) || sent == input.size()) {
                close(in[1]);
                writing = false;
            }
        }
        if (fds[0].revents & (POLLIN | POLLERR | POLLHUP)) {
            ssize_t n = read(out[0], buf, sizeof buf);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            if (output->size() + (size_t)n > max_output) {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
                stop("filter %s: more than %zu bytes of output", f.command, max_output);
            }
            output->append(buf, (size_t)n);
        }
    }
    if (writing)
        close(in[1]);
    close(out[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR)
        ;
    return status;
}

/* The procedure being worked on, for the symbols of its scope. */
proc_sym *find_proc(const char *name)
{
    file_set_entry_list_iter it(fileset->file_list());
    while (!it.is_empty()) {
        proc_sym *p = it.step()->symtab()->lookup_proc(name, TRUE);
        if (p != nullptr && p->block() != nullptr)
            return p;
    }
    return nullptr;
}

simple_instr *run_filter(const filter &f, simple_instr *list, char *proc_name)
{
    list_names names(list);
    std::string input;
    if (f.form == FILTER_JSON)
        write_list_json(input, proc_name, list, names);
    else
        input = listing_text(list, proc_name);

    std::string output;
    int status = run_command(f, proc_name, input, &output);
    if (WIFSIGNALED(status))
        stop("%s: the filter %s was killed by signal %d", proc_name, f.command, WTERMSIG(status));
    if (WEXITSTATUS(status) != 0)
        stop("%s: the filter %s exited with status %d", proc_name, f.command,
             WEXITSTATUS(status));

    // The listing sent always starts with its header line, so a listing
    // filter that gives back no text at all has failed without saying so;
    // reading that as an empty list would silently empty the procedure.
    if (f.form == FILTER_LISTING && output.find_first_not_of(" \t\r\n") == std::string::npos)
        stop("%s: the filter %s wrote nothing: a list with no instructions is the line "
             "\"Procedure %s:\" alone",
             proc_name, f.command, proc_name);

    proc_sym *p = find_proc(proc_name);
    vorl_assert_message(p != nullptr, ("run_filter - procedure %s not found", proc_name));
    list_world world = simple_world(p);
    simple_instr *back = nullptr;
    std::string error;
    bool ok = f.form == FILTER_JSON
                  ? read_list_json(output.data(), output.size(), proc_name, names, world, &back,
                                   &error)
                  : read_listing(output.data(), output.size(), proc_name, names, world, &back,
                                 &error);
    if (!ok)
        stop("%s: the output of the filter %s: %s", proc_name, f.command, error.c_str());
    std::vector<simple_fault> faults = simple_check(back, proc_name);
    if (!faults.empty()) {
        fflush(stdout);
        fprintf(stderr, "vorl-opt: the filter %s gave back %u fault%s in procedure %s:\n",
                f.command, (unsigned)faults.size(), faults.size() == 1 ? "" : "s", proc_name);
        for (const simple_fault &fault : faults)
            fprintf(stderr, "%s\n", fault.text.c_str());
        exit(1);
    }
    list_free(list);
    return back;
}

} // namespace

pass_step filter_step(const char *command, filter_form form)
{
    /* A command that stops reading its input must not end vorl-opt. */
    signal(SIGPIPE, SIG_IGN);
    filter f{command, {}, form};
    std::string error;
    if (!split_command(command, &f.words, &error))
        stop("%s \"%s\": %s", form == FILTER_JSON ? "-filter" : "-text-filter", command,
             error.c_str());
    std::string name = std::string(form == FILTER_JSON ? "filter " : "text-filter ") + command;
    /* Interned: the step's name lasts the run, freed with the library's
     * strings. */
    return {lexicon->enter(name.c_str())->sp,
            [f](simple_instr *list, char *proc_name) { return run_filter(f, list, proc_name); }};
}
