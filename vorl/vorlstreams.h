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
 *
 * Each open stream moves bytes through a buffer of its own, so that the
 * many 1- to 4-byte fields of a record cost a copy rather than a library
 * call each; the FILE underneath is unbuffered and sees only whole buffers
 * (and chunks larger than one). The buffer exists only while the stream is
 * open: a closed stream holds no memory for it.
 */
#ifndef VORL_VORLSTREAMS_H
#define VORL_VORLSTREAMS_H

#include <cstddef>
#include <cstdio>
#include <cstring>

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

    /* Bytes of the buffer of an open stream. */
    static const size_t buffer_size = 64 * 1024;

protected:
    FILE *fp;          /* the open file (owned); null while closed */
    long pos;          /* position saved by close; 0 = header not yet seen */
    /* The buffer (owned, null while closed) holds the bytes of the file
     * from offset buf_pos on. Reading: buf .. lim are the bytes read ahead
     * and cur the next one to hand out. Writing: buf .. cur are bytes not
     * yet passed to the file and lim the end of the buffer. A closed
     * stream has cur == lim, so that every access takes the slow path,
     * which checks that the stream is open. */
    char *buf;
    char *cur;
    char *lim;
    long buf_pos;
    /* FALSE for a pipe or the like, whose offset the system cannot tell:
     * its position reads as -1, as ftell gives it. */
    boolean seekable;
    char *nm;          /* owned copy of the file name: the stream reopens
                          the file long after its caller's text is gone */
    char *cache[cache_size]; /* interned strings (owned by lexicon) */

    /* Fatal error line for a failed I/O call on this file: the message,
     * then " - " and the system's error text. */
    void io_error(const char *fmt);
    /* A new, empty buffer at file offset p (after an open or a seek). */
    void start_buffer(long p);
    void drop_buffer();

public:
    explicit base_stream(const char *name);
    base_stream(const base_stream &) = delete;
    base_stream &operator=(const base_stream &) = delete;
    virtual ~base_stream();
    virtual void open() = 0;
    virtual void close();

    /* For a caller that abandons the library's objects after an error
     * jump (a fuzz harness): closes the file of every open stream without
     * passing its buffered bytes on and frees the buffers, so that the
     * abandoned streams hold no memory and nothing is written to them at
     * exit. The stream objects are not touched (one may have been on a
     * stack the jump left) and must not be used or destroyed afterwards. */
    static void abandon_open_streams();

    const char *name() const { return nm; }
    boolean is_open() const { return fp != nullptr; }

    /* Current file offset, or 0 when not open. */
    long getpos() const
    {
        if (fp == nullptr)
            return 0;
        return seekable ? buf_pos + (cur - buf) : -1;
    }
    /* Absolute seek; fatal when not open or when the seek fails. */
    virtual void setpos(long p);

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
    int write_failure;  /* errno of a failed write not yet reported by
                           close, as a FILE's error flag would keep it */
    /* The open output streams, whose buffered bytes still reach their
     * files when the program exits (an error line's exit included), as
     * they would from a stdio buffer. */
    out_stream *prev_open;
    out_stream *next_open;
    void list_open();
    void unlist_open();
    static void pass_all_at_exit();
    static void forget_open_outputs();
    friend class base_stream;

    /* Passes the buffered bytes to the file; the errno of a failure, or 0.
     * The bytes are dropped either way. */
    int pass_buffer();
    void write_slow(const void *cp, size_t sz);

public:
    explicit out_stream(const char *name)
        : base_stream(name), written(nullptr), replacing(FALSE),
          write_failure(0), prev_open(nullptr), next_open(nullptr) {}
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
    /* Passes the buffered bytes to the file first. */
    void setpos(long p) override;

    /* Strictly less than the room left: a closed stream (no room) always
     * takes the checked path, even for an empty chunk. */
    void write_chunk(const void *cp, size_t sz)
    {
        if (sz < static_cast<size_t>(lim - cur)) {
            memcpy(cur, cp, sz);
            cur += sz;
            return;
        }
        write_slow(cp, sz);
    }
    void write_byte(char c) { write_chunk(&c, 1); }
    void write_int(int i) { write_chunk(&i, sizeof(i)); }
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
    boolean host_ints;         /* the writer's ints are the host's: neither
                                  swapped nor of another width */
    unsigned write_int_size;   /* the writer's int width in bytes */
    char *int_read_buffer;     /* owned; max(width, 4) bytes, or null */
    char *decimal_buffer;      /* owned; decimal text of an oversized int */
    long file_size;            /* size of the file at the last open */

    void read_header();
    void read_slow(void *cp, size_t sz);
    int read_converted(boolean *overflow, char **decimal);

public:
    explicit in_stream(const char *name);
    ~in_stream() override;
    /* First call: open and check the header. After a close: reopen and
     * seek back to the saved position. */
    void open() override;
    /* Within the bytes read ahead only moves in them. */
    void setpos(long p) override;

    /* Strictly less than what is read ahead, as in write_chunk. */
    void read_chunk(void *cp, size_t sz)
    {
        if (sz < static_cast<size_t>(lim - cur)) {
            memcpy(cp, cur, sz);
            cur += sz;
            return;
        }
        read_slow(cp, sz);
    }
    char read_byte()
    {
        char c;
        read_chunk(&c, 1);
        return c;
    }
    /* One writer int as a host int. For a value wider than 32 bits: with
     * `overflow`, *overflow becomes TRUE (never FALSE) and, with `decimal`
     * too, *decimal points to the exact decimal text (valid until the next
     * oversized read); without `overflow` it is fatal. The low 32 bits are
     * returned in every case. */
    int read_int(boolean *overflow = nullptr, char **decimal = nullptr)
    {
        if (host_ints) {
            int result;
            read_chunk(&result, sizeof(result));
            return result;
        }
        return read_converted(overflow, decimal);
    }
    /* A new[]-allocated, NUL-terminated buffer owned by the caller. */
    char *read_string();
    /* An interned string (owned by lexicon). */
    char *read_cached();

    /* Bytes between the current position and the end of the file as it
     * was when last opened: the bound for any count read from it. */
    long remaining() const { return file_size - getpos(); }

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
