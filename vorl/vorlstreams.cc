/* vorlstreams.cc: reading and writing the primitive encodings of VORL files.
 *
 * The writer always uses the host's byte order and 4-byte ints; the reader
 * learns the writer's order and width from the header and converts. The
 * common case (same order, 4-byte writer) reads each int with one 4-byte
 * read and needs no scratch buffer; other writers get two buffers allocated
 * once per stream. Every check on file contents ends in a fatal error line
 * rather than an out-of-bounds access or an allocation the file cannot
 * justify: a string must fit in what remains of the file, an int width must
 * be one we can buffer, and a cached-string number must name a filled slot.
 */
#include "vorl/vorlstreams.h"

#include <unordered_map>
#include <utility>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>

#include "vorl/lib_ver.h"
#include "vorl/output_file.h"
#include "vorl/stringtable.h"

/* Magic words, as the bytes at the start of a file. After
 * initialize_magic_words the first of each pair is the host-order form. */
static char VORL_magic_word[] = "Pigs";
static char VORL_reverse_magic_word[] = "sgiP";
static char VORL_32_magic_word[] = "pigs";   /* no int-width field */
static char VORL_32_reverse_magic_word[] = "sgip";
static const char oldvorl_magic_word[] = "vorl";
static const char oldvorl_reverse_magic_word[] = "lrov";
static boolean magic_words_initialized = FALSE;

static const char VORL_series_start_ver[] = "1.1.1";
static const char VORL_series_understood_ver[] = "1.1.1";

static const char padding[] = "        ";

/* The widest writer int we buffer and convert. Wider headers are refused
 * as corrupted: no sensible writer has them, and the conversion buffers and
 * the decimal text grow with the width. */
static const unsigned max_write_int_size = 256;

static boolean host_is_big_endian()
{
    int one = 1;
    return *reinterpret_cast<char *>(&one) != 1;
}

void initialize_magic_words()
{
    if (magic_words_initialized)
        return;
    if (!host_is_big_endian()) {
        std::swap_ranges(VORL_magic_word, VORL_magic_word + 4,
                         VORL_reverse_magic_word);
        std::swap_ranges(VORL_32_magic_word, VORL_32_magic_word + 4,
                         VORL_32_reverse_magic_word);
    }
    magic_words_initialized = TRUE;
}

/* ------------------------------------------------------------------ */
/* base_stream                                                         */

base_stream::base_stream(const char *name)
    : fp(nullptr), pos(0), buf(nullptr), cur(nullptr), lim(nullptr),
      buf_pos(0), seekable(TRUE), nm(const_string(name))
{
    flush_cache();
}

base_stream::~base_stream()
{
    base_stream::close();
    delete[] nm;
}

void base_stream::close()
{
    if (fp != nullptr) {
        pos = getpos();
        fclose(fp);
    }
    fp = nullptr;
    drop_buffer();
}

/* The file and buffer of every stream that holds a buffer, kept apart
 * from the stream objects so that abandon_open_streams frees them without
 * reading an object that may be gone. */
static std::unordered_map<const base_stream *, std::pair<FILE *, char *>> &
live_streams()
{
    static auto *live =
        new std::unordered_map<const base_stream *, std::pair<FILE *, char *>>;
    return *live;
}

/* The FILE is made unbuffered: every transfer is already a whole buffer
 * or a chunk larger than one, and a second copy would only cost. */
void base_stream::start_buffer(long p)
{
    if (buf == nullptr) {
        seekable = ftell(fp) >= 0;
        setvbuf(fp, nullptr, _IONBF, 0);
        buf = new char[buffer_size];
        live_streams()[this] = {fp, buf};
    }
    buf_pos = p;
    cur = buf;
}

void base_stream::drop_buffer()
{
    if (buf != nullptr)
        live_streams().erase(this);
    delete[] buf;
    buf = cur = lim = nullptr;
    buf_pos = 0;
}

void base_stream::abandon_open_streams()
{
    out_stream::forget_open_outputs();
    for (auto &entry : live_streams()) {
        if (entry.second.first != nullptr)
            fclose(entry.second.first);
        delete[] entry.second.second;
    }
    live_streams().clear();
}

