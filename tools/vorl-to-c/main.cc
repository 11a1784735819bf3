/* vorl-to-c: the C back end. Reads one VORL file whose procedure bodies are
 * flat instruction lists (the form vorl-cc and vorl-simple write) and
 * writes one C99 translation unit that behaves as the VORL program does;
 * with --count the program also counts the simple-form instructions it
 * executes and prints the total to standard error when it exits.
 *
 * Usage: vorl-to-c [--count] in.vorl -o out.c (without -o, or with "-o -",
 * the C text goes to standard output). The output is written only once the
 * whole program has been translated, so a failed run leaves no file.
 * Errors are one line on standard error and exit status 1.
 */
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

#include "c_writer.h"
#include "tools/c_annotes.h"

static const char *prog = "vorl-to-c";
static const char *fail_proc = nullptr;
static std::string fail_proc_name;

void set_fail_context(const char *proc_name)
{
    fail_proc_name = proc_name ? proc_name : "";
    fail_proc = proc_name ? fail_proc_name.c_str() : nullptr;
}

void fail(const char *fmt, ...)
{
    /* Under the library's error hook (a fuzzer) a refusal jumps back. */
    if (_vorl_longjmp_env != nullptr) vorl_error_jump();
    fprintf(stderr, "%s: ", prog);
    if (fail_proc != nullptr) fprintf(stderr, "procedure %s: ", fail_proc);
    va_list ap;
    va_start(ap, fmt);
    vfprintf(stderr, fmt, ap);
    va_end(ap);
    fputc('\n', stderr);
    exit(1);
}

static void usage(FILE *fp)
{
    fprintf(fp, "usage: %s [--count] in.vorl -o out.c\n", prog);
}

static void help()
{
    usage(stdout);
    printf("Write a VORL program (flat instruction lists, as vorl-cc and vorl-simple\n"
           "write them) as one C99 file that gcc compiles.\n"
           "  -o out.c    the C file to write (\"-\" or none: standard output)\n"
           "  --count     the program counts the simple-form instructions it executes\n"
           "              and prints \"dynamic instruction count: N\" to standard error\n"
           "              when it exits\n"
           "  -h, --help  show this text\n");
}

c_writer::c_writer(boolean count) : counting(count) {}

c_writer::~c_writer()
{
    if (spool != nullptr) fclose(spool);
}

void c_writer::translate(file_set_entry *e)
{
    global_symtab *g = fileset->globals();
    file_symtab *f = e->symtab();
    file_table = f;
    /* Every symbol of file scope is named before anything refers to it. */
    for (base_symtab *t : {(base_symtab *)g, (base_symtab *)f}) {
        sym_node_list_iter it(t->symbols());
        while (!it.is_empty()) {
            sym_node *s = it.step();
            if (s->is_var() || s->is_proc()) name_global(s);
        }
    }
    for (base_symtab *t : {(base_symtab *)g, (base_symtab *)f}) {
        sym_node_list_iter it(t->symbols());
        while (!it.is_empty()) {
            sym_node *s = it.step();
            if (s->is_var() && ((var_sym *)s)->parent_var() == nullptr)
                declare_var((var_sym *)s, FALSE);
        }
    }
    for (base_symtab *t : {(base_symtab *)g, (base_symtab *)f}) {
        sym_node_list_iter it(t->symbols());
        while (!it.is_empty()) {
            sym_node *s = it.step();
            if (!s->is_var() || ((var_sym *)s)->parent_var() != nullptr) continue;
            var_sym *v = (var_sym *)s;
            if (!v->has_var_def()) continue;
            /* A global's definition may sit in a file table. */
            var_def *d = t->lookup_var_def(v);
            if (d == nullptr && t == g) d = v->definition();
            if (d != nullptr) init_var(v, d);
        }
    }
    e->reset_proc_iter();
    std::vector<proc_sym *> defined;
    while (proc_sym *p = e->next_proc()) {
        if (!p->is_readable()) continue;
        p->read_proc(FALSE, FALSE);
        translate_proc(p);
        spool_bodies();
        defined.push_back(p);
        p->flush_proc();
        forget_locals();
    }
    for (base_symtab *t : {(base_symtab *)g, (base_symtab *)f}) {
        sym_node_list_iter it(t->symbols());
        while (!it.is_empty()) {
            sym_node *s = it.step();
            if (s->is_proc()) declare_proc((proc_sym *)s);
        }
    }
}

int main(int argc, char *argv[])
{
    init_vorl(argc, argv);
    register_c_annotes();
    const char *in = nullptr, *out = nullptr;
    boolean count = FALSE;
    for (int k = 1; k < argc; k++) {
        const char *a = argv[k];
        if (strcmp(a, "-h") == 0 || strcmp(a, "--help") == 0) {
            help();
            if (int failure = close_output(stdout))
                fail("cannot write standard output: %s", strerror(failure));
            return 0;
        } else if (strcmp(a, "--count") == 0) {
            count = TRUE;
        } else if (strcmp(a, "-o") == 0) {
            if (k + 1 >= argc) {
                usage(stderr);
                fail("option -o needs a file name");
            }
            out = argv[++k];
        } else if (a[0] == '-' && a[1] != '\0') {
            usage(stderr);
            fail("unknown option %s", a);
        } else if (in != nullptr) {
            usage(stderr);
            fail("more than one input file given (%s and %s)", in, a);
        } else {
            in = a;
        }
    }
    if (in == nullptr) {
        usage(stderr);
        return 1;
    }
    switch (check_for_vorl_file(in)) {
    case VF_CANT_OPEN: fail("cannot open \"%s\": %s", in, strerror(errno));
    case VF_NOT_VORL: fail("\"%s\" is not a VORL file", in);
    case VF_VORL_FILE: break;
    }
    /* Like the other tools: the C text would replace the program. */
    struct stat in_st, out_st;
    if (out != nullptr && stat(in, &in_st) == 0 && stat(out, &out_st) == 0 &&
        in_st.st_dev == out_st.st_dev && in_st.st_ino == out_st.st_ino)
        fail("the output file \"%s\" is the input file; it would be overwritten", out);
    file_set_entry *e = fileset->add_file(in, nullptr);
    c_writer w(count);
    w.translate(e);
    if (out == nullptr || strcmp(out, "-") == 0) {
        w.write_out(stdout);
        if (int failure = close_output(stdout))
            fail("cannot write standard output: %s", strerror(failure));
        return 0;
    }
    /* A temporary beside the target, renamed at the end: a failed write
     * leaves neither a cut file nor a removed device behind. */
    char *written = begin_output_file(out);
    FILE *fp = fopen(written, "w");
    if (fp == nullptr) fail("cannot write \"%s\": %s", out, strerror(errno));
    w.write_out(fp);
    int failure = close_output(fp);
    if (failure == 0) failure = finish_output_file(written);
    if (failure != 0) fail("cannot write \"%s\": %s", out, strerror(failure));
    delete[] written;
    return 0;
}
