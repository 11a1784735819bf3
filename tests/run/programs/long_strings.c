/* Long string literals, which the initial data holds as text rather than
 * one item a byte: every byte value, embedded NULs, backslashes, quotes,
 * UTF-8, runs of one byte inside a literal, literals of 63, 64 and 65
 * bytes (the shortest that take the text form is 64), wide strings of
 * each width, arrays longer than their string, signed and unsigned chars,
 * strings inside structures and local arrays copied from a template. Each
 * is printed byte by byte and summed, so that any byte out of place shows. */
#include <stdio.h>
#include <string.h>
#include <uchar.h>
#include <wchar.h>

/* Bytes 0 to 255 in order, then the other way, then a few rows as signed
 * chars. */
static const char every[256] =
    "\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f"
    "\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19\x1a\x1b\x1c\x1d\x1e\x1f"
    "\x20\x21\x22\x23\x24\x25\x26\x27\x28\x29\x2a\x2b\x2c\x2d\x2e\x2f"
    "\x30\x31\x32\x33\x34\x35\x36\x37\x38\x39\x3a\x3b\x3c\x3d\x3e\x3f"
    "\x40\x41\x42\x43\x44\x45\x46\x47\x48\x49\x4a\x4b\x4c\x4d\x4e\x4f"
    "\x50\x51\x52\x53\x54\x55\x56\x57\x58\x59\x5a\x5b\x5c\x5d\x5e\x5f"
    "\x60\x61\x62\x63\x64\x65\x66\x67\x68\x69\x6a\x6b\x6c\x6d\x6e\x6f"
    "\x70\x71\x72\x73\x74\x75\x76\x77\x78\x79\x7a\x7b\x7c\x7d\x7e\x7f"
    "\x80\x81\x82\x83\x84\x85\x86\x87\x88\x89\x8a\x8b\x8c\x8d\x8e\x8f"
    "\x90\x91\x92\x93\x94\x95\x96\x97\x98\x99\x9a\x9b\x9c\x9d\x9e\x9f"
    "\xa0\xa1\xa2\xa3\xa4\xa5\xa6\xa7\xa8\xa9\xaa\xab\xac\xad\xae\xaf"
    "\xb0\xb1\xb2\xb3\xb4\xb5\xb6\xb7\xb8\xb9\xba\xbb\xbc\xbd\xbe\xbf"
    "\xc0\xc1\xc2\xc3\xc4\xc5\xc6\xc7\xc8\xc9\xca\xcb\xcc\xcd\xce\xcf"
    "\xd0\xd1\xd2\xd3\xd4\xd5\xd6\xd7\xd8\xd9\xda\xdb\xdc\xdd\xde\xdf"
    "\xe0\xe1\xe2\xe3\xe4\xe5\xe6\xe7\xe8\xe9\xea\xeb\xec\xed\xee\xef"
    "\xf0\xf1\xf2\xf3\xf4\xf5\xf6\xf7\xf8\xf9\xfa\xfb\xfc\xfd\xfe\xff";
static const unsigned char every_u[] =
    "\xff\xfe\xfd\xfc\xfb\xfa\xf9\xf8\xf7\xf6\xf5\xf4\xf3\xf2\xf1\xf0"
    "\xef\xee\xed\xec\xeb\xea\xe9\xe8\xe7\xe6\xe5\xe4\xe3\xe2\xe1\xe0"
    "\xdf\xde\xdd\xdc\xdb\xda\xd9\xd8\xd7\xd6\xd5\xd4\xd3\xd2\xd1\xd0"
    "\xcf\xce\xcd\xcc\xcb\xca\xc9\xc8\xc7\xc6\xc5\xc4\xc3\xc2\xc1\xc0"
    "\xbf\xbe\xbd\xbc\xbb\xba\xb9\xb8\xb7\xb6\xb5\xb4\xb3\xb2\xb1\xb0"
    "\xaf\xae\xad\xac\xab\xaa\xa9\xa8\xa7\xa6\xa5\xa4\xa3\xa2\xa1\xa0"
    "\x9f\x9e\x9d\x9c\x9b\x9a\x99\x98\x97\x96\x95\x94\x93\x92\x91\x90"
    "\x8f\x8e\x8d\x8c\x8b\x8a\x89\x88\x87\x86\x85\x84\x83\x82\x81\x80"
    "\x7f\x7e\x7d\x7c\x7b\x7a\x79\x78\x77\x76\x75\x74\x73\x72\x71\x70"
    "\x6f\x6e\x6d\x6c\x6b\x6a\x69\x68\x67\x66\x65\x64\x63\x62\x61\x60"
    "\x5f\x5e\x5d\x5c\x5b\x5a\x59\x58\x57\x56\x55\x54\x53\x52\x51\x50"
    "\x4f\x4e\x4d\x4c\x4b\x4a\x49\x48\x47\x46\x45\x44\x43\x42\x41\x40"
    "\x3f\x3e\x3d\x3c\x3b\x3a\x39\x38\x37\x36\x35\x34\x33\x32\x31\x30"
    "\x2f\x2e\x2d\x2c\x2b\x2a\x29\x28\x27\x26\x25\x24\x23\x22\x21\x20"
    "\x1f\x1e\x1d\x1c\x1b\x1a\x19\x18\x17\x16\x15\x14\x13\x12\x11\x10"
    "\x0f\x0e\x0d\x0c\x0b\x0a\x09\x08\x07\x06\x05\x04\x03\x02\x01\x00";
