#!/usr/bin/env python3
"""Runs the checker and the analyses' properties over C programs.

Each C file goes through vorl-cc, then through vorl-hook-analyses, which
lowers every procedure and prints "PROC: ok" or the faults that
simple_check and the analyses' property checks found. A file that vorl-cc
does not take (a construct it refuses, options a torture test needs) is
counted as skipped: this test is about what vorl-cc writes, not about
what it refuses. Any other line from the hook, or a crash, fails.

Usage: corpus_analyses.py --build DIR [--sample N FOLDER]... [PATH]...
  PATH is a C file or a folder of C files. --sample N FOLDER takes N
  files spread evenly over the sorted folder (all of them with N = 0).
  Closing line: "N passed, M failed" (files), with the skipped count.
"""
import argparse
import concurrent.futures
import os
import subprocess
import sys
import tempfile


def c_files(folder):
    return sorted(os.path.join(folder, f) for f in os.listdir(folder) if f.endswith(".c"))


def spread(files, n):
    if n <= 0 or n >= len(files):
        return files
    return [files[(k * len(files)) // n] for k in range(n)]


def run_one(build, work, path):
    """(outcome, text): outcome is pass, fail or skip."""
    cc = os.path.join(build, "tools", "vorl-cc", "vorl-cc")
    hook = os.path.join(build, "tests", "pass", "hooks", "vorl-hook-analyses")
    out = os.path.join(work, os.path.basename(path) + ".%d.vorl" % abs(hash(path)))
    try:
        r = subprocess.run([cc, path, "-o", out], capture_output=True, text=True, timeout=60,
                           cwd=os.path.dirname(path) or ".")
    except subprocess.TimeoutExpired:
        return "skip", "vorl-cc timed out"
    if r.returncode != 0:
        return "skip", (r.stderr.strip().splitlines() or ["vorl-cc failed"])[-1]
    try:
        h = subprocess.run([hook, out], capture_output=True, text=True, timeout=120)
    except subprocess.TimeoutExpired:
        return "fail", "vorl-hook-analyses timed out"
    finally:
        os.unlink(out)
    bad = [l for l in h.stdout.splitlines() if l.strip() and not l.endswith(": ok")]
    if h.returncode != 0 or bad:
        return "fail", "\n".join(bad[:40] + h.stderr.strip().splitlines()[-5:]) + \
            "\n(exit status %d)" % h.returncode
    return "pass", ""


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("paths", nargs="*")
    ap.add_argument("--build", required=True)
    ap.add_argument("--sample", nargs=2, action="append", default=[], metavar=("N", "FOLDER"))
    ap.add_argument("-j", "--jobs", type=int, default=6)
    args = ap.parse_args()
    args.build = os.path.abspath(args.build)
    args.paths = [os.path.abspath(p) for p in args.paths]
    args.sample = [(n, os.path.abspath(f)) for n, f in args.sample]

    files = []
    for p in args.paths:
        files += c_files(p) if os.path.isdir(p) else [p]
    for n, folder in args.sample:
        if not os.path.isdir(folder):
            print("corpus_analyses: %s is missing (run scripts/corpora.sh)" % folder)
            return 1
        files += spread(c_files(folder), int(n))

    counts = {"pass": 0, "fail": 0, "skip": 0}
    with tempfile.TemporaryDirectory() as work, \
            concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        for path, (outcome, text) in zip(files, pool.map(lambda f: run_one(args.build, work, f),
                                                         files)):
            counts[outcome] += 1
            if outcome == "fail":
                print("FAIL %s\n%s" % (path, text))
    print("skipped (vorl-cc did not take them): %d" % counts["skip"])
    print("%d passed, %d failed" % (counts["pass"], counts["fail"]))
    return 1 if counts["fail"] or counts["pass"] == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
