/* vorlstreams.h: the byte-level encoding of VORL files.
 *
 * Every record of a VORL file is built from the primitives here: native-order
 * integers, single bytes, raw chunks, NUL-terminated strings padded to a
 * multiple of four bytes, and cached strings (a 509-slot back-reference
 * table). An `out_stream` writes in the host's byte order with 4-byte ints
 * and begins the file with a 32-byte header; an `in_stream` reads the header
 * of a file from a writer of either byte order and of any int width, and
 * converts every integer it reads to a host int.
 *
 * Relies on misc.h for the fault reporters and on the global string table
 * (`lexicon`) for interning cached strings. Guarantees: a malformed file
 * (bad header, short file, impossible string length, bad cached-string
 * number) ends the program with an error line naming the file; no read
 * allocates more than the file can hold.
 *
 * Streams may be closed and reopened at any time by the file set: `close`
 * saves the position and `open` restores it without touching the header.
 */
#ifndef VORL_VORLSTREAMS_H
#define VORL_VORLSTREAMS_H

#include <cstddef>
#include <cstdio>

#include "vorl/misc.h"

/* What check_for_vorl_file finds. */
enum vorl_check_result {
    VF_CANT_OPEN = 0,
    VF_NOT_VORL = 1,
    VF_VORL_FILE = 2
};

class base_stream {
public:
    /* Number of slots of the string cache, 0 .. 508. */
    static const int cache_size = 509;

protected:
    FILE *fp;          /* the open file (owned); null while closed */
    long pos;          /* position saved by close; 0 = header not yet seen */
    char *nm;          /* owned copy of the file name: the stream reopens
                          the file long after its caller's text is gone */
    char *cache[cache_size]; /* interned strings (owned by lexicon) */

    /* Fatal error line for a failed I/O call on this file: the message,
     * then " - " and the system's error text. */
    void io_error(const char *fmt);

public:
    explicit base_stream(const char *name);
    base_stream(const base_stream &) = delete;
    base_stream &operator=(const base_stream &) = delete;
    virtual ~base_stream();
    virtual void open() = 0;
    virtual void close();

    const char *name() const { return nm; }
    boolean is_open() const { return fp != nullptr; }

    /* Current file offset, or 0 when not open. */
    long getpos();
    /* Absolute seek; fatal when not open or when the seek fails. */
    void setpos(long p);

    /* Empties every cache slot. */
    void flush_cache();
    /* The cache slot of an interned string (by address). */
    static int hash(const char *s);

    /* Asserts that the stream has a name and is open. */
    void check_open();
};

class out_stream : public base_stream {
private:
    char *written;      /* owned; the path actually written (a temporary
                           beside nm when replacing), null before open */
    boolean replacing;  /* write a temporary; finish() puts it in place */

public:
    explicit out_stream(const char *name)
        : base_stream(name), written(nullptr), replacing(FALSE) {}
    /* Closes the stream; an unfinished temporary is removed. */
    ~out_stream() override;
    /* First call: create the file and write the header. After a close:
     * reopen without truncating and seek back to the saved position. */
    void open() override;
    /* Flushes and closes; any failure (a full disk, a file-size limit) is
     * fatal, naming the file and the system's reason. */
    void close() override;
    /* Before the first open: write under a temporary name beside the
     * target, so that the target appears only once finish() succeeds. */
    void replace_when_finished() { replacing = TRUE; }
    /* Closes (checked) and renames the temporary over the target; fatal on
     * failure. Without replace_when_finished only the close. */
    void finish();

    void write_chunk(const void *cp, size_t sz);
    void write_byte(char c);
    void write_int(int i);
    /* The current offset as the writer's int, for a record that stores
     * it; fatal, naming the file, when the offset does not fit one. */
    int int_pos();
    /* [length+1 as int][bytes, NUL][spaces to a multiple of 4] */
    void write_string(const char *s);
    /* [slot n >= 0] when s is cached, else [-n-1][string]. s must be
     * interned: the cache compares addresses. */
    void write_cached(const char *s);
};

class in_stream : public base_stream {
private:
    boolean swap_bytes;        /* the writer's byte order is the other one */
    unsigned write_int_size;   /* the writer's int width in bytes */
    char *int_read_buffer;     /* owned; max(width, 4) bytes, or null */
    char *decimal_buffer;      /* owned; decimal text of an oversized int */
    long file_size;            /* size of the file at the last open */

    void read_header();

public:
    explicit in_stream(const char *name);
    ~in_stream() override;
    /* First call: open and check the header. After a close: reopen and
     * seek back to the saved position. */
    void open() override;

    void read_chunk(void *cp, size_t sz);
    char read_byte();
    /* One writer int as a host int. For a value wider than 32 bits: with
     * `overflow`, *overflow becomes TRUE (never FALSE) and, with `decimal`
     * too, *decimal points to the exact decimal text (valid until the next
     * oversized read); without `overflow` it is fatal. The low 32 bits are
     * returned in every case. */
    int read_int(boolean *overflow = nullptr, char **decimal = nullptr);
    /* A new[]-allocated, NUL-terminated buffer owned by the caller. */
    char *read_string();
    /* An interned string (owned by lexicon). */
    char *read_cached();

    /* Bytes between the current position and the end of the file as it
     * was when last opened: the bound for any count read from it. */
    long remaining();

    boolean swapped() const { return swap_bytes; }
    unsigned writer_int_size() const { return write_int_size; }
};

vorl_check_result check_for_vorl_file(const char *file_name);
/* -1, 0 or 1; numbers compare by digit count, then by first digit that
 * differs; a non-digit difference or an early end gives 0. */
int compare_ver_strings(const char *ver_1, const char *ver_2);
/* Signed decimal text of a `size`-byte two's-complement integer. `target`
 * needs size * 3 + 2 bytes. */
void convert_to_decimal(char *target, const char *source, int size,
                        boolean is_big_endian);
/* Little-endian unsigned decimal digit strings ("leuds"): digits, least
 * significant first, the empty string being 0. Both work in place; the
 * buffer must have room for the extra digits. */
void add_leuds(char *target, const char *to_add);
void mul_leuds(char *leuds, int amount);
void initialize_magic_words();

#endif /* VORL_VORLSTREAMS_H */
