/* vorl-opt: runs simple-form passes from loaded modules, in order, in one
 * process.
 *
 * vorl-opt [-load MODULE.so]... [-pass NAME]... [-print-before-all]
 *          [-print-after-all] [-verify-each] [-filter CMD]... [-text-filter CMD]...
 *          infile [outfile]
 *
 * Every module is loaded before any pass name is looked up, so -load and
 * -pass may come in any order. A module exports do_procedure, which becomes
 * the pass named after the module's file (pow2.so is "pow2"), or registers
 * named passes with VORL_REGISTER_PASS (pass/pass_registry.h). Modules
 * link none of the libraries: this program exports its copy (it is linked
 * with every object of the VORL library, the simple form and the driver),
 * so every module sees the one string table, annotation registry, machine
 * registers and file set. The passes run in the order of the -pass
 * options, each over a fresh lowering of the procedure (pass/driver.h);
 * with none, the program is only lowered and raised: the identity round
 * trip. -filter and -text-filter are steps too, in the order given among
 * the passes: each procedure goes through a command of the user's own
 * (filter.h).
 *
 * Errors of the command line or of a module are one line on standard error
 * and exit status 1; the library's options (-version, -no-warn, ...) are
 * taken out first, as in every program on the library.
 */
#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <list>
#include <string>
#include <vector>

#include "pass/driver.h"
#include "pass/pass_registry.h"
#include "simple/check.h"
#include "tools/vorl-opt/filter.h"
#include "tools/tool_message.h"
#include "vorl/vorl.h"

static const char *prog = "vorl-opt";

[[noreturn]] static void fail(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    vtool_fail(prog, fmt, ap);
}

/* What the command line asks for. */
struct step_request {
    const char *name;     /* a pass name, or a filter's command */
    int filter;           /* -1 for a pass, else a filter_form */
};

struct request {
    std::vector<const char *> modules;
    std::vector<step_request> passes;
    pipeline_options options;
    boolean verify_each = FALSE;
    std::vector<char *> files;
};

/* The options, one row each: the help text and the usage line come from
 * here. take is given the option's argument (null for a flag). */
struct option_row {
    const char *name;
    const char *arg;    /* the argument's name in the help, or null */
    const char *help;
    void (*take)(request &r, char *value);
};

static const option_row option_table[] = {
    {"-load", "MODULE.so", "load a pass module (a path; a bare name is taken in this folder)",
     [](request &r, char *v) { r.modules.push_back(v); }},
    {"-pass", "NAME", "run the pass NAME; passes run in the order given",
     [](request &r, char *v) { r.passes.push_back({v, -1}); }},
    {"-print-before-all", nullptr, "list each procedure before each pass",
     [](request &r, char *) { r.options.print_before = true; }},
    {"-print-after-all", nullptr, "list each procedure after each pass",
     [](request &r, char *) { r.options.print_after = true; }},
    {"-verify-each", nullptr, "check the list after each pass; stop at the first faults",
     [](request &r, char *) { r.verify_each = TRUE; }},
    {"-filter", "CMD", "run the command CMD (words, quotes kept) on each procedure, as JSON",
     [](request &r, char *v) { r.passes.push_back({v, FILTER_JSON}); }},
    {"-text-filter", "CMD", "the same with the procedure's listing",
     [](request &r, char *v) { r.passes.push_back({v, FILTER_LISTING}); }},
};

static void usage(FILE *fp)
{
    fprintf(fp, "usage: %s", prog);
    for (const option_row &o : option_table) {
        if (o.arg != nullptr)
            fprintf(fp, " [%s %s]...", o.name, o.arg);
        else
            fprintf(fp, " [%s]", o.name);
    }
    fprintf(fp, " infile [outfile]\n");
}

static void help()
{
    usage(stdout);
    printf("Lower each procedure of infile to the simple form, run the passes on it in\n"
           "order and raise it again; write the program to outfile when one is named.\n"
           "Without -pass the program is only lowered and raised.\n");
    for (const option_row &o : option_table) {
        std::string head = std::string(o.name) + (o.arg ? std::string(" ") + o.arg : "");
        printf("  %-20s %s\n", head.c_str(), o.help);
    }
    printf("  %-20s %s\n", "-h, --help", "show this text");
    printf("A module exports do_procedure, the pass named after its file (pow2.so is\n"
           "\"pow2\"), or registers named passes with VORL_REGISTER_PASS.\n");
}

