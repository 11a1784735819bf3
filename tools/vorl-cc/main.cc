/* main.cc: the driver of vorl-cc, the C front end.
 *
 *   vorl-cc [options] file.c [-o file.vorl]
 *
 * Reads the options, runs clang over the file (preprocessing, parsing and
 * semantic analysis, with clang's own diagnostics on standard error) and,
 * when clang accepts the file, hands the syntax tree to the translator,
 * which builds the VORL program and writes it through the file set.
 *
 * Relies on clang's tooling layer to turn the options into a compiler
 * invocation (so that the system headers are found as a C compiler finds
 * them, from clang's resource directory) and on the library being started
 * with init_vorl. Guarantees: exit status 0 only with a complete output
 * file; every failure (bad option, clang error, unsupported construct,
 * library error, crash) exits non-zero and leaves no output file behind.
 */
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <pthread.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "clang/AST/ASTConsumer.h"
#include "clang/Basic/FileManager.h"
#include "clang/Basic/Stack.h"
#include "clang/Lex/Lexer.h"
#include "clang/Lex/Preprocessor.h"
#include "clang/Frontend/CompilerInstance.h"
#include "clang/Frontend/FrontendAction.h"
#include "clang/Tooling/Tooling.h"

#include "tools/vorl-cc/translator.h"
#include "tools/c_annotes.h"
#include "vorl/vorl.h"

namespace {

const char *prog = "vorl-cc";

/* The stack of the thread that parses and translates; AddressSanitizer's
 * frames are several times larger. */
#if defined(__SANITIZE_ADDRESS__)
const size_t translation_stack = (size_t)2048 << 20;
#else
const size_t translation_stack = (size_t)512 << 20;
#endif

/* A test hook: VORL_CC_STACK_KB in the environment runs the translation,
 * once clang has parsed on the large stack, on a thread of its own with a
 * stack of that many KiB. The tests give long expression chains a stack
 * that a walk recursing along them would overflow. 0: no such thread. */
size_t translation_only_stack = 0;

/* The output file being written, removed again unless it was finished
 * (output_started is set only for a regular file). A fixed buffer, so that
 * the signal handler needs nothing but unlink. */
char output_path[4096];
volatile sig_atomic_t output_started = 0;
volatile sig_atomic_t output_finished = 0;

void remove_unfinished_output()
{
    if (output_started && !output_finished) unlink(output_path);
}

extern "C" void on_fatal_signal(int sig);

/* The stack of the thread that runs clang and the translator, and the
 * preprocessor whose lexer says how far the parser got: what a stack
 * overflow is reported with. */
uintptr_t deep_stack_low = 0;
clang::Preprocessor *parsing_pp = nullptr;
const char *input_name = "";

/* A fault just below the deep thread's stack is its overflow: a source
 * nested deeper than even that stack allows. Said as one line naming how
 * far the lexer had got, status 1, and no output left. The process is
 * ending; the position is read from the lexer, which the overflow (deep in
 * the parser's recursion) left consistent. */
extern "C" void on_segv(int sig, siginfo_t *info, void *)
{
    uintptr_t at = (uintptr_t)info->si_addr;
    const uintptr_t margin = (uintptr_t)1 << 20;
    if (deep_stack_low != 0 && at + margin >= deep_stack_low && at < deep_stack_low + margin) {
        remove_unfinished_output();
        remove_unfinished_outputs();
        std::string where = input_name;
        if (parsing_pp != nullptr && parsing_pp->getCurrentLexer() != nullptr) {
            clang::PresumedLoc pl = parsing_pp->getSourceManager().getPresumedLoc(
                static_cast<clang::Lexer *>(parsing_pp->getCurrentLexer())->getSourceLocation());
            if (pl.isValid())
                where = std::string(pl.getFilename()) + ":" + std::to_string(pl.getLine()) +
                        ":" + std::to_string(pl.getColumn());
        }
        fprintf(stderr,
                "%s: error: %s: nested too deeply here or just before: the %zu MB stack "
                "of the parser and translator ran out (split the expression)\n",
                prog, where.c_str(), (size_t)(translation_stack >> 20));
        _exit(1);
    }
    on_fatal_signal(sig);
}

extern "C" void on_fatal_signal(int sig)
{
    remove_unfinished_output();
    remove_unfinished_outputs();  /* the library's temporary */
    signal(sig, SIG_DFL);
    raise(sig);
}

void usage(FILE *fp)
{
    fprintf(fp, "usage: %s [options] file.c [-o file.vorl]\n", prog);
}

void help()
{
    usage(stdout);
    printf("Compile a C file into a VORL program.\n"
           "  -o file.vorl   the output file (default: the input's name with .vorl)\n"
           "  -I dir         add a directory to the include search path\n"
           "  -D name[=val]  define a macro\n"
           "  -U name        undefine a macro\n"
           "  -std=std       the C language standard (c99, gnu99, c11, ...)\n"
           "  -m32           compile for the 32-bit x86 target (ILP32)\n"
           "  -fgnu89-inline inline functions as GNU C89 has them (an extern\n"
           "                 inline definition is only an inline one)\n"
           "  --time         report the time of parsing and of translating\n"
           "  --help         show this text\n"
           "  --version      show the version\n"
           "The library options (-no-warn, -err-context, ...) are accepted too.\n");
}

[[noreturn]] void fail(const std::string &msg)
{
    fprintf(stderr, "%s: error: %s\n", prog, msg.c_str());
    exit(1);
}

[[noreturn]] void fail_usage(const std::string &msg)
{
    fprintf(stderr, "%s: error: %s\n", prog, msg.c_str());
    usage(stderr);
    exit(1);
}

/* Status 0 only when what went to standard output got there. */
[[noreturn]] void exit_after_stdout()
{
    if (int failure = close_output(stdout))
        fail(std::string("cannot write standard output: ") + strerror(failure));
    exit(0);
}

struct options {
    std::string input;
    std::string output;
    bool timing = false;      /* --time: phase times on standard error */
    std::vector<std::string> clang_args;  /* -I, -D, -U, -std=, -m32, -fgnu89-inline */
};

/* An option with an argument, attached (-Idir) or separate (-I dir). */
bool take_arg(int argc, char **argv, int &i, const char *opt, std::string &val)
{
    size_t n = strlen(opt);
    if (strncmp(argv[i], opt, n) != 0) return false;
    if (argv[i][n] != '\0') {
        val = argv[i] + n;
        return true;
    }
    if (i + 1 >= argc) fail_usage(std::string("missing argument to '") + opt + "'");
    val = argv[++i];
    return true;
}

options parse_options(int argc, char **argv)
{
    options o;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i], val;
        if (a == "--help" || a == "-h") {
            help();
            exit_after_stdout();
        } else if (a == "--version") {
            printf("%s %s\n", prog, prog_ver_string);
            exit_after_stdout();
        } else if (a == "--time") {
            o.timing = true;
        } else if (a == "-o") {
            if (i + 1 >= argc) fail_usage("missing argument to '-o'");
            if (!o.output.empty()) fail_usage("more than one output file");
            o.output = argv[++i];
        } else if (take_arg(argc, argv, i, "-I", val)) {
            o.clang_args.push_back("-I" + val);
        } else if (take_arg(argc, argv, i, "-D", val)) {
            o.clang_args.push_back("-D" + val);
        } else if (take_arg(argc, argv, i, "-U", val)) {
            o.clang_args.push_back("-U" + val);
        } else if (a.compare(0, 5, "-std=") == 0) {
            o.clang_args.push_back(a);
        } else if (a == "-m32" || a == "-fgnu89-inline") {
            o.clang_args.push_back(a);
        } else if (a.size() > 1 && a[0] == '-') {
            fail_usage("unknown option '" + a + "'");
        } else {
            if (!o.input.empty()) fail_usage("more than one input file");
            o.input = a;
        }
    }
    if (o.input.empty()) fail_usage("no input file");
    if (o.output.empty()) {
        std::string base = o.input;
        size_t slash = base.rfind('/');
        size_t dot = base.rfind('.');
        if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
            base.erase(dot);
        o.output = base + ".vorl";
    }
    if (o.output == o.input) fail("the output file would overwrite the input");
    return o;
}