static const signed char every_s[] =
    "\x80\x81\x82\x83\x84\x85\x86\x87\x88\x89\x8a\x8b\x8c\x8d\x8e\x8f"
    "\x90\x91\x92\x93\x94\x95\x96\x97\x98\x99\x9a\x9b\x9c\x9d\x9e\x9f"
    "\xa0\xa1\xa2\xa3\xa4\xa5\xa6\xa7\xa8\xa9\xaa\xab\xac\xad\xae\xaf"
    "\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f"
    "\xf0\xf1\xf2\xf3\xf4\xf5\xf6\xf7\xf8\xf9\xfa\xfb\xfc\xfd\xfe\xff"
    "\x70\x71\x72\x73\x74\x75\x76\x77\x78\x79\x7a\x7b\x7c\x7d\x7e\x7f";

#define MIXED "back\\slash \"quoted\" 'single' \?? tab\t nl\n cr\r bell\a" \
              " UTF-8: \u00e9t\u00e9, \u4e2d\u6587, \U0001F600, \xc3\xa9 again," \
              " NUL\0inside, escapes \\x41 \\101 and the end"
/* As an array, and as the array a pointer points to. */
static const char mixed[] = MIXED;
static const char *mixed_p = MIXED;

/* 63, 64 and 65 bytes before their NUL. */
static const char at63[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!";
static const char at64[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!?";
static const char at65[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!?.";
/* 64 bytes whose first and last are NUL. */
static const char nul_ends[64] = "\0bcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!\0";

/* Runs of one byte, zeros among them, inside a long literal. */
static const char runs[] =
    "head: xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
    "\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0"
    "\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0"
    " middle \xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff"
    "\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff"
    "\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff"
    " tail";

/* Arrays longer than their string: the rest is zero. */
static char roomy[200] = "a string of more than sixty-four bytes, in an array of two hundred";
char roomy_global[100] = "\x01\x02 seventy bytes or so in a global array, then zeros to its end.\xfe";
/* And shorter: the string is cut at the array's end (no NUL). */
static char cut[70] = "seventy bytes exactly, no room for the NUL at all, in this array...!!!";

static const wchar_t wide[] = L"wide characters, more than sixty-four bytes of them: \u00e9\u4e2d\U0001F600 end";
static const char16_t wide16[] = u"sixteen-bit units, also long enough: \u00e9\u4e2d\U0001F600 (a pair) end";
static const char32_t wide32[] = U"thirty-two-bit units: \u00e9\u4e2d\U0001F600 end";
static const wchar_t wide_short[] = L"short";
static wchar_t wide_roomy[40] = L"wide in an array with room";

struct rec {
    int n;
    char name[80];
    const char *text;
    unsigned char tag[70];
};
static struct rec recs[2] = {
    {1, "the first record's name, long enough to be spelled as text: yes, it is",
     "its text: \"a pointer to a long literal\", with a \\ and a \xe2\x82\xac sign, long",
     "seventy bytes of tag with a \0 NUL in them, and more after it...!"},
    {-2, "short", "", "tag"},
};

static unsigned sum_bytes(const void *p, size_t n)
{
    const unsigned char *b = p;
    unsigned s = 0;
    for (size_t k = 0; k < n; k++) s = s * 31 + b[k];
    return s;
}

static void dump(const char *what, const void *p, size_t n)
{
    const unsigned char *b = p;
    printf("%s %zu %08x:", what, n, sum_bytes(p, n));
    for (size_t k = 0; k < n; k++) printf(" %02x", b[k]);
    printf("\n");
}

static void locals(int which)
{
    /* Local arrays are copied from a template, then what is not constant is
     * stored. */
    char local[120] = "a local array of chars, initialised by a literal of more than 64 bytes";
    unsigned char local_u[72] = "\x80\x81\x82 local unsigned chars, with high bytes, seventy-two long... \xfd\xfe\xff";
    struct rec r = {which, "a local record whose name is a long literal too, more than sixty-four", 0, "t"};
    local[which] = '#';
    dump("local", local, sizeof local);
    dump("local_u", local_u, sizeof local_u);
    dump("r.name", r.name, sizeof r.name);
    printf("r.n %d %s\n", r.n, r.tag);
}

int main(void)
{
    dump("every", every, sizeof every);
    dump("every_u", every_u, sizeof every_u);
    dump("every_s", every_s, sizeof every_s);
    printf("every_s values %d %d %d\n", every_s[0], every_s[16], every_s[80]);
    dump("mixed", mixed, sizeof mixed);
    dump("mixed_p", mixed_p, sizeof MIXED);
    printf("mixed %s|%s\n", mixed_p, mixed_p + strlen(mixed_p) + 1);
    dump("at63", at63, sizeof at63);
    dump("at64", at64, sizeof at64);
    dump("at65", at65, sizeof at65);
    dump("nul_ends", nul_ends, sizeof nul_ends);
    dump("runs", runs, sizeof runs);
    dump("roomy", roomy, sizeof roomy);
    dump("roomy_global", roomy_global, sizeof roomy_global);
    dump("cut", cut, sizeof cut);
    dump("wide", wide, sizeof wide);
    dump("wide16", wide16, sizeof wide16);
    dump("wide32", wide32, sizeof wide32);
    dump("wide_short", wide_short, sizeof wide_short);
    dump("wide_roomy", wide_roomy, sizeof wide_roomy);
    printf("wide lengths %zu %zu\n", wcslen(wide), wcslen(wide_roomy));
    for (int k = 0; k < 2; k++) {
        printf("rec %d %s|%s\n", recs[k].n, recs[k].name, recs[k].text);
        dump("tag", recs[k].tag, sizeof recs[k].tag);
    }
    /* A literal used in place, twice. */
    const char *a = "a literal used in an expression, long enough for the text form of data";
    const char *b = "a literal used in an expression, long enough for the text form of data";
    printf("%s %zu\n", a, strlen(b));
    roomy[3] = 'S';
    dump("roomy after", roomy, 80);
    locals(5);
    locals(60);
    return 0;
}