void base_stream::setpos(long p)
{
    if (fp == nullptr || fseek(fp, p, SEEK_SET) != 0)
        error_line(1, nullptr, "Unable to seek to position %ld in file %s - %s",
                   p, nm, strerror(errno));
    start_buffer(p);
}

void base_stream::flush_cache()
{
    for (int i = 0; i < cache_size; i++)
        cache[i] = nullptr;
}

int base_stream::hash(const char *s)
{
    uint32_t address = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(s));
    return static_cast<int>((address >> 4) % cache_size);
}

void base_stream::check_open()
{
    vorl_assert_message(nm != nullptr, ("Attempt to access a file with no name"));
    vorl_assert_message(fp != nullptr,
                        ("Attempt to access unopened file \"%s\"", nm));
}

/* A failed read at end of file sets no system error; say what happened. */
void base_stream::io_error(const char *fmt)
{
    const char *why = (fp != nullptr && feof(fp) && !ferror(fp))
                          ? "unexpected end of file"
                          : strerror(errno);
    error_line(1, nullptr, "%s \"%s\" - %s", fmt, nm, why);
}

/* ------------------------------------------------------------------ */
/* out_stream                                                          */

out_stream::~out_stream()
{
    close();
    if (written != nullptr) abandon_output_file(written);
    delete[] written;
}

void out_stream::close()
{
    if (fp == nullptr)
        return;
    pos = getpos();
    int failure = pass_buffer();
    if (failure == 0)
        failure = write_failure;
    write_failure = 0;
    FILE *f = fp;
    fp = nullptr;
    drop_buffer();
    unlist_open();
    /* Buffered bytes meet a full disk or a size limit only here. */
    int closing = close_output(f);
    if (failure == 0)
        failure = closing;
    if (failure != 0)
        error_line(1, nullptr, "Unable to write to file \"%s\" - %s", nm,
                   strerror(failure));
}

void out_stream::finish()
{
    close();
    if (written == nullptr)
        return;
    int failure = finish_output_file(written);
    if (failure != 0)
        error_line(1, nullptr, "Unable to write to file \"%s\" - %s", nm,
                   strerror(failure));
    delete[] written;
    written = nullptr;
}

/* HEADER: [magic][int-width groups 00 00 00 04][series start version]
 *         [writer version]; the versions are strings (see write_string). */
void out_stream::open()
{
    if (fp != nullptr)
        return;
    if (pos != 0) {
        vorl_assert(written != nullptr); /* not reopened after finish() */
        fp = fopen(written, "rb+");
        if (fp == nullptr)
            error_line(1, nullptr, "Unable to reopen file \"%s\" for output - %s",
                       nm, strerror(errno));
        start_buffer(0);
        lim = buf + buffer_size;
        list_open();
        setpos(pos);
        return;
    }
    delete[] written;
    written = replacing ? begin_output_file(nm) : const_string(nm);
    fp = fopen(written, "wb");
    if (fp == nullptr)
        error_line(1, nullptr, "Unable to open file \"%s\" for output - %s", nm,
                   strerror(errno));
    start_buffer(0);
    lim = buf + buffer_size;
    list_open();

    initialize_magic_words();
    write_chunk(VORL_magic_word, 4);

    /* Most significant group first; byte 0 says whether another follows. */
    unsigned width = sizeof(int);
    unsigned top = 0;
    while ((width >> top) >> 8 != 0)
        top += 8;
    for (;;) {
        unsigned group = (width >> top) & 0xFF;
        write_byte(top != 0 ? 1 : 0);
        write_byte(0);
        write_byte(0);
        write_byte(static_cast<char>(group));
        if (top == 0)
            break;
        top -= 8;
    }

    write_string(VORL_series_start_ver);
    write_string(libvorl_vorl_string);
}

static out_stream *first_open_output = nullptr;

void out_stream::list_open()
{
    static boolean registered = FALSE;
    if (!registered) {
        atexit(pass_all_at_exit);
        registered = TRUE;
    }
    prev_open = nullptr;
    next_open = first_open_output;
    if (next_open != nullptr)
        next_open->prev_open = this;
    first_open_output = this;
}

void out_stream::unlist_open()
{
    if (prev_open != nullptr)
        prev_open->next_open = next_open;
    else if (first_open_output == this)
        first_open_output = next_open;
    if (next_open != nullptr)
        next_open->prev_open = prev_open;
    prev_open = next_open = nullptr;
}