static request parse(int argc, char **argv)
{
    request r;
    for (int k = 1; k < argc; k++) {
        char *a = argv[k];
        if (strcmp(a, "-h") == 0 || strcmp(a, "--help") == 0) {
            help();
            exit(0);
        }
        if (a[0] != '-' || a[1] == '\0') {
            r.files.push_back(a);
            continue;
        }
        const option_row *row = nullptr;
        for (const option_row &o : option_table)
            if (strcmp(a, o.name) == 0)
                row = &o;
        if (row == nullptr) {
            usage(stderr);
            fail("unknown option %s", a);
        }
        char *value = nullptr;
        if (row->arg != nullptr) {
            if (k + 1 >= argc) {
                usage(stderr);
                fail("option %s needs %s", a, row->arg);
            }
            value = argv[++k];
        }
        row->take(r, value);
    }
    if (r.files.empty() || r.files.size() > 2) {
        usage(stderr);
        if (r.files.empty())
            fail("no input file given");
        fail("more than two file names given (%s, %s, %s ...)", r.files[0], r.files[1], r.files[2]);
    }
    return r;
}

/* The pass name of a module that exports do_procedure: its file name up to
 * the first dot. The registry keeps the pointer, so the text lives in a
 * list that never moves its elements, for the whole run. */
static const char *module_pass_name(const char *path)
{
    static std::list<std::string> names;
    const char *base = strrchr(path, '/');
    base = base != nullptr ? base + 1 : path;
    names.emplace_back(base, strcspn(base, "."));
    return names.back().c_str();
}

/* Loads one module; what it registers goes into the one table. Symbols are
 * bound at once, so a module that needs a function nobody provides fails
 * here and not in the middle of a run. A module named twice is loaded once
 * (the loader gives the same handle again). */
static void load_module(const char *path, std::vector<void *> &loaded)
{
    std::string file = strchr(path, '/') != nullptr ? path : std::string("./") + path;
    int before = vorl_num_passes();
    void *handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
        fail("cannot load module %s: %s", path, dlerror());
    for (void *h : loaded)
        if (h == handle)
            return;
    loaded.push_back(handle);
    void *hook = dlsym(handle, "do_procedure");
    if (hook != nullptr)
        vorl_register_pass(module_pass_name(path), (simple_pass_fn)hook);
    else if (vorl_num_passes() == before)
        fail("module %s exports no do_procedure and registers no pass", path);
}

/* -verify-each: a list with faults stops the run before it is raised, with
 * the checker's report of each fault on standard error. */
static void verify(simple_instr *list, char *proc_name, const char *step)
{
    std::vector<simple_fault> faults = simple_check(list, proc_name);
    if (faults.empty())
        return;
    fprintf(stderr, "%s: pass %s left %u fault%s in procedure %s:\n", prog, step,
            (unsigned)faults.size(), faults.size() == 1 ? "" : "s", proc_name);
    for (const simple_fault &f : faults)
        fprintf(stderr, "%s\n", f.text.c_str());
    exit(1);
}

static std::string known_passes()
{
    std::string names;
    for (int k = 0; k < vorl_num_passes(); k++)
        names += std::string(k ? ", " : "") + vorl_pass_name(k);
    return names.empty() ? "no module loaded" : "known: " + names;
}

int main(int argc, char **argv)
{
    init_vorl(argc, argv);
    request r = parse(argc, argv);
    if (r.verify_each)
        r.options.check = verify;
    std::vector<void *> loaded;
    for (const char *m : r.modules)
        load_module(m, loaded);
    std::vector<pass_step> steps;
    for (const step_request &step : r.passes) {
        if (step.filter >= 0) {
            steps.push_back(filter_step(step.name, (filter_form)step.filter));
            continue;
        }
        const char *name = step.name;
        simple_pass_fn fn = vorl_find_pass(name);
        if (fn == nullptr)
            fail("unknown pass %s (%s)", name, known_passes().c_str());
        steps.push_back({name, fn});
    }
    run_pipeline(r.files[0], r.files.size() > 1 ? r.files[1] : nullptr, steps.data(),
                 (int)steps.size(), r.options);
    return 0;
}
