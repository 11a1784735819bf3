#!/usr/bin/env python3
"""Time and memory of one big string literal through vorl-cc and vorl-simple.

  bench/string_literal.py [--build DIR] [--sizes MB,MB,...]

For each size (default 1, 2, 4, 8 MB; 50 is the size users met) writes a C
file holding one string literal of that many bytes, compiles it with
vorl-cc and runs vorl-simple over the result (listing to /dev/null, output
file written), and prints for each program the processor time (user +
system) and the peak resident memory, with both divided by the literal's
size: linear time shows as a steady time per MB, and the memory column is
the multiple of the literal that the program holds (the aim is at most
20). Nothing here is a test; run it by hand.
"""
import argparse
import os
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


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--build", default="build")
    ap.add_argument("--sizes", default="1,2,4,8")
    a = ap.parse_args()
    cc = os.path.join(a.build, "tools/vorl-cc/vorl-cc")
    simple = os.path.join(a.build, "pass/vorl-simple")
    for tool in (cc, simple):
        if not os.access(tool, os.X_OK):
            sys.exit("string_literal: no %s" % tool)
    print("%6s  %-11s %9s %9s %11s %9s" % ("MB", "program", "seconds", "s / MB", "peak MB", "x literal"))
    with tempfile.TemporaryDirectory() as d:
        for mb in [float(s) for s in a.sizes.split(",")]:
            n = int(mb * 1000000)
            src = os.path.join(d, "lit.c")
            with open(src, "w") as f:
                # Printable text without escapes, so that the source is the
                # literal's size too.
                f.write('const char *s = "' + ("abcdefghij" * (n // 10 + 1))[:n] + '";\n')
                f.write("int main(void) { return s[3] == 'd' ? 0 : 1; }\n")
            vorl = os.path.join(d, "lit.vorl")
            rows = [("vorl-cc", measure([cc, src, "-o", vorl], os.devnull))]
            rows.append(("vorl-simple",
                         measure([simple, vorl, os.path.join(d, "out.vorl")], os.devnull)))
            for name, (secs, peak) in rows:
                print("%6g  %-11s %9.2f %9.2f %11.0f %9.1f" % (mb, name, secs, secs / mb, peak, peak / mb))
            sys.stdout.flush()


if __name__ == "__main__":
    main()