void out_stream::forget_open_outputs()
{
    first_open_output = nullptr;
}

/* A failure here has nobody left to report to; the exit goes on. */
void out_stream::pass_all_at_exit()
{
    for (out_stream *s = first_open_output; s != nullptr; s = s->next_open)
        if (s->fp != nullptr)
            s->pass_buffer();
}

int out_stream::pass_buffer()
{
    size_t n = static_cast<size_t>(cur - buf);
    if (n == 0)
        return 0;
    cur = buf;
    buf_pos += static_cast<long>(n);
    errno = 0;
    if (fwrite(buf, 1, n, fp) == n)
        return 0;
    return errno != 0 ? errno : EIO;
}

/* The buffer is full (or the stream closed): pass it on, then keep the
 * chunk, or write it straight through when it is larger than a buffer. A
 * failure is reported at once, as the first failed write always was. */
void out_stream::write_slow(const void *cp, size_t sz)
{
    check_open();
    int failure = pass_buffer();
    if (failure == 0 && sz >= buffer_size) {
        errno = 0;
        if (fwrite(cp, 1, sz, fp) != sz)
            failure = errno != 0 ? errno : EIO;
        buf_pos += static_cast<long>(sz);
    } else if (failure == 0) {
        memcpy(cur, cp, sz);
        cur += sz;
    }
    if (failure != 0) {
        write_failure = failure;
        errno = failure;
        io_error("Unable to write to file");
    }
}

/* A seek of the stdio stream used to flush its buffer first, and a failure
 * of that flush failed the seek: the same here. */
void out_stream::setpos(long p)
{
    if (fp != nullptr) {
        int failure = pass_buffer();
        if (failure != 0) {
            write_failure = failure;
            error_line(1, nullptr,
                       "Unable to seek to position %ld in file %s - %s", p, nm,
                       strerror(failure));
        }
    }
    base_stream::setpos(p);
}

int out_stream::int_pos()
{
    long p = getpos();
    if (p < 0 || p > INT_MAX)
        error_line(1, nullptr,
                   "File \"%s\" is too big: offset %ld does not fit the "
                   "writer's %u-byte int",
                   name(), p, (unsigned)sizeof(int));
    return (int)p;
}

/* STRING: [len = strlen + 1][len bytes with the NUL][(4 - len % 4) % 4
 * spaces] */
void out_stream::write_string(const char *s)
{
    int len = static_cast<int>(strlen(s)) + 1;
    write_int(len);
    write_chunk(s, len);
    write_chunk(padding, (4 - len % 4) % 4);
}

/* CACHED: [slot h] if cache[h] holds s, else [-h-1][string] */
void out_stream::write_cached(const char *s)
{
    int h = hash(s);
    if (cache[h] == s) {
        write_int(h);
        return;
    }
    write_int(-h - 1);
    write_string(s);
    cache[h] = const_cast<char *>(s);
}

/* ------------------------------------------------------------------ */
/* in_stream                                                           */

in_stream::in_stream(const char *name)
    : base_stream(name), swap_bytes(FALSE), host_ints(TRUE),
      write_int_size(sizeof(int)), int_read_buffer(nullptr),
      decimal_buffer(nullptr), file_size(0)
{
}

in_stream::~in_stream()
{
    delete[] int_read_buffer;
    delete[] decimal_buffer;
    close();
}

void in_stream::open()
{
    if (fp != nullptr)
        return;
    fp = fopen(nm, "rb");
    if (fp == nullptr)
        error_line(1, nullptr, "Unable to open file \"%s\" for input - %s", nm,
                   strerror(errno));
    struct stat st;
    file_size = (fstat(fileno(fp), &st) == 0) ? static_cast<long>(st.st_size)
                                              : 0;
    start_buffer(0);
    lim = buf;
    if (pos != 0) {
        setpos(pos);
        return;
    }
    read_header();
}

