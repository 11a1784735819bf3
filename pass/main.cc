/* main.cc: the entry of a stand-alone simple-form pass.
 *
 * PROGRAM infile [outfile]: read a VORL file, lower each procedure to the
 * simple form, hand it to do_procedure, raise what the hook returns back
 * into a VORL body and, when an output file is named, write the program out
 * again. This file is kept out of the driver library, so that a program
 * that loads its passes (vorl-opt) links the same loop without an entry or
 * a hook of its own. vorl-simple is this file plus pass/doproc.cc.
 *
 * A program whose passes are registered by name (pass_registry.h) instead
 * of a do_procedure runs each registered pass in turn, in the order of
 * registration, as vorl-opt would with one -pass for each.
 */
#include "pass/driver.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "pass/pass_registry.h"
#include "vorl/output_file.h"
#include "vorl/vorl.h"

/* Weak, so that a program built from registered passes alone links: the
 * address is null when no do_procedure was linked in. */
#pragma weak do_procedure

void usage(char *progname)
{
    fprintf(stderr, "Usage: %s infile [outfile]\n", progname);
    exit(-1);
}

void compile(char *infile, char *outfile)
{
    std::vector<pass_step> steps;
    if (do_procedure != nullptr) {
        steps.push_back({"do_procedure", do_procedure});
    } else {
        for (int k = 0; k < vorl_num_passes(); k++)
            steps.push_back({vorl_pass_name(k), vorl_pass_fn(k)});
        if (steps.empty()) {
            fprintf(stderr, "%s: no do_procedure and no registered pass\n", _vorl_program_name);
            exit(1);
        }
    }
    run_pipeline(infile, outfile, steps.data(), (int)steps.size(), pipeline_options());
}

int main(int argc, char **argv)
{
    init_vorl(argc, argv);
    if (argc < 2 || argc > 3)
        usage(argv[0]);
    compile(argv[1], argc > 2 ? argv[2] : nullptr);
    if (int failure = close_output(stdout))
        error_line(1, nullptr, "Unable to write to standard output - %s",
                   strerror(failure));
    return 0;
}
