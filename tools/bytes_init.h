/* bytes_init.h: the "bytes_init" annotation of initial data, a run of bytes
 * held as one string immediate (docs/initial-data.md):
 *
 *   ["bytes_init": bits "text"]   bits/8 bytes, spelled by the text
 *
 * In the text every byte from ' ' to '~' other than the backslash stands
 * for itself; every other byte (the backslash, NUL, control bytes and
 * bytes of 0x7f and above) is a backslash and two hexadecimal digits,
 * written in lower case: "a\00b\5c" is the four bytes 61 00 62 5c. So the
 * text of a string of printable characters is the string itself, and no
 * byte costs more than three characters; the string immediate stays an
 * ordinary NUL-terminated, interned string that every reader of the file
 * keeps as it stands. A reader takes an escape of any byte, in either
 * case; a character outside ' ' to '~', or a backslash without two
 * hexadecimal digits after it, makes the text malformed.
 *
 * vorl-cc writes it for long byte runs (string literals); vorl-to-c reads it
 * back. bytes_init_name interns the name and registers it for output (a
 * reader of the file registers it on its own, as it does every name it
 * does not know, and interns it to the same pointer).
 */
#ifndef VORL_TOOLS_BYTES_INIT_H
#define VORL_TOOLS_BYTES_INIT_H

#include <cstddef>
#include <string>

#include "vorl/vorl.h"

/* The interned name "bytes_init", registered for output. Not kept from
 * one call to the next: a program may start the library again, with a new
 * string table. */
inline char *bytes_init_name()
{
    char *name = lexicon->enter("bytes_init")->sp;
    if (lookup_annote(name) == nullptr) register_annote(new annote_def(name, TRUE));
    return name;
}

/* Whether byte c is written as itself. */
inline bool bytes_init_plain(unsigned char c)
{
    return c >= ' ' && c <= '~' && c != '\\';
}

/* The length of the text of n bytes. */
inline size_t bytes_init_text_length(const unsigned char *bytes, size_t n)
{
    size_t len = 0;
    for (size_t k = 0; k < n; k++) len += bytes_init_plain(bytes[k]) ? 1 : 3;
    return len;
}

/* Writes the text of n bytes, and its NUL, to out, which holds
 * bytes_init_text_length(bytes, n) + 1 characters. */
inline void bytes_init_encode(const unsigned char *bytes, size_t n, char *out)
{
    static const char digits[] = "0123456789abcdef";
    for (size_t k = 0; k < n; k++) {
        unsigned char c = bytes[k];
        if (bytes_init_plain(c)) {
            *out++ = (char)c;
        } else {
            *out++ = '\\';
            *out++ = digits[c >> 4];
            *out++ = digits[c & 15];
        }
    }
    *out = '\0';
}

/* The value of a hexadecimal digit, or -1. */
inline int bytes_init_digit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

/* Appends the bytes a text spells to out. False when the text is
 * malformed; then *bad is the offset in the text of the first character
 * that is wrong. */
inline bool bytes_init_decode(const char *text, std::string &out, size_t *bad)
{
    for (const char *p = text; *p != '\0';) {
        unsigned char c = (unsigned char)*p;
        if (c != '\\') {
            if (c < ' ' || c > '~') {
                *bad = (size_t)(p - text);
                return false;
            }
            out += (char)c;
            p++;
            continue;
        }
        int hi = bytes_init_digit(p[1]);
        int lo = hi < 0 ? -1 : bytes_init_digit(p[2]);
        if (lo < 0) {
            *bad = (size_t)(p - text);
            return false;
        }
        out += (char)(hi * 16 + lo);
        p += 3;
    }
    return true;
}

#endif /* VORL_TOOLS_BYTES_INIT_H */
