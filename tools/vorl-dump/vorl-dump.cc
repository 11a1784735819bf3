/* vorl-dump: print a whole VORL file with the library's own printers.
 *
 * In order: the header facts (writer byte order, int width, format series
 * and writer version), the target machine parameters, the global and file
 * symbol tables, the file's annotations and the tree of every procedure
 * (the file table's procedures, then the global ones defined in the file).
 * Options pick one procedure, show expression trees instead of the flat
 * stored form, and copy the file through the library into another one (so
 * that a dump of the copy can be compared with a dump of the original).
 *
 * Errors are one line on standard error and exit status 1; the library
 * reports malformed files the same way.
 */
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "vorl/vorl.h"

static const char *prog = "vorl-dump";

static void usage(FILE *fp)
{
    fprintf(fp, "usage: %s [-p name] [-trees] [-o copy.vorl] file.vorl\n", prog);
}

static void help()
{
    usage(stdout);
    printf("Print a VORL file: header facts, target machine parameters, the global\n"
           "and file symbol tables, the file's annotations and every procedure.\n"
           "  -p name       print only the procedure called name\n"
           "  -trees        show expression trees rather than flat instruction lists\n"
           "  -o copy.vorl  also write every procedure unchanged into copy.vorl\n"
           "  -h, --help    show this text\n"
           "The library options (-no-warn, -err-context, ...) are accepted too.\n");
}

[[noreturn]] static void fail(const char *fmt, const char *a, const char *b = "")
{
    fprintf(stderr, "%s: ", prog);
    fprintf(stderr, fmt, a, b);
    fputc('\n', stderr);
    exit(1);
}

/* A dump lost to a full disk is a failure, found before more is read;
 * the copy (-o) is then never finished. */
static void check_stdout()
{
    if (int failure = output_failure(stdout))
        fail("cannot write %s: %s", "standard output", strerror(failure));
}

/* One writer int of w bytes in the writer's order, as its low 32 bits. */
static unsigned read_writer_int(FILE *fp, unsigned w, boolean big, const char *path)
{
    unsigned char b[16];
    if (w == 0 || w > sizeof b || fread(b, 1, w, fp) != w)
        fail("cannot read the header of \"%s\"", path);
    unsigned v = 0;
    for (unsigned k = 0; k < w && k < 4; k++)
        v |= (unsigned)b[big ? w - 1 - k : k] << (8 * k);
    return v;
}

/* The header as written: magic, int-width groups, two version strings.
 * Only called once the library has accepted the file. */
static void print_header(const char *path)
{
    FILE *fp = fopen(path, "rb");
    if (fp == nullptr) fail("cannot open \"%s\": %s", path, strerror(errno));
    unsigned char magic[4];
    if (fread(magic, 1, 4, fp) != 4) fail("cannot read the header of \"%s\"", path);
    /* "Pigs" in the writer's order: a big-endian writer stores 'P' first.
     * The lower-case form has no int-width field and 4-byte ints. */
    boolean big = magic[0] == 'P' || magic[0] == 'p';
    boolean has_width = magic[0] == 'P' || magic[3] == 'P';
    unsigned width = 4;
    if (has_width) {
        width = 0;
        unsigned char g[4];
        do {
            if (fread(g, 1, 4, fp) != 4 || width > 0xffffff)
                fail("cannot read the header of \"%s\"", path);
            width = width * 256 + g[3];
        } while (g[0] == 1);
    }
    std::string versions[2];
    for (std::string &v : versions) {
        unsigned len = read_writer_int(fp, width, big, path);
        unsigned padded = (len + width - 1) / width * width;
        if (len == 0 || padded > 4096) fail("cannot read the header of \"%s\"", path);
        std::string bytes(padded, '\0');
        if (fread(&bytes[0], 1, padded, fp) != padded)
            fail("cannot read the header of \"%s\"", path);
        v = bytes.substr(0, bytes.find('\0'));
    }
    fclose(fp);
    printf("VORL file \"%s\"\n", path);
    printf("  Byte order: %s endian\n", big ? "big" : "little");
    printf("  Int width: %u bytes\n", width);
    printf("  Format series: %s\n", versions[0].c_str());
    printf("  Writer version: %s\n", versions[1].c_str());
}

