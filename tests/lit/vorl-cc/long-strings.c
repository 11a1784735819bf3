// Runs of 64 bytes or more of a string literal are one "bytes_init" text
// (printable bytes as themselves, the others as \xx); shorter ones keep one
// "multi_init" item a character. Zero bytes at the ends of a run and runs
// of 64 equal bytes inside it are gaps and "repeat_init"s; wide strings are
// their bytes in the target's order. vorl-simple keeps the data as it is.
// REQUIRES: vorl-cc, vorl-dump, vorl-simple
// RUN: vorl-cc %s -o %t.vorl
// RUN: vorl-dump %t.vorl | FileCheck %s
// RUN: vorl-simple %t.vorl %t.out.vorl > /dev/null
// RUN: vorl-dump %t.vorl | grep -e '_init"' -e 'fill"' -e ' align=' > %t.before
// RUN: vorl-dump %t.out.vorl | grep -e '_init"' -e 'fill"' -e ' align=' > %t.after
// RUN: cmp %t.before %t.after
// RUN: grep -c bytes_init %t.after | FileCheck --check-prefix=COUNT %s
// COUNT: {{^6$}}

// CHECK-LABEL: File symbol table:
// CHECK:      at63 align={{[0-9]+}}
// CHECK-NEXT:   ["multi_init": 8 97 98 99 100 101 102 103 104 105 106 107 108 109 110 111 112 113 114 115 116 117 118 119 120 121 122 65 66 67 68 69 70 71 72 73 74 75 76 77 78 79 80 81 82 83 84 85 86 87 88 89 90 48 49 50 51 52 53 54 55 56 57 33]
// CHECK-NEXT: at64 align={{[0-9]+}}
// CHECK-NEXT:   ["bytes_init": 512 "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!?"]
static const char at63[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!";
static const char at64[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!?";

// The dump shows a backslash of the text as \\ and a quote as \".
// CHECK-NEXT: escapes align={{[0-9]+}}
// CHECK-NEXT:   ["fill": 8 0]
// CHECK-NEXT:   ["bytes_init": 512 "\\01 a \\5c, a \", a NUL \\00, a DEL \\7f, \\ff, \\c3\\a9 (UTF-8) and a tab \\09: the end"]
static const char escapes[] = "\0\1 a \\, a \", a NUL \0, a DEL \x7f, \xff, \u00e9 (UTF-8) and a tab \t: the end";

// Runs of one byte inside; signed chars keep their negative values as items.
// CHECK-NEXT: runs align={{[0-9]+}}
// CHECK-NEXT:   ["bytes_init": 552 "this part is more than sixty-four bytes long, and then come two runs:"]
// CHECK-NEXT:   ["repeat_init": 64 8 -1]
// CHECK-NEXT:   ["fill": 640 0]
// CHECK-NEXT:   ["multi_init": 8 97 98 99]
static const signed char runs[] =
    "this part is more than sixty-four bytes long, and then come two runs:"
    "\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff"
    "\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff"
    "\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff"
    "\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff"
    "\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0"
    "\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0"
    "abc";

// A wide string of 64 bytes is text; a shorter one is items of its width.
// CHECK-NEXT: wide align={{[0-9]+}}
// CHECK-NEXT:   ["bytes_init": 520 "s\\00\\00\\00i\\00\\00\\00x\\00\\00\\00t\\00\\00\\00e\\00\\00\\00e\\00\\00\\00n\\00\\00\\00 \\00\\00\\00w\\00\\00\\00i\\00\\00\\00d\\00\\00\\00e\\00\\00\\00 \\00\\00\\00c\\00\\00\\00h\\00\\00\\00\\ac \\00\\00!"]
// CHECK-NEXT: wide_short align={{[0-9]+}}
// CHECK-NEXT:   ["multi_init": 32 115 104 111 114 116 8364]
static const __WCHAR_TYPE__ wide[] = L"sixteen wide ch\u20ac!";
static const __WCHAR_TYPE__ wide_short[] = L"short\u20ac";

// An array longer than its string: the rest is the zero tail.
// CHECK-NEXT: roomy align={{[0-9]+}}
// CHECK-NEXT:   ["bytes_init": 512 "a string of more than sixty-four bytes, in an array of 200 bytes"]
// CHECK:      __str1 align={{[0-9]+}}
// CHECK-NEXT:   ["bytes_init": 512 "the array a pointer to a long string literal points to, this one"]
static char roomy[200] = "a string of more than sixty-four bytes, in an array of 200 bytes";
const char *p = "the array a pointer to a long string literal points to, this one";
int use(void) { return at63[0] + at64[0] + escapes[0] + runs[0] + wide[0] + wide_short[0] + roomy[0]; }
