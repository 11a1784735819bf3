/* fuzz_pass: the whole pass loop of vorl-simple on arbitrary bytes.
 *
 * The bytes are the input file. A file the library refuses is an answer,
 * not a finding, but it must leave no output file behind. A file it
 * accepts must come out so that the reader accepts the output again and
 * reads the same program: the pass changes nothing and the register
 * numbers travel in the file, so from the first run's output on every run
 * prints the same listing (the first run itself may still fold an input
 * another writer made, so its listing is not compared).
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>

#include "fuzz/harness.h"
#include "pass/driver.h"

using namespace vorl_fuzz;

namespace {

bool exists(const std::string &p)
{
    struct stat st;
    return stat(p.c_str(), &st) == 0;
}

/* The listing with the suffixes that tell names apart removed: two labels
 * or variables of one name print alike in the first listing and are
 * renamed apart on writing (L2 and L2_1, __str2 and __str2_1); that is
 * the same program. */
std::string without_name_suffixes(const std::string &listing)
{
    std::string out, word;
    auto flush = [&] {
        size_t u = word.rfind('_');
        if (u != std::string::npos && u + 1 < word.size() && u > 0 &&
            word.find_first_not_of("0123456789", u + 1) == std::string::npos)
            word.erase(u);
        out += word;
        word.clear();
    };
    for (char c : listing) {
        if (isalnum((unsigned char)c) || c == '_' || c == '.' || c == '$') {
            word.push_back(c);
        } else {
            flush();
            out.push_back(c);
        }
    }
    flush();
    return out;
}

/* The first line where two listings part, for the report. */
std::string first_difference(const std::string &a, const std::string &b)
{
    size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at]) at++;
    size_t start = a.rfind('\n', at == 0 ? 0 : at - 1);
    start = start == std::string::npos ? 0 : start + 1;
    return "one run:   " + a.substr(start, a.find('\n', at) - start) + "\nthe next:  " +
           b.substr(start, b.find('\n', at) - start);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    start("vorl-simple");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string in = path("in.vorl"), out = path("out.vorl"), again = path("again.vorl");
    put_file(in, data, size);
    unlink(out.c_str());
    unlink(again.c_str());

    bool accepted;
    captured_stdout(
        [&] { compile(&in[0], &out[0]); }, &accepted);
    if (!accepted) {
        if (exists(out)) finding("a refused input left an output file behind");
        return 0;
    }
    bool reread;
    std::string second = captured_stdout(
        [&] { compile(&out[0], &again[0]); }, &reread);
    if (!reread) finding("the reader refuses the pass's own output");
    /* The first run may still fold an input that another writer made; from
     * its output on, the program must stay as it is. */
    std::string third = captured_stdout(
        [&] { compile(&again[0], &out[0]); }, &reread);
    if (!reread) finding("the reader refuses the pass's own output (second run)");
    if (without_name_suffixes(second) != without_name_suffixes(third))
        finding("the pass's output reads as another program",
                first_difference(second, third));
    return 0;
}
