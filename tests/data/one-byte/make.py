#!/usr/bin/env python3
# Writes the fixtures of this folder, each sum.vorl (examples/sum.c as
# vorl-cc wrote it) with one byte changed:
#   void-size.vorl    the void type's record says size 8: refused on
#                     reading (a void other than the predefined one was
#                     written as a type the output never defined)
#   void-signed.vorl  the void type's record says signed: refused likewise
#   proc-number.vorl  procedure sum numbered 0x80000000: read, and written
#                     back so that it reads again (it came out as an
#                     extended integer that the reader refused)
# and long-double.vorl (long-double.c as vorl-cc wrote it) with one byte
# changed, for vorl-to-c, which refuses each with one line and status 1:
#   float-minus.vorl  a's initial value "1.000000000000000000000-+02": the
#                     library reads 1, the C text said 1 - (+02) = -1
#   float-e.vorl      a's value "1.000000000000000000000e": gcc refused
#                     the C text
#   float-e-plus.vorl b's value "1.000000000000000000000e+": likewise
#   align-40.vorl     a's definition aligned to 40 bits: aligned(5) in C
#   void-local.vorl   main's unused local y of type void: `void y;' in C
# and long-string.vorl (long-string.c as vorl-cc wrote it, its string a
# "bytes_init" text) with one byte changed, refused by vorl-to-c likewise:
#   bytes-escape.vorl the escape \ff of the text made \fg: not a byte
#   bytes-raw.vorl    a letter of the text made the control byte 01, which
#                     the text spells only as an escape
#   bytes-count.vorl  the annotation says 520 bits (65 bytes) for a text
#                     of 64: the C would have stored a byte the text lacks
# Usage: python3 tests/data/one-byte/make.py   (from anywhere)
import os

here = os.path.dirname(os.path.abspath(__file__))


def changed(at, value, name):
    b = bytearray(base)
    b[at] = value
    open(os.path.join(here, name), "wb").write(b)


def once(pattern):
    at = base.find(pattern)
    assert at >= 0 and base.find(pattern, at + 1) < 0, pattern
    return at


base = open(os.path.join(here, "sum.vorl"), "rb").read()

# !void_type!: [count 3]['i' id]['i' size]['i' signed], little-endian ints
void = once(b"!void_type!\0") + 12
assert base[void:void + 4] == b"\x03\0\0\0"
changed(void + 4 + 5 + 1, 8, "void-size.vorl")
changed(void + 4 + 5 + 5 + 1, 1, "void-signed.vorl")

# The body's first mark: "!block!" [count 2]['s' table name]['i' number]
block = base.find(b"!block!\0") + 8
number = base.find(b"sum\0i", block) + 5
assert base[number:number + 4] == b"\0\0\0\0"
changed(number + 3, 0x80, "proc-number.vorl")

base = open(os.path.join(here, "long-double.vorl"), "rb").read()
a = once(b"1.000000000000000000000e+02\0")
b = once(b"1.000000000000000000000e+05\0")
changed(a + 23, ord("-"), "float-minus.vorl")
changed(a + 24, 0, "float-e.vorl")
changed(b + 25, 0, "float-e-plus.vorl")

# "!var_def!" [count 2]['i' symbol ID]['i' alignment 128], a's first
var_def = once(b"!var_def!\0  ") + 12
assert base[var_def + 10:var_def + 14] == b"\x80\0\0\0"
changed(var_def + 10, 40, "align-40.vorl")

# "!varsym!" of y: ... [name "y"]['i' flags]['i' type ID 12]
y = once(b"\x02\0\0\0y\0  i") + 13
assert base[y:y + 5] == b"i\x0c\0\0\0", base[y:y + 5]
changed(y + 1, 1, "void-local.vorl")

base = open(os.path.join(here, "long-string.vorl"), "rb").read()
# "bytes_init" [count 2]['i' 512 bits]['s' cached string: slot, length, text]
text = once(b"a string of sixty-four bytes or more, with a \\5c and a \\ff in it: ok\0")
changed(base.find(b"\\ff", text) + 2, ord("g"), "bytes-escape.vorl")
changed(text + 2, 1, "bytes-raw.vorl")
bits = once(b"bytes_init\0 \x02\0\0\0i") + 17
assert base[bits:bits + 4] == b"\0\x02\0\0"
changed(bits, 8, "bytes-count.vorl")