/* The translation on a thread of translation_only_stack bytes, with a
 * stack of its own for the signal handler, which removes the output when
 * that stack overflows. */
void *run_translation(void *p)
{
    static char handler_stack[1 << 16];
    stack_t ss = {};
    ss.ss_sp = handler_stack;
    ss.ss_size = sizeof handler_stack;
    sigaltstack(&ss, nullptr);
    static_cast<vorl_cc::translator *>(p)->translate_unit();
    ss.ss_flags = SS_DISABLE;
    sigaltstack(&ss, nullptr);
    return nullptr;
}

void translate(vorl_cc::translator &tr)
{
    if (translation_only_stack == 0) {
        tr.translate_unit();
        return;
    }
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, translation_only_stack);
    pthread_t th;
    if (pthread_create(&th, &attr, run_translation, &tr) != 0) fail("cannot start the translation thread");
    pthread_join(th, nullptr);
    pthread_attr_destroy(&attr);
}

/* Runs the translator once clang has built the syntax tree of the unit;
 * nothing is written when clang reported an error. */
class cc_consumer : public clang::ASTConsumer {
public:
    cc_consumer(clang::CompilerInstance &ci, const options &o) : ci(ci), opts(o) {}

    void HandleTranslationUnit(clang::ASTContext &ctx) override
    {
        if (ci.getDiagnostics().hasErrorOccurred()) return;
        auto parsed = std::chrono::steady_clock::now();
        if (opts.output.size() >= sizeof output_path) fail("output file name too long");
        strcpy(output_path, opts.output.c_str());
        /* Only a file of our own making is removed again: an existing
         * device or pipe (-o /dev/null) is written to and left alone. */
        struct stat st;
        output_started = stat(output_path, &st) != 0 || S_ISREG(st.st_mode);
        file_set_entry *fse = fileset->add_file(nullptr, opts.output.c_str());
        {
            vorl_cc::translator tr(ctx, fse);
            translate(tr);
        }
        delete fileset;  /* finishes the output file */
        fileset = nullptr;
        output_finished = 1;
        translated = true;
        if (opts.timing) {
            auto done = std::chrono::steady_clock::now();
            std::chrono::duration<double> parse = parsed - started, rest = done - parsed;
            fprintf(stderr, "%s: parse %.3f s, translate and write %.3f s\n", prog,
                    parse.count(), rest.count());
        }
    }

