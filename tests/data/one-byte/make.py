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
# Usage: python3 tests/data/one-byte/make.py   (from anywhere)
import os

here = os.path.dirname(os.path.abspath(__file__))
base = open(os.path.join(here, "sum.vorl"), "rb").read()


def changed(at, value, name):
    b = bytearray(base)
    b[at] = value
    open(os.path.join(here, name), "wb").write(b)


def once(pattern):
    at = base.find(pattern)
    assert at >= 0 and base.find(pattern, at + 1) < 0, pattern
    return at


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