/* The last annotation of e with the given name. */
static annote *last_named(file_set_entry *e, const char *name)
{
    for (annote_list_e *le = e->annotes()->tail(); le != nullptr; le = le->prev())
        if (le->contents->name() == name) return le->contents;
    return nullptr;
}

/* The file's annotations as print_annotes shows them, leaving out the
 * "history" and "version_history" that opening the file added for this
 * run (the last of each; a copy written with -o does carry them). */
static void print_file_annotes(file_set_entry *e)
{
    annote *ours[2] = {last_named(e, k_history), last_named(e, k_version_history)};
    printf("File annotations:");
    for (annote_list_e *le = e->annotes()->head(); le != nullptr; le = le->next()) {
        if (le->contents == ours[0] || le->contents == ours[1]) continue;
        printf("\n");
        vorl_indent(stdout, 1);
        le->contents->print(stdout);
    }
    printf("\n");
}

int main(int argc, char *argv[])
{
    init_vorl(argc, argv);

    const char *only = nullptr, *copy = nullptr, *path = nullptr;
    boolean trees = FALSE;
    for (int k = 1; k < argc; k++) {
        const char *a = argv[k];
        if (strcmp(a, "-h") == 0 || strcmp(a, "--help") == 0) {
            help();
            check_stdout();
            return 0;
        } else if (strcmp(a, "-trees") == 0 || strcmp(a, "--trees") == 0) {
            trees = TRUE;
        } else if (strcmp(a, "-p") == 0 || strcmp(a, "-o") == 0) {
            if (k + 1 >= argc) {
                usage(stderr);
                fail("option %s needs an argument", a);
            }
            (a[1] == 'p' ? only : copy) = argv[++k];
        } else if (a[0] == '-' && a[1] != '\0') {
            usage(stderr);
            fail("unknown option %s", a);
        } else if (path != nullptr) {
            usage(stderr);
            fail("more than one file given (%s and %s)", path, a);
        } else {
            path = a;
        }
    }
    if (path == nullptr) {
        usage(stderr);
        return 1;
    }
    if (trees && copy != nullptr) {
        usage(stderr);
        fail("-trees and -o do not go together%s%s", "", "");
    }

    switch (check_for_vorl_file(path)) {
    case VF_CANT_OPEN: fail("cannot open \"%s\": %s", path, strerror(errno));
    case VF_NOT_VORL: fail("\"%s\" is not a VORL file", path);
    case VF_VORL_FILE: break;
    }

    file_set_entry *e = fileset->add_file(path, copy);

    if (only == nullptr) {
        print_header(path);
        target.print(stdout, 0);
        fileset->globals()->print(stdout, 0);
        e->symtab()->print(stdout, 0);
        print_file_annotes(e);
    }

    boolean found = FALSE;
    e->reset_proc_iter();
    while (proc_sym *p = e->next_proc()) {
        boolean wanted = only == nullptr || strcmp(p->name(), only) == 0;
        if (!p->is_readable()) {
            if (wanted && only != nullptr)
                fail("procedure \"%s\" has no body in \"%s\"", only, path);
            continue;
        }
        if (!wanted && copy == nullptr) continue;
        p->read_proc(trees, FALSE);
        if (wanted) {
            found = TRUE;
            printf("\n");
            p->block()->print(stdout, 0);
            check_stdout();
        }
        if (copy != nullptr) p->write_proc(e);
        p->flush_proc();
    }
    if (only != nullptr && !found) fail("no procedure \"%s\" in \"%s\"", only, path);
    check_stdout();
    if (copy != nullptr) delete fileset;  /* finishes the copy */
    if (int failure = close_output(stdout))
        fail("cannot write %s: %s", "standard output", strerror(failure));
    return 0;
}
