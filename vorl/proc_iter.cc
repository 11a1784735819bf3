/* proc_iter.cc: a ready-made driver that applies one function to every
 * procedure body of the files named on the command line.
 *
 * The arguments after the program name are input files, or, when the bodies
 * are written back, input/output pairs. Each body is read when it is not in
 * memory, handed to the function with the body pushed as a clue (so reports
 * name it under -err-context), written to the entry's output when asked,
 * and released. The library is shut down at the end, which finishes the
 * output files.
 */
#include "vorl/misc.h"

#include "vorl/fileset.h"
#include "vorl/initvorl.h"
#include "vorl/symbols.h"
#include "vorl/trees.h"

/* File arguments: inputs alone, or (input, output) pairs for writeback. */
static void add_files(int argc, char *argv[], boolean writeback)
{
    int nfiles = argc - 1;
    if (nfiles <= 0)
        error_line(-1, nullptr, "No files given");
    if (!writeback) {
        for (int i = 1; i < argc; i++)
            fileset->add_file(argv[i], nullptr);
        return;
    }
    if (nfiles == 1)
        error_line(-1, nullptr, "No file to write back");
    if (nfiles % 2 != 0)
        error_line(-1, nullptr, "File mismatch, file missing to write back");
    for (int i = 1; i + 1 < argc; i += 2)
        fileset->add_file(argv[i], argv[i + 1]);
}

void vorl_proc_iter(int argc, char *argv[], prociter_f fun, boolean writeback,
                    boolean exp_trees, boolean use_fortran_form)
{
    add_files(argc, argv, writeback);
    fileset->reset_iter();
    for (file_set_entry *fse = fileset->next_file(); fse != nullptr;
         fse = fileset->next_file()) {
        fse->reset_proc_iter();
        for (proc_sym *ps = fse->next_proc(); ps != nullptr; ps = fse->next_proc()) {
            if (!ps->is_in_memory())
                ps->read_proc(exp_trees, use_fortran_form && ps->src_lang() == src_fortran);
            tree_proc *body = ps->block();
            if (body == nullptr)
                continue; /* declared here, defined in no file */
            push_clue(body);
            fun(body);
            pop_clue(body);
            if (writeback)
                ps->write_proc(fse);
            ps->flush_proc();
        }
    }
    exit_vorl();
}