    static std::chrono::steady_clock::time_point started;

    static bool translated;

private:
    clang::CompilerInstance &ci;
    const options &opts;
};
bool cc_consumer::translated = false;
std::chrono::steady_clock::time_point cc_consumer::started;

class cc_action : public clang::ASTFrontendAction {
public:
    explicit cc_action(const options &o) : opts(o) {}

protected:
    std::unique_ptr<clang::ASTConsumer> CreateASTConsumer(clang::CompilerInstance &ci,
                                                          llvm::StringRef) override
    {
        parsing_pp = &ci.getPreprocessor();
        return std::make_unique<cc_consumer>(ci, opts);
    }

private:
    const options &opts;
};

struct run_args {
    const std::vector<std::string> *cmd;
    const options *opts;
    bool ok;
};

void *run_clang(void *p)
{
    run_args *r = (run_args *)p;
    /* Where this stack ends (for on_segv), a stack of its own for the
     * handler (the overflowed one has no room), and the bottom that
     * clang's own checks of the stack depth measure from. */
    pthread_attr_t self;
    if (pthread_getattr_np(pthread_self(), &self) == 0) {
        void *low = nullptr;
        size_t size = 0;
        if (pthread_attr_getstack(&self, &low, &size) == 0) deep_stack_low = (uintptr_t)low;
        pthread_attr_destroy(&self);
    }
    static char handler_stack[1 << 16];
    stack_t ss = {};
    ss.ss_sp = handler_stack;
    ss.ss_size = sizeof handler_stack;
    sigaltstack(&ss, nullptr);
    clang::noteBottomOfStack();
    llvm::IntrusiveRefCntPtr<clang::FileManager> files(
        new clang::FileManager(clang::FileSystemOptions()));
    clang::tooling::ToolInvocation inv(*r->cmd, std::make_unique<cc_action>(*r->opts),
                                       files.get());
    r->ok = inv.run();
    /* The handler's stack is static: take it back before the thread ends,
     * so that nothing which frees a thread's signal stack at its exit (the
     * sanitizers' runtime does) tries to unmap it. */
    ss.ss_flags = SS_DISABLE;
    sigaltstack(&ss, nullptr);
    return nullptr;
}

}  // namespace

int main(int argc, char **argv)
{
    atexit(remove_unfinished_output);
    signal(SIGABRT, on_fatal_signal);
    struct sigaction segv = {};
    segv.sa_sigaction = on_segv;
    segv.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&segv.sa_mask);
    sigaction(SIGSEGV, &segv, nullptr);
    signal(SIGBUS, on_fatal_signal);
    signal(SIGFPE, on_fatal_signal);
    signal(SIGILL, on_fatal_signal);

    cc_consumer::started = std::chrono::steady_clock::now();
    /* The library takes its own options out of argv. */
    init_vorl(argc, argv);
    register_c_annotes();
    options o = parse_options(argc, argv);
    input_name = o.input.c_str();

    struct stat st;
    if (stat(o.input.c_str(), &st) != 0)
        fail("cannot open '" + o.input + "': " + strerror(errno));
    if (!S_ISREG(st.st_mode)) fail("'" + o.input + "' is not a regular file");

    std::vector<std::string> cmd = {"clang", "-fsyntax-only", "-resource-dir",
                                    VORL_CC_RESOURCE_DIR};
    cmd.insert(cmd.end(), o.clang_args.begin(), o.clang_args.end());
    cmd.push_back("-x");
    cmd.push_back("c");
    cmd.push_back(o.input);

    if (const char *kb = getenv("VORL_CC_STACK_KB")) {
        char *end = nullptr;
        unsigned long long n = strtoull(kb, &end, 10);
        if (end == kb || *end != '\0' || n < 64 || n > (1ull << 32))
            fail(std::string("VORL_CC_STACK_KB: not a stack size in KiB from 64: '") + kb + "'");
        translation_only_stack = (size_t)n << 10;
    }

    run_args run{&cmd, &o, false};
    /* Clang and the translator recurse over the syntax tree; a thread with
     * a large stack lets deeply nested source through. */
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, translation_stack);
    pthread_t th;
    if (pthread_create(&th, &attr, run_clang, &run) != 0) run_clang(&run);
    else pthread_join(th, nullptr);
    pthread_attr_destroy(&attr);
    if (!run.ok || !cc_consumer::translated) {
        /* clang has said why on standard error */
        exit(1);
    }
    return 0;
}
