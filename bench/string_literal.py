#!/usr/bin/env python3
"""Time and memory of one big string literal through the tools.

  bench/string_literal.py [--build DIR] [--sizes MB,MB,...] [--bytes KIND]
                          [--clang CLANG]

For each size (default 1, 2, 4, 8 and 50 MB; 50 is the size users met)
writes a C file holding one string literal of that many bytes, compiles it
with vorl-cc, runs vorl-simple over the result (listing to /dev/null,
output file written) and vorl-to-c over that, and prints for each program
the processor time (user + system) and the peak resident memory, with both
divided by the literal's size: linear time shows as a steady time per MB,
and the memory column is the multiple of the literal that the program
holds (the aim is at most 20). The row "clang" is clang's own parse of the
same file (-fsyntax-only), the part of vorl-cc's memory that is its front
end's; --clang '' leaves it out.

--bytes printable (the default) writes the literal as letters, so that the
source is the literal's size too; --bytes all cycles through every byte
value 0 to 255, written as octal escapes (the source is four times the
literal, and the data's text in the VORL file three times most bytes).

Nothing here is a test; run it by hand.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile


def measure(cmd, out):
    """Runs cmd with standard output to `out`; (seconds, peak MB)."""
    with open(out, "wb") as f:
        p = subprocess.Popen(cmd, stdout=f)
        _, status, usage = os.wait4(p.pid, 0)
    if status != 0:
        sys.exit("string_literal: %s failed (status %d)" % (" ".join(cmd), status))
    return usage.ru_utime + usage.ru_stime, usage.ru_maxrss / 1024.0


def write_source(path, n, kind):
    with open(path, "w") as f:
        f.write('const char *s = "')
        if kind == "printable":
            f.write(("abcdefghij" * (n // 10 + 1))[:n])
        else:
            # Octal escapes of three digits never run into the next one.
            block = "".join("\\%03o" % (k % 256) for k in range(256))
            whole, rest = divmod(n, 256)
            for _ in range(whole):
                f.write(block)
            f.write(block[:4 * rest])
        f.write('";\n')
        f.write("int main(void) { return s[3] == 'd' || s[3] == 3 ? 0 : 1; }\n")


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--build", default="build")
    ap.add_argument("--sizes", default="1,2,4,8,50")
    ap.add_argument("--bytes", choices=("printable", "all"), default="printable")
    ap.add_argument("--clang", default="clang-14")
    a = ap.parse_args()
    cc = os.path.join(a.build, "tools/vorl-cc/vorl-cc")
    simple = os.path.join(a.build, "pass/vorl-simple")
    to_c = os.path.join(a.build, "tools/vorl-to-c/vorl-to-c")
    for tool in (cc, simple, to_c):
        if not os.access(tool, os.X_OK):
            sys.exit("string_literal: no %s" % tool)
    clang = shutil.which(a.clang) if a.clang else None
    print("%6s  %-11s %9s %9s %11s %9s" % ("MB", "program", "seconds", "s / MB", "peak MB", "x literal"))
    with tempfile.TemporaryDirectory() as d:
        for mb in [float(s) for s in a.sizes.split(",")]:
            n = int(mb * 1000000)
            src = os.path.join(d, "lit.c")
            write_source(src, n, a.bytes)
            vorl = os.path.join(d, "lit.vorl")
            out = os.path.join(d, "out.vorl")
            rows = []
            if clang:
                rows.append(("clang", measure([clang, "-fsyntax-only", src], os.devnull)))
            rows.append(("vorl-cc", measure([cc, src, "-o", vorl], os.devnull)))
            rows.append(("vorl-simple", measure([simple, vorl, out], os.devnull)))
            rows.append(("vorl-to-c", measure([to_c, out, "-o", os.path.join(d, "back.c")],
                                              os.devnull)))
            for name, (secs, peak) in rows:
                print("%6g  %-11s %9.2f %9.2f %11.0f %9.1f" % (mb, name, secs, secs / mb, peak, peak / mb))
            sys.stdout.flush()


if __name__ == "__main__":
    main()