void in_stream::read_header()
{
    initialize_magic_words();
    char word[4];
    read_chunk(word, 4);

    boolean has_width_field;
    if (memcmp(word, VORL_magic_word, 4) == 0) {
        swap_bytes = FALSE;
        has_width_field = TRUE;
    } else if (memcmp(word, VORL_reverse_magic_word, 4) == 0) {
        swap_bytes = TRUE;
        has_width_field = TRUE;
    } else if (memcmp(word, VORL_32_magic_word, 4) == 0) {
        swap_bytes = FALSE;
        has_width_field = FALSE;
    } else if (memcmp(word, VORL_32_reverse_magic_word, 4) == 0) {
        swap_bytes = TRUE;
        has_width_field = FALSE;
    } else if (memcmp(word, oldvorl_magic_word, 4) == 0 ||
               memcmp(word, oldvorl_reverse_magic_word, 4) == 0) {
        error_line(0, nullptr, "File \"%s\" is in the oldvorl file format;", nm);
        error_line(0, nullptr, "this pass uses the newvorl format.");
        error_line(0, nullptr, "The file must go through the ``newvorl''");
        error_line(1, nullptr, "pass before this pass may be used.");
        return;
    } else {
        error_line(1, nullptr, "File \"%s\" is not a VORL file", nm);
        return;
    }

    unsigned width = sizeof(int);
    if (has_width_field) {
        /* INT WIDTH: groups [more 0|1][0][0][8 bits], most significant
         * first. */
        width = 0;
        for (;;) {
            unsigned char group[4];
            read_chunk(group, 4);
            if (group[0] > 1 || group[1] != 0 || group[2] != 0)
                error_line(1, nullptr, "corrupted header");
            if ((width & 0xFF000000u) != 0)
                error_line(1, nullptr, "overflow reading size of int for writer");
            width = width * 256 + group[3];
            if (group[0] == 0)
                break;
        }
        if (width == 0 || width > max_write_int_size)
            error_line(1, nullptr,
                       "corrupted header in file \"%s\": int width %u is not "
                       "usable",
                       nm, width);
    }
    write_int_size = width;
    host_ints = write_int_size == sizeof(int) && !swap_bytes;

    if (write_int_size != sizeof(int) || swap_bytes) {
        unsigned size = std::max(write_int_size, 4u);
        delete[] int_read_buffer;
        delete[] decimal_buffer;
        int_read_buffer = new char[size];
        decimal_buffer = new char[size * 3 + 2];
    }

    char *series_ver = read_string();
    char *writer_ver = read_string();

    if (compare_ver_strings(series_ver, libvorl_vorl_string) > 0) {
        error_line(0, nullptr, "File \"%s\" was produced under VORL %s;", nm,
                   writer_ver);
        error_line(0, nullptr, "this pass is based on VORL %s.",
                   libvorl_vorl_string);
        error_line(0, nullptr, "You will have to upgrade this pass");
        error_line(1, nullptr, "to at least VORL %s.", series_ver);
    }
    if (compare_ver_strings(VORL_series_understood_ver, writer_ver) > 0) {
        error_line(0, nullptr, "File \"%s\" was produced under VORL %s;", nm,
                   writer_ver);
        error_line(0, nullptr, "this pass is based on VORL %s",
                   libvorl_vorl_string);
        error_line(0, nullptr, "You will have to upgrade the pass");
        error_line(0, nullptr, "that created this file to at least");
        error_line(1, nullptr, "VORL %s.", VORL_series_understood_ver);
    }
    delete[] series_ver;
    delete[] writer_ver;
}

void in_stream::setpos(long p)
{
    if (fp != nullptr && seekable && p >= buf_pos &&
        p <= buf_pos + (lim - buf)) {
        cur = buf + (p - buf_pos);
        return;
    }
    base_stream::setpos(p);
    lim = buf;
}

/* The bytes read ahead do not cover the chunk: hand out what they hold,
 * then read the rest straight into the chunk when it is larger than a
 * buffer, else refill the buffer. */
void in_stream::read_slow(void *cp, size_t sz)
{
    check_open();
    char *p = static_cast<char *>(cp);
    size_t have = static_cast<size_t>(lim - cur);
    if (have > sz)
        have = sz;
    memcpy(p, cur, have);
    cur += have;
    p += have;
    sz -= have;
    if (sz == 0)
        return;
    buf_pos += lim - buf;
    cur = lim = buf;
    if (sz >= buffer_size) {
        size_t n = fread(p, 1, sz, fp);
        buf_pos += static_cast<long>(n);
        if (n != sz)
            io_error("Unable to read from file");
        return;
    }
    size_t n = fread(buf, 1, buffer_size, fp);
    lim = buf + n;
    if (n < sz) {
        cur = lim;
        io_error("Unable to read from file");
    }
    memcpy(p, buf, sz);
    cur = buf + sz;
}

