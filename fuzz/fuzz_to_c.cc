/* fuzz_to_c: vorl-to-c's translation of a whole file on arbitrary bytes.
 *
 * The bytes are the input file; the first byte also chooses whether the
 * counting form is written. The library's refusals and vorl-to-c's own
 * ("not supported", "malformed") are answers; what is looked for is a
 * crash, a sanitizer report, a hang or a huge allocation in the writer.
 */
#include "fuzz/harness.h"
#include "tools/vorl-to-c/c_writer.h"

using namespace vorl_fuzz;

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    start("vorl-to-c");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string in = path("in.vorl");
    put_file(in, data, size);
    boolean count = size > 0 && (data[0] & 1);
    std::string text;
    bool done = run_guarded([&] {
        file_set_entry *e = fileset->add_file(in.c_str(), nullptr);
        c_writer w(count);
        w.translate(e);
        text = w.assemble();
        set_fail_context(nullptr);
    });
    if (!done) set_fail_context(nullptr);
    return 0;
}
