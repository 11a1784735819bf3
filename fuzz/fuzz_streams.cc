/* fuzz_streams: the stream primitives on arbitrary bytes.
 *
 * The first byte picks one of three exercises:
 *   0  write: the bytes are a script of writes (ints, bytes, strings,
 *      cached strings, cache flushes, a close and reopen in the middle);
 *      the file is read back and every value must come back as written;
 *   1  read: the bytes after the first are a file, read as a header and
 *      then a run of integers (with their overflow and decimal text),
 *      strings, cached strings and bytes until the library refuses;
 *   2  decimal: the bytes are a two's-complement integer of up to 16
 *      bytes, whose decimal text must match a 128-bit computation; two
 *      version strings are compared both ways (the results must be
 *      opposite).
 */
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/harness.h"
#include "vorl/vorl.h"

using namespace vorl_fuzz;

namespace {

struct cursor {
    const uint8_t *p;
    size_t n;
    bool empty() const { return n == 0; }
    uint8_t byte()
    {
        if (n == 0) return 0;
        n--;
        return *p++;
    }
    int word()
    {
        uint32_t v = 0;
        for (int k = 0; k < 4; k++) v = v << 8 | byte();
        return (int)v;
    }
    std::string text(size_t max)
    {
        size_t len = byte() % (max + 1);
        std::string s;
        while (len-- > 0 && !empty()) {
            char c = (char)byte();
            if (c != '\0') s.push_back(c);
        }
        return s;
    }
};

/* What was written, in order, for the read-back. */
struct item {
    int kind;
    int value;
    std::string text;
};

void write_and_read_back(cursor c)
{
    std::string file = path("streams.vorl");
    std::vector<item> written;
    bool done = run_guarded([&] {
        out_stream os(file.c_str());
        os.open();
        size_t steps = 0;
        while (!c.empty() && steps++ < 4096) {
            int op = c.byte() % 7;
            item it{op, 0, ""};
            switch (op) {
            case 0: it.value = c.word(); os.write_int(it.value); break;
            case 1: it.value = (char)c.byte(); os.write_byte((char)it.value); break;
            case 2: it.text = c.text(40); os.write_string(it.text.c_str()); break;
            case 3:
            case 4: it.text = c.text(6);
                os.write_cached(lexicon->enter(it.text.c_str())->sp);
                it.kind = 3;
                break;
            case 5: os.flush_cache(); break;
            case 6: os.close(); os.open(); break;
            }
            written.push_back(it);
        }
        os.close();
    });
    if (!done) finding("writing the stream was refused");

    size_t at = 0;
    done = run_guarded([&] {
        in_stream is(file.c_str());
        is.open();
        for (; at < written.size(); at++) {
            const item &it = written[at];
            switch (it.kind) {
            case 0: if (is.read_int() != it.value) finding("int read back differs"); break;
            case 1: if (is.read_byte() != (char)it.value) finding("byte read back differs"); break;
            case 2: {
                char *s = is.read_string();
                if (it.text != s) finding("string read back differs", it.text + " / " + s);
                delete[] s;
                break;
            }
            case 3: {
                const char *s = is.read_cached();
                if (it.text != s) finding("cached string read back differs", it.text + " / " + s);
                break;
            }
            case 5: is.flush_cache(); break;
            case 6: is.close(); is.open(); break;
            }
        }
        is.close();
    });
    if (!done) finding("reading back what was written was refused");
}

void read_anything(cursor c)
{
    std::string file = path("raw.vorl");
    put_file(file, c.p, c.n);
    check_for_vorl_file(file.c_str());
    run_guarded([&] {
        in_stream is(file.c_str());
        is.open();
        for (int k = 0; k < 100000; k++) {
            boolean overflow = FALSE;
            char *decimal = nullptr;
            int v = is.read_int(&overflow, &decimal);
            if (overflow && (decimal == nullptr || decimal[0] == '\0'))
                finding("an oversized int without its decimal text");
            switch ((unsigned)v % 4) {
            case 0: delete[] is.read_string(); break;
            case 1: is.read_cached(); break;
            case 2: is.read_byte(); break;
            case 3: if (v < 0) is.flush_cache(); break;
            }
        }
    });
}

std::string decimal_128(const uint8_t *b, int size)
{
    unsigned __int128 u = 0;
    for (int k = 0; k < size; k++) u = u << 8 | b[k];
    bool negative = size > 0 && (b[0] & 0x80);
    if (negative) {
        unsigned __int128 mask = size == 16 ? ~(unsigned __int128)0
                                            : (((unsigned __int128)1 << (8 * size)) - 1);
        u = (~u + 1) & mask;
    }
    std::string digits;
    do {
        digits.insert(digits.begin(), (char)('0' + (int)(u % 10)));
        u /= 10;
    } while (u != 0);
    return (negative ? "-" : "") + digits;
}

void decimal_and_versions(cursor c)
{
    int size = 1 + c.byte() % 16;
    uint8_t big[16] = {0}, little[16];
    for (int k = 0; k < size; k++) big[k] = c.byte();
    for (int k = 0; k < size; k++) little[k] = big[size - 1 - k];
    std::string expect = decimal_128(big, size);
    char out[16 * 3 + 2];
    bool done = run_guarded([&] {
        convert_to_decimal(out, (const char *)big, size, TRUE);
        if (expect != out) finding("decimal text (big-endian) differs", expect + " / " + out);
        convert_to_decimal(out, (const char *)little, size, FALSE);
        if (expect != out) finding("decimal text (little-endian) differs", expect + " / " + out);
        std::string a = c.text(12), b = c.text(12);
        int ab = compare_ver_strings(a.c_str(), b.c_str());
        int ba = compare_ver_strings(b.c_str(), a.c_str());
        if (ab < -1 || ab > 1 || ab != -ba)
            finding("version comparison is not antisymmetric", a + " / " + b);
    });
    if (!done) finding("the decimal conversion was refused");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    start("fuzz_streams");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0) return 0;
    cursor c{data + 1, size - 1};
    switch (data[0] % 3) {
    case 0: write_and_read_back(c); break;
    case 1: read_anything(c); break;
    case 2: decimal_and_versions(c); break;
    }
    return 0;
}