int in_stream::read_converted(boolean *overflow, char **decimal)
{
    int result;
    unsigned w = write_int_size;
    unsigned char *b = reinterpret_cast<unsigned char *>(int_read_buffer);
    read_chunk(b, w);
    if (swap_bytes)
        std::reverse(b, b + w);
    /* b now holds the w bytes in host order. */
    if (w == sizeof(int)) {
        memcpy(&result, b, sizeof(result));
        return result;
    }

    boolean big = host_is_big_endian();
    unsigned char msb = big ? b[0] : b[w - 1];
    unsigned char sign = (msb & 0x80) ? 0xFF : 0x00;

    if (w < sizeof(int)) {
        /* Sign-extend into the high-order bytes. */
        unsigned char out[sizeof(int)];
        unsigned extra = sizeof(int) - w;
        if (big) {
            memset(out, sign, extra);
            memcpy(out + extra, b, w);
        } else {
            memcpy(out, b, w);
            memset(out + w, sign, extra);
        }
        memcpy(&result, out, sizeof(result));
        return result;
    }

    /* Wider writer: the value fits when every byte above the low four is
     * the sign byte and the low four carry the same sign. */
    unsigned extra = w - sizeof(int);
    unsigned char *low = big ? b + extra : b;
    unsigned char *high = big ? b : b + sizeof(int);
    unsigned char low_msb = big ? low[0] : low[sizeof(int) - 1];
    boolean fits = ((low_msb & 0x80) ? 0xFF : 0x00) == sign;
    for (unsigned i = 0; fits && i < extra; i++)
        if (high[i] != sign)
            fits = FALSE;
    if (!fits) {
        if (overflow == nullptr)
            error_line(1, nullptr, "overflow reading int");
        *overflow = TRUE;
        if (decimal != nullptr) {
            convert_to_decimal(decimal_buffer, int_read_buffer,
                               static_cast<int>(w), big);
            *decimal = decimal_buffer;
        }
    }
    memcpy(&result, low, sizeof(result));
    return result;
}

/* STRING: [len][len bytes rounded up to a multiple of the writer's int
 * width: the text, its NUL, padding] */
char *in_stream::read_string()
{
    int len = read_int();
    long long rounded =
        (static_cast<long long>(len) + write_int_size - 1) / write_int_size *
        write_int_size;
    long remaining = this->remaining();
    if (len < 0 || rounded > remaining)
        error_line(1, nullptr,
                   "corrupted string length %d in file \"%s\" (%ld bytes "
                   "remain)",
                   len, nm, remaining);
    size_t size = static_cast<size_t>(rounded);
    char *buf = new char[size + 1];
    read_chunk(buf, size);
    /* A file whose text lacks its NUL must not make us run off the end. */
    buf[size] = '\0';
    return buf;
}

/* CACHED: [n >= 0: slot n] or [n < 0][string], stored in slot -n-1 */
char *in_stream::read_cached()
{
    int n = read_int();
    if (n < -cache_size || n >= cache_size)
        error_line(1, nullptr,
                   "corrupted cached string number %d in file \"%s\"", n, nm);
    if (n >= 0) {
        if (cache[n] == nullptr)
            error_line(1, nullptr,
                       "cached string %d used before it was defined in file "
                       "\"%s\"",
                       n, nm);
        return cache[n];
    }
    char *s = read_string();
    char *interned = lexicon->enter(s, TRUE)->sp;
    if (interned != s)
        delete[] s;
    cache[-n - 1] = interned;
    return interned;
}

/* ------------------------------------------------------------------ */
/* Free functions                                                      */

vorl_check_result check_for_vorl_file(const char *file_name)
{
    FILE *f = fopen(file_name, "rb");
    if (f == nullptr)
        return VF_CANT_OPEN;
    initialize_magic_words();
    char word[4];
    vorl_check_result result = VF_NOT_VORL;
    if (fread(word, 1, 4, f) == 4 &&
        (memcmp(word, VORL_magic_word, 4) == 0 ||
         memcmp(word, VORL_reverse_magic_word, 4) == 0 ||
         memcmp(word, VORL_32_magic_word, 4) == 0 ||
         memcmp(word, VORL_32_reverse_magic_word, 4) == 0))
        result = VF_VORL_FILE;
    fclose(f);
    return result;
}

static boolean is_digit(char c)
{
    return c >= '0' && c <= '9';
}

/* Field by field; a loop where equal numbers move on to the next field, so
 * that a long version text cannot exhaust the stack. */
int compare_ver_strings(const char *ver_1, const char *ver_2)
{
    for (;;) {
        while (!(is_digit(*ver_1) && is_digit(*ver_2))) {
            if (*ver_1 == '\0' || *ver_1 != *ver_2)
                return 0;
            ver_1++;
            ver_2++;
        }
        while (is_digit(*ver_1) && is_digit(*ver_2) && *ver_1 == *ver_2) {
            ver_1++;
            ver_2++;
        }
        boolean more_1 = is_digit(*ver_1);
        boolean more_2 = is_digit(*ver_2);
        if (!more_1 && !more_2)
            continue;
        if (!more_1)
            return -1;
        if (!more_2)
            return 1;
        int result = (*ver_1 < *ver_2) ? -1 : 1;
        while (is_digit(*ver_1) && is_digit(*ver_2)) {
            ver_1++;
            ver_2++;
        }
        more_1 = is_digit(*ver_1);
        more_2 = is_digit(*ver_2);
        if (!more_1 && !more_2)
            return result;
        return more_1 ? 1 : -1;
    }
}

void mul_leuds(char *leuds, int amount)
{
    int carry = 0;
    char *p = leuds;
    for (; *p != '\0'; p++) {
        vorl_assert(is_digit(*p));
        int d = (*p - '0') * amount + carry;
        *p = static_cast<char>('0' + d % 10);
        carry = d / 10;
        vorl_assert((carry >= 0) && (carry <= 9));
    }
    if (carry != 0) {
        *p++ = static_cast<char>('0' + carry);
        *p = '\0';
    }
}

void add_leuds(char *target, const char *to_add)
{
    int carry = 0;
    char *t = target;
    const char *a = to_add;
    while (*a != '\0' || carry != 0) {
        int d = carry;
        if (*a != '\0') {
            vorl_assert(is_digit(*a));
            d += *a - '0';
            a++;
        }
        if (*t != '\0') {
            vorl_assert(is_digit(*t));
            d += *t - '0';
            *t = static_cast<char>('0' + d % 10);
        } else {
            *t = static_cast<char>('0' + d % 10);
            t[1] = '\0';
        }
        carry = d / 10;
        t++;
    }
}

void convert_to_decimal(char *target, const char *source, int size,
                        boolean is_big_endian)
{
    const unsigned char *bytes = reinterpret_cast<const unsigned char *>(source);
    size_t buffer_size = static_cast<size_t>(size) * 3 + 1;
    char *accumulator = new char[buffer_size];
    accumulator[0] = '\0';

    int msb_index = is_big_endian ? 0 : size - 1;
    int step = is_big_endian ? 1 : -1;
    boolean negative = (bytes[msb_index] & 0x80) != 0;

    for (int i = 0, ndx = msb_index; i < size; i++, ndx += step) {
        unsigned value = bytes[ndx];
        if (negative)
            value = ~value & 0xFF;
        mul_leuds(accumulator, 8);
        mul_leuds(accumulator, 8);
        mul_leuds(accumulator, 4);
        char digits[4];
        int n = 0;
        for (; value != 0; value /= 10)
            digits[n++] = static_cast<char>('0' + value % 10);
        digits[n] = '\0';
        add_leuds(accumulator, digits);
    }
    if (negative)
        add_leuds(accumulator, "1");

    char *out = target;
    if (negative)
        *out++ = '-';
    size_t len = strlen(accumulator);
    if (len == 0)
        *out++ = '0';
    while (len > 0)
        *out++ = accumulator[--len];
    *out = '\0';
    delete[] accumulator;
}
